#pragma once

#include <array>
#include <cstdint>

struct MotionVector {
    int32_t x = 0;
    int32_t y = 0;

    friend bool operator==(const MotionVector&, const MotionVector&) = default;
};

// Coding modes of a P-VOP macroblock as the codec numbers them.
enum MacroblockMode : int32_t {
    kModeInter = 0,
    kModeInterQuant = 1,
    kModeInter4V = 2,
    kModeIntra = 3,
    kModeIntraQuant = 4,
    kModeNotCoded = 16,
};

// The coded motion of one macroblock of a P-VOP, in the units the stream codes it.
struct MacroblockMotion {
    int32_t mode = kModeNotCoded;
    // Top-left, top-right, bottom-left, bottom-right 8x8 luma block.
    std::array<MotionVector, 4> blockMv{};
    MotionVector chromaMv{};

    friend bool operator==(const MacroblockMotion&, const MacroblockMotion&) = default;
};

inline bool IsIntraMode(int32_t mode) {
    return mode == kModeIntra || mode == kModeIntraQuant;
}
