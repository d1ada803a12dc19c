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
    // Coding tools the layer enables.
    bool interlaced = false;
    // 0 none, 1 static sprites, 2 global motion compensation.
    int32_t spriteEnable = 0;
    // 0 H.263 quantization, 1 MPEG quantization.
    int32_t quantType = 0;
    bool customIntraMatrix = false;
    bool customInterMatrix = false;
    bool quarterSample = false;
};

// Finds the first video object layer start code (00 00 01 2x) in bytes and reads its header,
// with the version of the visual object header before it. None when there is none, when it
// is cut short, or when its shape is not rectangular.
std::optional<VolHeader> FindVolHeader(const uint8_t* bytes, int32_t length);
