#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// How many bytes of a file's start the checks below look at.
inline constexpr size_t kSignatureBytes = 192;

// Whether head, a file's first bytes, begins as the MPEG-4 Visual elementary streams our
// encoder and the usual muxers write: with a visual object sequence, visual object or VOP
// start code, which no other video syntax or container begins with. Such a file needs no
// demuxer.
bool StartsAsMpeg4ElementaryStream(std::span<const uint8_t> head);

// The kind of container head's signature tells ("MP4", "AVI", "Matroska", ...), or empty when
// it tells none.
std::string_view ContainerSignature(std::span<const uint8_t> head);
