/*
 * Turns luma vectors into chroma vectors one component at a time: quarter-sample values are first
 * brought to half-sample units, then a shift and a table lookup round to the chroma grid. Opposite
 * inputs give opposite results.
 */
#include "codec/motion/ChromaVector.h"

namespace {

// Rounds v / 2 (one vector) and sum / 8 (four vectors) to the chroma half-sample grid, the
// fractional part of the full-sample result being looked up by the low bits.
constexpr int32_t kOneVectorRounding[4] = {0, 1, 0, 0};
// A sum of 2 gives 0, 3 to 13 give 1, and 14 gives 1 + 1 = 2.
constexpr int32_t kFourVectorRounding[16] = {0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1};

// 5 gives 2 | 1 = 3, where truncation gives 2.
int32_t HalveKeepingLowBit(int32_t v) {
    return (v >> 1) | (v & 1);
}

int32_t ToHalfSample(int32_t v, ChromaRounding rounding) {
    if (!rounding.quarterSample) {
        return v;
    }
    return rounding.legacyQuarterSample ? HalveKeepingLowBit(v) : v / 2;
}

int32_t OneVectorComponent(int32_t v, ChromaRounding rounding) {
    const int32_t half = ToHalfSample(v, rounding);
    return (half >> 1) + kOneVectorRounding[half & 3];
}

// Halving comes before summing: four quarter-sample values of 1 truncate to a sum of 0, but sum to
// 4 in legacy mode and give 1.
int32_t FourVectorComponent(int32_t a, int32_t b, int32_t c, int32_t d, ChromaRounding rounding) {
    const int32_t sum = ToHalfSample(a, rounding) + ToHalfSample(b, rounding) +
                        ToHalfSample(c, rounding) + ToHalfSample(d, rounding);
    return (sum >> 3) + kFourVectorRounding[sum & 15];
}

int32_t Clamp(int32_t v, int32_t low, int32_t high) {
    return v > high ? high : (v < low ? low : v);
}

}  // namespace

MotionVector ChromaVectorFromOne(MotionVector luma, ChromaRounding rounding) {
    return {OneVectorComponent(luma.x, rounding), OneVectorComponent(luma.y, rounding)};
}

MotionVector ChromaVectorFromFour(const std::array<MotionVector, 4>& luma,
                                  ChromaRounding rounding) {
    return {FourVectorComponent(luma[0].x, luma[1].x, luma[2].x, luma[3].x, rounding),
            FourVectorComponent(luma[0].y, luma[1].y, luma[2].y, luma[3].y, rounding)};
}

MotionVector ClampToPictureReach(MotionVector mv, int32_t column, int32_t row, int32_t columns,
                                 int32_t rows, bool quarterSample) {
    // Sixteen luma samples in quarter or half steps. In half steps, column 0 of 22 allows x from
    // -32 to 704.
    const int32_t unitsPerMacroblock = quarterSample ? 64 : 32;
    return {
        Clamp(mv.x, (-column - 1) * unitsPerMacroblock, (columns - column) * unitsPerMacroblock),
        Clamp(mv.y, (-row - 1) * unitsPerMacroblock, (rows - row) * unitsPerMacroblock)};
}
