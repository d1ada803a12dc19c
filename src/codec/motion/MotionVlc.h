#pragma once

#include <cstdint>

#include "codec/motion/BitReader.h"

// Variable-length codes of the P-VOP macroblock layer. Each decoder consumes exactly one
// code word; on bits that start no code word it consumes nothing and reports failure.

inline constexpr int kInvalidCode = -1000;

// MCBPC of a P-VOP macroblock: chroma coded-block pattern << 4 | macroblock mode (0 to 4),
// or kInvalidCode. Stuffing is not a result: the caller steps over it before not_coded.
int DecodeInterMcbpc(BitReader& bits);

// Pattern of coded luma blocks (bit 3 = block 0), or kInvalidCode. Inter macroblocks code
// the complement of the intra meaning.
int DecodeCbpy(BitReader& bits, bool intra);

// One motion vector difference component in the units of `fcode` (1 to 7), residual bits
// included. False when the bits start no code word.
bool DecodeMotionComponent(BitReader& bits, int fcode, int& value);

// Size of an intra DC difference (0 to 12), or kInvalidCode.
int DecodeDcSize(BitReader& bits, bool luma);

struct CoefficientEvent {
    uint8_t last = 0;   // 1: the block's last coded coefficient
    uint8_t run = 0;    // zero coefficients before this one
    uint8_t level = 0;  // magnitude as coded; 1 for fixed-length (third escape) levels
};

// One transform coefficient, all three escape modes included.
bool DecodeCoefficient(BitReader& bits, bool intra, CoefficientEvent& event);

// Steps over the coefficients of one 8x8 block starting at scan position `firstIndex`;
// false on an invalid code word or when the runs pass the end of the block.
bool SkipBlockCoefficients(BitReader& bits, bool intra, int firstIndex);
