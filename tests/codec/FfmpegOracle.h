#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// Decodes an MPEG-4 elementary stream with the ffmpeg command-line tool into planar 4:2:0
// pictures. None when the tool is missing or fails.
bool FfmpegAvailable();
std::optional<std::vector<uint8_t>> DecodeWithFfmpeg(const std::vector<uint8_t>& stream);
