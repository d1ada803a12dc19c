#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "media/FrameGeometry.h"

// The stream header of a YUV4MPEG2 (.y4m) file: "YUV4MPEG2" and space-separated fields,
// each a letter and its value, ending with a line feed.
struct Y4mHeader {
    // Longer header lines are taken for damage: real ones are well under 100 bytes.
    static constexpr size_t kLongestLine = 4096;
    static constexpr std::string_view kSignature = "YUV4MPEG2";

    int32_t width = 0;
    int32_t height = 0;
    // 0:0 when the header names no picture rate.
    int32_t rateNumerator = 0;
    int32_t rateDenominator = 0;
    // 'p' progressive, 't' top field first, 'b' bottom field first, 'm' mixed, '?' unknown.
    char interlacing = '?';
    int32_t aspectNumerator = 0;
    int32_t aspectDenominator = 0;
    // As written, "420jpeg" when the header names none (the format's default).
    std::string chroma = "420jpeg";
    // The X fields, without their X.
    std::vector<std::string> extensions;
    // The header line with its line feed: where the first FRAME line starts.
    int32_t headerBytes = 0;

    FrameGeometry geometry() const { return FrameGeometry{width, height}; }
};

// Parses the header at the start of bytes (the file's first bytes, as many as it has up to
// kLongestLine). On damage, or chroma other than 4:2:0, answers none and sets error to a
// sentence saying what is wrong. Nothing beyond bytes is looked at.
std::optional<Y4mHeader> ParseY4mHeader(std::string_view bytes, std::string& error);

// The length of the FRAME line at the start of bytes, line feed included; none when bytes
// do not start with one that ends within them.
std::optional<int32_t> Y4mFrameHeaderLength(std::string_view bytes);

// text in double quotes, its control bytes written out ("\r", "\0", "\x1b"), for a
// message that shows them and is not cut off at a NUL.
std::string QuotedY4mText(std::string_view text);

// The header line a writer puts before pictures of this size and rate.
std::string FormatY4mHeader(FrameGeometry geometry, int32_t rateNumerator, int32_t rateDenominator);
