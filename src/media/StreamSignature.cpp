#include "media/StreamSignature.h"

#include <algorithm>
#include <array>

namespace {

bool HasAt(std::span<const uint8_t> head, size_t offset, std::string_view bytes) {
    return head.size() >= offset + bytes.size() &&
           std::equal(
               bytes.begin(), bytes.end(), head.begin() + static_cast<ptrdiff_t>(offset),
               [](char expected, uint8_t got) { return static_cast<uint8_t>(expected) == got; });
}

// An ISO base media file (MP4, MOV, 3GP) starts with a box, whose type follows its size.
bool StartsWithIsoBox(std::span<const uint8_t> head) {
    constexpr std::array<std::string_view, 7> kTypes{"ftyp", "moov", "mdat", "free",
                                                     "skip", "wide", "pnot"};
    return std::any_of(kTypes.begin(), kTypes.end(),
                       [&](std::string_view type) { return HasAt(head, 4, type); });
}

}  // namespace

bool StartsAsMpeg4ElementaryStream(std::span<const uint8_t> head) {
    if (head.size() < 4 || head[0] != 0 || head[1] != 0 || head[2] != 1) {
        return false;
    }
    // Visual object sequence, visual object and VOP: values that H.264 forbids (the first
    // bit of its unit header is zero), that MPEG-1 and MPEG-2 video reserve or never start
    // with, and that no program stream starts with.
    return head[3] == 0xB0 || head[3] == 0xB5 || head[3] == 0xB6;
}

std::string_view ContainerSignature(std::span<const uint8_t> head) {
    using namespace std::string_view_literals;
    if (StartsWithIsoBox(head)) {
        return "MP4";
    }
    if (HasAt(head, 0, "RIFF") && HasAt(head, 8, "AVI ")) {
        return "AVI";
    }
    if (HasAt(head, 0, "\x1A\x45\xDF\xA3"sv)) {
        return "Matroska";
    }
    if (HasAt(head, 0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11"sv)) {
        return "ASF";
    }
    if (HasAt(head, 0, "\x00\x00\x01\xBA"sv)) {
        return "MPEG program stream";
    }
    if (head.size() > 188 && head[0] == 0x47 && head[188] == 0x47) {
        return "MPEG transport stream";
    }
    if (HasAt(head, 0, "FLV")) {
        return "FLV";
    }
    if (HasAt(head, 0, "OggS")) {
        return "Ogg";
    }
    return {};
}
