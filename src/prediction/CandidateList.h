#pragma once

#include <array>
#include <cstdint>

#include "prediction/MacroblockMotion.h"

// Vectors gathered for one block or macroblock, in arrival order. Once full, later
// arrivals are dropped, so the earliest kCapacity vectors are the ones voted on.
struct CandidateList {
    static constexpr int32_t kCapacity = 16;

    // Only the count is reset; the stored vectors stay until overwritten.
    void Empty() { count = 0; }
    void Add(MotionVector vector) {
        if (count < kCapacity) {
            vectors[static_cast<size_t>(count)] = vector;
            ++count;
        }
    }

    std::array<MotionVector, kCapacity> vectors{};
    int32_t count = 0;
};
