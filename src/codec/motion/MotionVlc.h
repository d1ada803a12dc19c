#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codec/motion/MotionBitReader.h"

// Variable-length codes of the P-VOP macroblock layer. Each decoder consumes exactly one
// code word; on bits that start no code word it consumes nothing and reports failure.

inline constexpr int kInvalidCode = -1000;

// A lookup table entry for the bits a code word starts with.
struct VlcEntry {
    uint8_t length = 0;  // 0: no code word starts with these bits
    int8_t value = 0;
};

namespace motion_vlc_tables {
// Indexed by the next 9, 6, 11 and 12 bits; motion vector differences by the next 5 bits
// when one of the next 4 is set, else by the 9 bits after those 4. MCBPC of P-VOPs gives the chroma
// coded-block pattern << 4 | macroblock mode (0 to 4); stuffing has no entry, as the
// macroblock loop steps over it before not_coded.
extern const std::array<VlcEntry, 512> kInterMcbpc;
extern const std::array<VlcEntry, 64> kCbpy;
extern const std::array<VlcEntry, 32> kShortMotionDifference;
extern const std::array<VlcEntry, 512> kLongMotionDifference;
extern const std::array<VlcEntry, 2048> kLumaDcSize;
extern const std::array<VlcEntry, 4096> kChromaDcSize;

// The table has an entry for every value of the bits it looks at.
template <unsigned PeekBits>
int Decode(MotionBitReader& bits, const std::array<VlcEntry, size_t{1} << PeekBits>& table) {
    const VlcEntry entry = table[bits.Peek(PeekBits) & ((1u << PeekBits) - 1u)];
    if (entry.length == 0) {
        return kInvalidCode;
    }
    bits.Skip(entry.length);
    return entry.value;
}
}  // namespace motion_vlc_tables

// The small decoders are inline: the macroblock loop calls them for every macroblock.

// Pattern of coded luma blocks (bit 3 = block 0), or kInvalidCode. Inter macroblocks code
// the complement of the intra meaning.
inline int DecodeCbpy(MotionBitReader& bits, bool intra) {
    const int pattern = motion_vlc_tables::Decode<6>(bits, motion_vlc_tables::kCbpy);
    if (pattern == kInvalidCode || intra) {
        return pattern;
    }
    return 15 - pattern;
}

namespace motion_vlc_tables {
// Decodes one motion vector difference component from the top of `window`; answers the
// bits it takes, residual bits included, or 0 when they start no code word.
inline unsigned DecodeMotionComponentAt(uint64_t window, unsigned fcode, int& value) {
    const auto next = static_cast<uint32_t>(window >> 51);
    const VlcEntry entry =
        (next >> 9) != 0 ? kShortMotionDifference[next >> 8] : kLongMotionDifference[next & 0x1FFu];
    if (entry.length == 0) {
        return 0;
    }
    const int data = entry.value;
    if (fcode == 1 || data == 0) {
        value = data;
        return entry.length;
    }
    const unsigned residualBits = fcode - 1;
    const int residual = static_cast<int>((window << entry.length) >> (64 - residualBits));
    const int magnitude = ((data < 0 ? -data : data) - 1) * (1 << residualBits) + residual + 1;
    value = data < 0 ? -magnitude : magnitude;
    return entry.length + residualBits;
}
}  // namespace motion_vlc_tables

// Both components of a motion vector difference in the units of `fcode` (1 to 7),
// residual bits included, from one look at the input. False when the bits start no code
// word; then nothing is consumed.
inline bool DecodeMotionDifference(MotionBitReader& bits, int fcode, int& x, int& y) {
    const uint64_t window = bits.PeekWindow();
    const auto code = static_cast<unsigned>(fcode);
    const unsigned xBits = motion_vlc_tables::DecodeMotionComponentAt(window, code, x);
    if (xBits == 0) {
        return false;
    }
    const unsigned yBits = motion_vlc_tables::DecodeMotionComponentAt(window << xBits, code, y);
    if (yBits == 0) {
        return false;
    }
    bits.Skip(xBits + yBits);
    return true;
}

// Size of an intra DC difference (0 to 12), or kInvalidCode.
inline int DecodeDcSize(MotionBitReader& bits, bool luma) {
    return luma ? motion_vlc_tables::Decode<11>(bits, motion_vlc_tables::kLumaDcSize)
                : motion_vlc_tables::Decode<12>(bits, motion_vlc_tables::kChromaDcSize);
}

// Steps over the transform coefficients of one 8x8 block, all three escape modes
// included, starting at scan position `firstIndex`; false on an invalid code word or when
// the runs pass the end of the block.
bool SkipBlockCoefficients(MotionBitReader& bits, bool intra, int firstIndex);
