#pragma once

#include <array>
#include <bit>
#include <cstdint>

// An 8x8 block's overlap flags as eight row words: the flag (0 or 1) of sample i of a row
// is the word's byte at address offset i, as a row's eight flag bytes are copied in.
using FlagRows = std::array<uint64_t, 8>;

// Moves every flag of a word n samples further along its row.
constexpr uint64_t FlagsLater(uint64_t word, int32_t n) {
    return std::endian::native == std::endian::little ? word << (8 * n) : word >> (8 * n);
}
constexpr uint64_t FlagsEarlier(uint64_t word, int32_t n) {
    return std::endian::native == std::endian::little ? word >> (8 * n) : word << (8 * n);
}

// Sets every byte from the first set one to the end of the row.
constexpr uint64_t FlagsFromFirst(uint64_t word) {
    word |= FlagsLater(word, 1);
    word |= FlagsLater(word, 2);
    return word | FlagsLater(word, 4);
}

// Takes out of flags the runs of one or two flagged samples that are blended, and returns
// them as a word per row. Rows are walked first, then the columns on the flags the rows
// leave. A line's walk blends every such run until it meets a run of three or more, which
// is left for boundary matching and ends the blending of that line: in a row, every flag
// from the first sample of the first long run on stays.
constexpr FlagRows TakeShortOverlapRuns(FlagRows& flags) {
    FlagRows blended{};
    for (size_t j = 0; j < flags.size(); ++j) {
        const uint64_t f = flags[j];
        const uint64_t thirdOfRun = f & FlagsLater(f, 1) & FlagsLater(f, 2);
        const uint64_t kept = FlagsFromFirst(FlagsEarlier(thirdOfRun, 2));
        blended[j] = f & ~kept;
        flags[j] = f & kept;
    }
    // Byte i of keptFromHere is set once column i's first long run has begun.
    uint64_t keptFromHere = 0;
    for (size_t j = 0; j < flags.size(); ++j) {
        if (j + 2 < flags.size()) {
            keptFromHere |= flags[j] & flags[j + 1] & flags[j + 2];
        }
        blended[j] |= flags[j] & ~keptFromHere;
        flags[j] &= keptFromHere;
    }
    return blended;
}

// The rounding mean (a + b + 1) >> 1 of every byte pair where blend holds a 1, placed
// elsewhere.
constexpr uint64_t BlendBytes(uint64_t placed, uint64_t offered, uint64_t blend) {
    const uint64_t mean = (placed | offered) - (((placed ^ offered) >> 1) & 0x7F7F7F7F7F7F7F7FULL);
    const uint64_t mask = blend * 0xFF;
    return (mean & mask) | (placed & ~mask);
}
