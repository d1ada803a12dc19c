#pragma once

#include <array>
#include <cstdint>

#include "prediction/MacroblockMotion.h"

// How the decoder derives the chroma vector of a macroblock from its luma vectors.
struct ChromaRounding {
    bool quarterSample = false;
    // Streams of the oldest encoder builds halve quarter-sample vectors with the low bit
    // kept ((v >> 1) | (v & 1)); later builds truncate. The decoder keeps both so that each
    // encoder's pictures are reconstructed as it predicted them.
    bool legacyQuarterSample = false;
};

// The chroma vector of a one-vector macroblock.
MotionVector ChromaVectorFromOne(MotionVector luma, ChromaRounding rounding);

// The chroma vector of a four-vector macroblock, from the sum of its block vectors.
MotionVector ChromaVectorFromFour(const std::array<MotionVector, 4>& luma, ChromaRounding rounding);

// Limits a vector of the macroblock at (column, row) to the reach the decoder allows
// before it derives chroma: at most one macroblock beyond the picture on each side.
MotionVector ClampToPictureReach(MotionVector mv, int32_t column, int32_t row, int32_t columns,
                                 int32_t rows, bool quarterSample);
