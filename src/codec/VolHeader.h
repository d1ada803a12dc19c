#pragma once

#include <cstdint>
#include <optional>

// The fields of a video object layer header that describe picture size and timing.
struct VolHeader {
    int32_t width = 0;
    int32_t height = 0;
    int32_t timeIncrementResolution = 0;
    bool fixedVopRate = false;
    // Meaningful only with fixedVopRate.
    int32_t fixedTimeIncrement = 0;
};

// Finds the first video object layer start code (00 00 01 2x) in bytes and reads its header.
// None when there is none, when it is cut short, or when its shape is not rectangular.
std::optional<VolHeader> FindVolHeader(const uint8_t* bytes, int32_t length);
