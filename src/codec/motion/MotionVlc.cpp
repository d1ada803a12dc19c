#include "codec/motion/MotionVlc.h"

#include <array>

namespace {

struct CodeWord {
    uint8_t length;
    uint16_t bits;
};

struct CoefficientEvent {
    uint8_t last = 0;   // 1: the block's last coded coefficient
    uint8_t run = 0;    // zero coefficients before this one
    uint8_t level = 0;  // magnitude as the code word gives it
};

// The transform coefficient codes; inter and intra blocks share the code words but give
// them different (last, run, level) events. The sign bit follows each code word.
struct CoefficientCode {
    uint8_t length;
    uint16_t bits;
    CoefficientEvent inter;
    CoefficientEvent intra;
};

constexpr CoefficientCode kCoefficientCodes[] = {
    {2, 0b10, {0, 0, 1}, {0, 0, 1}},
    {4, 0b1111, {0, 0, 2}, {0, 0, 3}},
    {6, 0b010101, {0, 0, 3}, {0, 0, 6}},
    {7, 0b0010111, {0, 0, 4}, {0, 0, 9}},
    {8, 0b00011111, {0, 0, 5}, {0, 0, 10}},
    {9, 0b000100101, {0, 0, 6}, {0, 0, 13}},
    {9, 0b000100100, {0, 0, 7}, {0, 0, 14}},
    {10, 0b0000100001, {0, 0, 8}, {0, 0, 17}},
    {10, 0b0000100000, {0, 0, 9}, {0, 0, 18}},
    {11, 0b00000000111, {0, 0, 10}, {0, 0, 21}},
    {11, 0b00000000110, {0, 0, 11}, {0, 0, 22}},
    {11, 0b00000100000, {0, 0, 12}, {0, 0, 23}},
    {3, 0b110, {0, 1, 1}, {0, 0, 2}},
    {6, 0b010100, {0, 1, 2}, {0, 1, 2}},
    {8, 0b00011110, {0, 1, 3}, {0, 0, 11}},
    {10, 0b0000001111, {0, 1, 4}, {0, 0, 19}},
    {11, 0b00000100001, {0, 1, 5}, {0, 0, 24}},
    {12, 0b000001010000, {0, 1, 6}, {0, 0, 25}},
    {4, 0b1110, {0, 2, 1}, {0, 1, 1}},
    {8, 0b00011101, {0, 2, 2}, {0, 0, 12}},
    {10, 0b0000001110, {0, 2, 3}, {0, 0, 20}},
    {12, 0b000001010001, {0, 2, 4}, {0, 0, 26}},
    {5, 0b01101, {0, 3, 1}, {0, 0, 4}},
    {9, 0b000100011, {0, 3, 2}, {0, 0, 15}},
    {10, 0b0000001101, {0, 3, 3}, {0, 1, 7}},
    {5, 0b01100, {0, 4, 1}, {0, 0, 5}},
    {9, 0b000100010, {0, 4, 2}, {0, 4, 2}},
    {12, 0b000001010010, {0, 4, 3}, {0, 0, 27}},
    {5, 0b01011, {0, 5, 1}, {0, 2, 1}},
    {10, 0b0000001100, {0, 5, 2}, {0, 2, 4}},
    {12, 0b000001010011, {0, 5, 3}, {0, 1, 9}},
    {6, 0b010011, {0, 6, 1}, {0, 0, 7}},
    {10, 0b0000001011, {0, 6, 2}, {0, 3, 4}},
    {12, 0b000001010100, {0, 6, 3}, {0, 6, 3}},
    {6, 0b010010, {0, 7, 1}, {0, 0, 8}},
    {10, 0b0000001010, {0, 7, 2}, {0, 4, 3}},
    {6, 0b010001, {0, 8, 1}, {0, 3, 1}},
    {10, 0b0000001001, {0, 8, 2}, {0, 8, 2}},
    {6, 0b010000, {0, 9, 1}, {0, 4, 1}},
    {10, 0b0000001000, {0, 9, 2}, {0, 5, 3}},
    {7, 0b0010110, {0, 10, 1}, {0, 1, 3}},
    {12, 0b000001010101, {0, 10, 2}, {0, 1, 10}},
    {7, 0b0010101, {0, 11, 1}, {0, 2, 2}},
    {7, 0b0010100, {0, 12, 1}, {0, 7, 1}},
    {8, 0b00011100, {0, 13, 1}, {0, 1, 4}},
    {8, 0b00011011, {0, 14, 1}, {0, 3, 2}},
    {9, 0b000100001, {0, 15, 1}, {0, 0, 16}},
    {9, 0b000100000, {0, 16, 1}, {0, 1, 5}},
    {9, 0b000011111, {0, 17, 1}, {0, 1, 6}},
    {9, 0b000011110, {0, 18, 1}, {0, 2, 3}},
    {9, 0b000011101, {0, 19, 1}, {0, 3, 3}},
    {9, 0b000011100, {0, 20, 1}, {0, 5, 2}},
    {9, 0b000011011, {0, 21, 1}, {0, 6, 2}},
    {9, 0b000011010, {0, 22, 1}, {0, 7, 2}},
    {11, 0b00000100010, {0, 23, 1}, {0, 1, 8}},
    {11, 0b00000100011, {0, 24, 1}, {0, 9, 2}},
    {12, 0b000001010110, {0, 25, 1}, {0, 2, 5}},
    {12, 0b000001010111, {0, 26, 1}, {0, 7, 3}},
    {4, 0b0111, {1, 0, 1}, {1, 0, 1}},
    {9, 0b000011001, {1, 0, 2}, {0, 11, 1}},
    {11, 0b00000000101, {1, 0, 3}, {1, 0, 6}},
    {6, 0b001111, {1, 1, 1}, {1, 1, 1}},
    {11, 0b00000000100, {1, 1, 2}, {1, 0, 7}},
    {6, 0b001110, {1, 2, 1}, {1, 2, 1}},
    {6, 0b001101, {1, 3, 1}, {0, 5, 1}},
    {6, 0b001100, {1, 4, 1}, {1, 0, 2}},
    {7, 0b0010011, {1, 5, 1}, {1, 5, 1}},
    {7, 0b0010010, {1, 6, 1}, {0, 6, 1}},
    {7, 0b0010001, {1, 7, 1}, {1, 3, 1}},
    {7, 0b0010000, {1, 8, 1}, {1, 4, 1}},
    {8, 0b00011010, {1, 9, 1}, {1, 9, 1}},
    {8, 0b00011001, {1, 10, 1}, {0, 8, 1}},
    {8, 0b00011000, {1, 11, 1}, {0, 9, 1}},
    {8, 0b00010111, {1, 12, 1}, {0, 10, 1}},
    {8, 0b00010110, {1, 13, 1}, {1, 0, 3}},
    {8, 0b00010101, {1, 14, 1}, {1, 6, 1}},
    {8, 0b00010100, {1, 15, 1}, {1, 7, 1}},
    {8, 0b00010011, {1, 16, 1}, {1, 8, 1}},
    {9, 0b000011000, {1, 17, 1}, {0, 12, 1}},
    {9, 0b000010111, {1, 18, 1}, {1, 0, 4}},
    {9, 0b000010110, {1, 19, 1}, {1, 1, 2}},
    {9, 0b000010101, {1, 20, 1}, {1, 10, 1}},
    {9, 0b000010100, {1, 21, 1}, {1, 11, 1}},
    {9, 0b000010011, {1, 22, 1}, {1, 12, 1}},
    {9, 0b000010010, {1, 23, 1}, {1, 13, 1}},
    {9, 0b000010001, {1, 24, 1}, {1, 14, 1}},
    {10, 0b0000000111, {1, 25, 1}, {0, 13, 1}},
    {10, 0b0000000110, {1, 26, 1}, {1, 0, 5}},
    {10, 0b0000000101, {1, 27, 1}, {1, 1, 3}},
    {10, 0b0000000100, {1, 28, 1}, {1, 2, 2}},
    {11, 0b00000100100, {1, 29, 1}, {1, 3, 2}},
    {11, 0b00000100101, {1, 30, 1}, {1, 4, 2}},
    {11, 0b00000100110, {1, 31, 1}, {1, 15, 1}},
    {11, 0b00000100111, {1, 32, 1}, {1, 16, 1}},
    {12, 0b000001011000, {1, 33, 1}, {0, 14, 1}},
    {12, 0b000001011001, {1, 34, 1}, {1, 0, 8}},
    {12, 0b000001011010, {1, 35, 1}, {1, 5, 2}},
    {12, 0b000001011011, {1, 36, 1}, {1, 6, 2}},
    {12, 0b000001011100, {1, 37, 1}, {1, 17, 1}},
    {12, 0b000001011101, {1, 38, 1}, {1, 18, 1}},
    {12, 0b000001011110, {1, 39, 1}, {1, 19, 1}},
    {12, 0b000001011111, {1, 40, 1}, {1, 20, 1}},
};

// Motion vector difference codes for the values -32 to 32, sign included.
constexpr CodeWord kMotionDifferenceCodes[] = {{13, 0b0000000000101},
                                               {13, 0b0000000000111},
                                               {12, 0b000000000101},
                                               {12, 0b000000000111},
                                               {12, 0b000000001001},
                                               {12, 0b000000001011},
                                               {12, 0b000000001101},
                                               {12, 0b000000001111},
                                               {11, 0b00000001001},
                                               {11, 0b00000001011},
                                               {11, 0b00000001101},
                                               {11, 0b00000001111},
                                               {11, 0b00000010001},
                                               {11, 0b00000010011},
                                               {11, 0b00000010101},
                                               {11, 0b00000010111},
                                               {11, 0b00000011001},
                                               {11, 0b00000011011},
                                               {11, 0b00000011101},
                                               {11, 0b00000011111},
                                               {11, 0b00000100001},
                                               {11, 0b00000100011},
                                               {10, 0b0000010011},
                                               {10, 0b0000010101},
                                               {10, 0b0000010111},
                                               {8, 0b00000111},
                                               {8, 0b00001001},
                                               {8, 0b00001011},
                                               {7, 0b0000111},
                                               {5, 0b00011},
                                               {4, 0b0011},
                                               {3, 0b011},
                                               {1, 0b1},
                                               {3, 0b010},
                                               {4, 0b0010},
                                               {5, 0b00010},
                                               {7, 0b0000110},
                                               {8, 0b00001010},
                                               {8, 0b00001000},
                                               {8, 0b00000110},
                                               {10, 0b0000010110},
                                               {10, 0b0000010100},
                                               {10, 0b0000010010},
                                               {11, 0b00000100010},
                                               {11, 0b00000100000},
                                               {11, 0b00000011110},
                                               {11, 0b00000011100},
                                               {11, 0b00000011010},
                                               {11, 0b00000011000},
                                               {11, 0b00000010110},
                                               {11, 0b00000010100},
                                               {11, 0b00000010010},
                                               {11, 0b00000010000},
                                               {11, 0b00000001110},
                                               {11, 0b00000001100},
                                               {11, 0b00000001010},
                                               {11, 0b00000001000},
                                               {12, 0b000000001110},
                                               {12, 0b000000001100},
                                               {12, 0b000000001010},
                                               {12, 0b000000001000},
                                               {12, 0b000000000110},
                                               {12, 0b000000000100},
                                               {13, 0b0000000000110},
                                               {13, 0b0000000000100}};

// MCBPC of P-VOPs, indexed by chroma pattern (0..3) and macroblock mode (0..4).
constexpr CodeWord kInterMcbpcCodes[4][5] = {
    {{1, 0b1}, {3, 0b011}, {3, 0b010}, {5, 0b00011}, {6, 0b000100}},
    {{4, 0b0011}, {7, 0b0000111}, {7, 0b0000101}, {8, 0b00000100}, {9, 0b000000100}},
    {{4, 0b0010}, {7, 0b0000110}, {7, 0b0000100}, {8, 0b00000011}, {9, 0b000000011}},
    {{6, 0b000101}, {9, 0b000000101}, {8, 0b00000101}, {7, 0b0000011}, {9, 0b000000010}},
};

// CBPY in its intra meaning, indexed by the pattern of coded luma blocks.
constexpr CodeWord kCbpyCodes[16] = {
    {4, 0b0011},   {5, 0b00101}, {5, 0b00100}, {4, 0b1001},   {5, 0b00011}, {4, 0b0111},
    {6, 0b000010}, {4, 0b1011},  {5, 0b00010}, {6, 0b000011}, {4, 0b0101},  {4, 0b1010},
    {4, 0b0100},   {4, 0b1000},  {4, 0b0110},  {2, 0b11},
};

// Intra DC size codes, indexed by the size.
constexpr CodeWord kLumaDcSizeCodes[13] = {
    {3, 0b011},       {2, 0b11},          {2, 0b10},           {3, 0b010},     {3, 0b001},
    {4, 0b0001},      {5, 0b00001},       {6, 0b000001},       {7, 0b0000001}, {8, 0b00000001},
    {9, 0b000000001}, {10, 0b0000000001}, {11, 0b00000000001},
};
constexpr CodeWord kChromaDcSizeCodes[13] = {
    {2, 0b11},
    {2, 0b10},
    {2, 0b01},
    {3, 0b001},
    {4, 0b0001},
    {5, 0b00001},
    {6, 0b000001},
    {7, 0b0000001},
    {8, 0b00000001},
    {9, 0b000000001},
    {10, 0b0000000001},
    {11, 0b00000000001},
    {12, 0b000000000001},
};

template <size_t PeekBits, size_t Count>
constexpr std::array<VlcEntry, size_t{1} << PeekBits> BuildTable(const CodeWord (&codes)[Count],
                                                                 int firstValue) {
    std::array<VlcEntry, size_t{1} << PeekBits> table{};
    for (size_t i = 0; i < Count; ++i) {
        const size_t spread = size_t{1} << (PeekBits - codes[i].length);
        const size_t first = size_t{codes[i].bits} << (PeekBits - codes[i].length);
        for (size_t j = 0; j < spread; ++j) {
            table[first + j] = {codes[i].length, static_cast<int8_t>(firstValue + int(i))};
        }
    }
    return table;
}

// Motion vector differences split by their first four bits: code words that have a one
// among them are at most 5 bits long and are looked up by 5 bits; the others, looked up
// by the 9 bits after the 0000 prefix. Two small tables stay in the first-level cache.
template <size_t Size>
constexpr std::array<VlcEntry, Size> BuildMotionDifferenceTable(bool longCodes) {
    std::array<VlcEntry, Size> table{};
    constexpr unsigned kPrefixBits = 4;
    const unsigned indexBits = longCodes ? 13 - kPrefixBits : 5;
    for (size_t i = 0; i < std::size(kMotionDifferenceCodes); ++i) {
        const CodeWord code = kMotionDifferenceCodes[i];
        const bool isLong =
            code.length > kPrefixBits && (code.bits >> (code.length - kPrefixBits)) == 0;
        if (!isLong && code.length > 5) {
            throw "a short motion vector difference code is longer than 5 bits";
        }
        if (isLong != longCodes) {
            continue;
        }
        const unsigned length = longCodes ? code.length - kPrefixBits : code.length;
        const size_t spread = size_t{1} << (indexBits - length);
        const size_t first = size_t{code.bits} << (indexBits - length);
        for (size_t j = 0; j < spread; ++j) {
            table[first + j] = {code.length, static_cast<int8_t>(int(i) - 32)};
        }
    }
    return table;
}

constexpr std::array<VlcEntry, 512> BuildMcbpcTable() {
    std::array<VlcEntry, 512> table{};
    for (int pattern = 0; pattern < 4; ++pattern) {
        for (int mode = 0; mode < 5; ++mode) {
            const CodeWord code = kInterMcbpcCodes[pattern][mode];
            const size_t spread = size_t{1} << (9 - code.length);
            const size_t first = size_t{code.bits} << (9 - code.length);
            for (size_t j = 0; j < spread; ++j) {
                table[first + j] = {code.length, static_cast<int8_t>(pattern << 4 | mode)};
            }
        }
    }
    return table;
}

constexpr uint32_t kEscapeCode = 0b0000011;

struct CoefficientEntry {
    uint8_t size = 0;  // bits of the code word and its sign; 0: not a code word
    CoefficientEvent event{};
};

// Small tables keep the lookups in the first-level cache: one for the code words of up to
// 10 bits, looked up by the next 10 bits, and one for the rare 11 and 12 bit code words,
// which all start with 00000, looked up by the 7 bits after that prefix.
constexpr unsigned kShortCodeBits = 10;
constexpr unsigned kLongCodeBits = 12;
constexpr unsigned kLongCodePrefix = 5;

struct CoefficientTables {
    // Indexed by intra (0, 1) and the next 10 bits.
    std::array<std::array<CoefficientEntry, 1u << kShortCodeBits>, 2> shortCodes{};
    // Indexed by intra and the 7 bits after a 00000 prefix.
    std::array<std::array<CoefficientEntry, 1u << (kLongCodeBits - kLongCodePrefix)>, 2>
        longCodes{};
    // The largest run coded for (last, level): the run offset of the second escape mode.
    uint8_t maxRun[2][2][64]{};
};

constexpr CoefficientTables BuildCoefficientTables() {
    CoefficientTables tables{};
    for (const CoefficientCode& code : kCoefficientCodes) {
        const bool longCode = code.length > kShortCodeBits;
        if (longCode && (code.bits >> (code.length - kLongCodePrefix)) != 0) {
            throw "a long code word lacks the 00000 prefix";
        }
        const unsigned indexBits = longCode ? kLongCodeBits : kShortCodeBits;
        const size_t spread = size_t{1} << (indexBits - code.length);
        const size_t first =
            (size_t{code.bits} << (indexBits - code.length)) &
            ((size_t{1} << (longCode ? kLongCodeBits - kLongCodePrefix : kShortCodeBits)) - 1);
        for (int intra = 0; intra < 2; ++intra) {
            const CoefficientEvent event = intra ? code.intra : code.inter;
            CoefficientEntry* entries = longCode ? tables.longCodes[size_t(intra)].data()
                                                 : tables.shortCodes[size_t(intra)].data();
            for (size_t j = 0; j < spread; ++j) {
                entries[first + j] = {static_cast<uint8_t>(code.length + 1), event};
            }
            uint8_t& run = tables.maxRun[intra][event.last][event.level];
            run = event.run > run ? event.run : run;
        }
    }
    return tables;
}

constexpr CoefficientTables kCoefficientTables = BuildCoefficientTables();

// The run of short coefficients that the next 12 bits hold whole, signs included, up to
// the block's last: what skipping them does to the bit position and the scan position,
// packed in one word so that the loop keeps it in a register: bits taken (0: the first
// coefficient is not a short one), scan positions taken (run + 1 for each coefficient)
// << 8, and whether the block ends with them << 24.
using CoefficientStep = uint32_t;
constexpr unsigned kStepBits = 12;

constexpr CoefficientStep PackStep(unsigned size, unsigned advance, unsigned last) {
    return size | advance << 8 | last << 24;
}

using CoefficientSteps = std::array<std::array<CoefficientStep, 1u << kStepBits>, 2>;

// Taking several coefficients per lookup shortens the serial chain of lookups that bounds
// the speed of stepping over texture.
constexpr CoefficientSteps BuildCoefficientSteps() {
    CoefficientSteps steps{};
    constexpr size_t kPatterns = size_t{1} << kStepBits;
    for (size_t table = 0; table < 2; ++table) {
        for (size_t pattern = 0; pattern < kPatterns; ++pattern) {
            unsigned size = 0;
            unsigned advance = 0;
            unsigned last = 0;
            while (last == 0 && size < kStepBits) {
                const size_t rest = (pattern << size) & (kPatterns - 1);
                const CoefficientEntry next =
                    kCoefficientTables.shortCodes[table][rest >> (kStepBits - kShortCodeBits)];
                // The first coefficient may end past the 12 bits: its code word does not.
                const bool whole =
                    size == 0 ? next.size != 0 : next.size != 0 && size + next.size <= kStepBits;
                if (!whole) {
                    break;
                }
                size += next.size;
                advance += next.event.run + 1u;
                last = next.event.last;
            }
            steps[table][pattern] = PackStep(size, advance, last);
        }
    }
    return steps;
}

constexpr CoefficientSteps kCoefficientSteps = BuildCoefficientSteps();

const CoefficientEntry& LookUpCoefficient(size_t table, uint32_t window) {
    const CoefficientEntry& entry = kCoefficientTables.shortCodes[table][window >> 22];
    if (entry.size != 0) {
        return entry;
    }
    return kCoefficientTables.longCodes[table][(window >> 20) & 127u];
}

// Decodes a coefficient that the short-code table does not hold, a long code word or an
// escape, from the top of `window`; answers the bits it takes, or 0 when they start no
// code word.
[[gnu::noinline]] unsigned DecodeRareCoefficient(uint32_t window, size_t table,
                                                 CoefficientEvent& event) {
    if ((window >> 25) != kEscapeCode) {
        const CoefficientEntry& entry = LookUpCoefficient(table, window);
        event = entry.event;
        return entry.size;
    }
    const uint32_t afterEscape = window << 7;
    const uint32_t mode = afterEscape >> 30;
    if (mode == 3) {
        // Third escape: last (1), run (6), marker, level (12), marker.
        event.last = static_cast<uint8_t>((afterEscape >> 29) & 1u);
        event.run = static_cast<uint8_t>((afterEscape >> 23) & 0x3Fu);
        return 30;
    }
    // The first escape ("0") offsets the level, which does not change where the block
    // ends; the second ("10") offsets the run.
    const unsigned prefix = mode < 2 ? 1u : 2u;
    const CoefficientEntry& entry = LookUpCoefficient(table, afterEscape << prefix);
    if (entry.size == 0) {
        return 0;
    }
    event = entry.event;
    if (mode == 2) {
        event.run = static_cast<uint8_t>(
            event.run + kCoefficientTables.maxRun[table][event.last][event.level] + 1);
    }
    return 7u + prefix + entry.size;
}

}  // namespace

namespace motion_vlc_tables {

constexpr std::array<VlcEntry, 512> kInterMcbpc = BuildMcbpcTable();
constexpr std::array<VlcEntry, 64> kCbpy = BuildTable<6>(kCbpyCodes, 0);
constexpr std::array<VlcEntry, 32> kShortMotionDifference = BuildMotionDifferenceTable<32>(false);
constexpr std::array<VlcEntry, 512> kLongMotionDifference = BuildMotionDifferenceTable<512>(true);
constexpr std::array<VlcEntry, 2048> kLumaDcSize = BuildTable<11>(kLumaDcSizeCodes, 0);
constexpr std::array<VlcEntry, 4096> kChromaDcSize = BuildTable<12>(kChromaDcSizeCodes, 0);

}  // namespace motion_vlc_tables

bool SkipBlockCoefficients(MotionBitReader& bits, bool intra, int firstIndex) {
    const size_t table = intra ? 1 : 0;
    int index = firstIndex;
    unsigned last = 0;
    // Decodes from one load of the input while it holds enough bits for the longest
    // coefficient, which keeps this loop, the reader's hottest, free of reloads.
    uint64_t window = bits.PeekWindow();
    unsigned used = 0;
    do {
        // Short coefficients need only the step table's bits of the window; the rare ones,
        // up to 30.
        if (used > MotionBitReader::kWindowBits - kStepBits) {
            bits.Skip(used);
            window = bits.PeekWindow();
            used = 0;
        }
        const CoefficientStep step = kCoefficientSteps[table][(window << used) >> (64 - kStepBits)];
        if ((step & 0xFFu) != 0) {
            used += step & 0xFFu;
            index += static_cast<int>((step >> 8) & 0xFFFFu);
            last = step >> 24;
        } else {
            if (used > MotionBitReader::kWindowBits - 32) {
                bits.Skip(used);
                window = bits.PeekWindow();
                used = 0;
            }
            CoefficientEvent rare{};
            const auto top = static_cast<uint32_t>((window << used) >> 32);
            const unsigned length = DecodeRareCoefficient(top, table, rare);
            if (length == 0) {
                bits.Skip(used);
                return false;
            }
            used += length;
            index += rare.run + 1;
            last = rare.last;
        }
        // The scan position after the block's coefficients is at most 64.
        if (index > 64) {
            bits.Skip(used);
            return false;
        }
    } while (last == 0);
    bits.Skip(used);
    return true;
}
