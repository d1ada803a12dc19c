#pragma once

#include <array>
#include <cstddef>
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
    // Writes the vector in any case and counts it only when kept, which spares gatherers a
    // branch on data no predictor can follow. Only for lists that cannot fill up: a list
    // emptied before at most kCapacity such calls.
    void AddWhen(bool kept, MotionVector vector) {
        vectors[static_cast<size_t>(count)] = vector;
        count += kept ? 1 : 0;
    }

    std::array<MotionVector, kCapacity> vectors{};
    int32_t count = 0;
};
