#pragma once

#include <bit>
#include <cstdint>

// An 8x8 block's overlap flags as one word: bit 8 j + i is the flag of sample i of row j,
// so a row is a byte.
using BlockFlags = uint64_t;

constexpr BlockFlags kEveryRow = 0x0101010101010101ULL;

// Moves every flag n samples further along its row, or back, dropping those that leave it.
constexpr BlockFlags FlagsLater(BlockFlags flags, int32_t n) {
    return (flags << n) & (kEveryRow * ((0xFFU << n) & 0xFFU));
}
constexpr BlockFlags FlagsEarlier(BlockFlags flags, int32_t n) {
    return (flags >> n) & (kEveryRow * (0xFFU >> n));
}

// Sets every flag from the first set one to the end of its row.
constexpr BlockFlags FlagsFromFirst(BlockFlags flags) {
    flags |= FlagsLater(flags, 1);
    flags |= FlagsLater(flags, 2);
    return flags | FlagsLater(flags, 4);
}

// Takes out of flags the runs of one or two flagged samples that are blended, and returns
// them. Rows are walked first, then the columns on the flags the rows leave. A line's walk
// blends every such run until it meets a run of three or more, which is left for boundary
// matching and ends the blending of that line: in a row, every flag from the first sample
// of the first long run on stays.
constexpr BlockFlags TakeShortOverlapRuns(BlockFlags& flags) {
    const BlockFlags thirdOfRun = flags & FlagsLater(flags, 1) & FlagsLater(flags, 2);
    const BlockFlags keptInRow = FlagsFromFirst(FlagsEarlier(thirdOfRun, 2));
    BlockFlags blended = flags & ~keptInRow;
    flags &= keptInRow;
    // Row j of keptFromHere holds the columns whose first long run began at row j or
    // above, spread down; the shifts leave no run starting in the last two rows.
    BlockFlags keptFromHere = flags & (flags >> 8) & (flags >> 16);
    keptFromHere |= keptFromHere << 8;
    keptFromHere |= keptFromHere << 16;
    keptFromHere |= keptFromHere << 32;
    blended |= flags & ~keptFromHere;
    flags &= keptFromHere;
    return blended;
}

// A row's flags convert to and from the eight bytes a row of a plane holds, read as one
// word with the first byte lowest.
static_assert(std::endian::native == std::endian::little);

// Eight flag bytes of 0 or 1 as eight flags: each byte's 1 lands in its own bit of the
// product's top byte, and no two partial products meet.
constexpr uint32_t RowBits(uint64_t bytes) {
    return static_cast<uint32_t>((bytes * 0x0102040810204080ULL) >> 56);
}

// Eight flags (bits) as eight bytes, 0xFF where a flag is set, in address order.
constexpr uint64_t ByteMask(uint32_t eight) {
    const uint64_t bits = (kEveryRow * (eight & 0xFFU)) & 0x8040201008040201ULL;
    // A byte holding its one bit reaches 0x80 once 0x7F is added; no byte carries over.
    return (((bits + 0x7F7F7F7F7F7F7F7FULL) & 0x8080808080808080ULL) >> 7) * 0xFF;
}

// The rounding mean (a + b + 1) >> 1 of every byte pair where mask holds 0xFF, placed
// elsewhere.
constexpr uint64_t BlendBytes(uint64_t placed, uint64_t offered, uint64_t mask) {
    const uint64_t mean = (placed | offered) - (((placed ^ offered) >> 1) & 0x7F7F7F7F7F7F7F7FULL);
    return (mean & mask) | (placed & ~mask);
}
