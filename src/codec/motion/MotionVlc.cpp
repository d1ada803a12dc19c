#include "codec/motion/MotionVlc.h"

#include <array>

namespace {

struct CodeWord {
    uint8_t length;
    uint16_t bits;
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

struct TableEntry {
    uint8_t length = 0;  // 0: no code word starts with these bits
    int8_t value = 0;
};

template <size_t PeekBits, size_t Count>
constexpr std::array<TableEntry, size_t{1} << PeekBits> BuildTable(const CodeWord (&codes)[Count],
                                                                   int firstValue) {
    std::array<TableEntry, size_t{1} << PeekBits> table{};
    for (size_t i = 0; i < Count; ++i) {
        const size_t spread = size_t{1} << (PeekBits - codes[i].length);
        const size_t first = size_t{codes[i].bits} << (PeekBits - codes[i].length);
        for (size_t j = 0; j < spread; ++j) {
            table[first + j] = {codes[i].length, static_cast<int8_t>(firstValue + int(i))};
        }
    }
    return table;
}

constexpr std::array<TableEntry, 512> BuildMcbpcTable() {
    std::array<TableEntry, 512> table{};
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

constexpr unsigned kCoefficientPeekBits = 12;
constexpr uint32_t kEscapeCode = 0b0000011;

struct CoefficientEntry {
    uint8_t length = 0;  // of the code word without its sign bit; 0: not a code word
    CoefficientEvent event{};
};

struct CoefficientTables {
    // Indexed by intra (0, 1) and the next 12 bits.
    std::array<std::array<CoefficientEntry, 4096>, 2> entries{};
    // The largest level coded for (last, run), and the largest run coded for (last, level):
    // the offsets of the first and second escape modes.
    uint8_t maxLevel[2][2][64]{};
    uint8_t maxRun[2][2][64]{};
};

constexpr CoefficientTables BuildCoefficientTables() {
    CoefficientTables tables{};
    for (const CoefficientCode& code : kCoefficientCodes) {
        const size_t spread = size_t{1} << (kCoefficientPeekBits - code.length);
        const size_t first = size_t{code.bits} << (kCoefficientPeekBits - code.length);
        for (int intra = 0; intra < 2; ++intra) {
            const CoefficientEvent event = intra ? code.intra : code.inter;
            for (size_t j = 0; j < spread; ++j) {
                tables.entries[size_t(intra)][first + j] = {code.length, event};
            }
            uint8_t& level = tables.maxLevel[intra][event.last][event.run];
            level = event.level > level ? event.level : level;
            uint8_t& run = tables.maxRun[intra][event.last][event.level];
            run = event.run > run ? event.run : run;
        }
    }
    return tables;
}

constexpr auto kMcbpcTable = BuildMcbpcTable();
constexpr auto kCbpyTable = BuildTable<6>(kCbpyCodes, 0);
constexpr auto kMotionDifferenceTable = BuildTable<13>(kMotionDifferenceCodes, -32);
constexpr auto kLumaDcSizeTable = BuildTable<11>(kLumaDcSizeCodes, 0);
constexpr auto kChromaDcSizeTable = BuildTable<12>(kChromaDcSizeCodes, 0);
constexpr CoefficientTables kCoefficientTables = BuildCoefficientTables();

template <size_t Size>
int DecodeFromTable(BitReader& bits, const std::array<TableEntry, Size>& table, unsigned peekBits) {
    const TableEntry entry = table[bits.Peek(peekBits)];
    if (entry.length == 0) {
        return kInvalidCode;
    }
    bits.Skip(entry.length);
    return entry.value;
}

}  // namespace

int DecodeInterMcbpc(BitReader& bits) {
    return DecodeFromTable(bits, kMcbpcTable, 9);
}

int DecodeCbpy(BitReader& bits, bool intra) {
    const int pattern = DecodeFromTable(bits, kCbpyTable, 6);
    if (pattern == kInvalidCode || intra) {
        return pattern;
    }
    return 15 - pattern;
}

bool DecodeMotionComponent(BitReader& bits, int fcode, int& value) {
    const int data = DecodeFromTable(bits, kMotionDifferenceTable, 13);
    if (data == kInvalidCode) {
        return false;
    }
    if (fcode == 1 || data == 0) {
        value = data;
        return true;
    }
    const unsigned residualBits = static_cast<unsigned>(fcode - 1);
    const int residual = static_cast<int>(bits.Read(residualBits));
    const int magnitude = ((data < 0 ? -data : data) - 1) * (1 << residualBits) + residual + 1;
    value = data < 0 ? -magnitude : magnitude;
    return true;
}

int DecodeDcSize(BitReader& bits, bool luma) {
    return luma ? DecodeFromTable(bits, kLumaDcSizeTable, 11)
                : DecodeFromTable(bits, kChromaDcSizeTable, 12);
}

bool DecodeCoefficient(BitReader& bits, bool intra, CoefficientEvent& event) {
    const size_t table = intra ? 1 : 0;
    uint32_t window = bits.Peek(32);
    if ((window >> 25) != kEscapeCode) {
        const CoefficientEntry entry = kCoefficientTables.entries[table][window >> 20];
        if (entry.length == 0) {
            return false;
        }
        event = entry.event;
        bits.Skip(entry.length + 1u);
        return true;
    }
    window <<= 7;
    const uint32_t mode = window >> 30;
    if (mode == 3) {
        // Third escape: last (1), run (6), marker, level (12), marker.
        event.last = static_cast<uint8_t>((window >> 29) & 1u);
        event.run = static_cast<uint8_t>((window >> 23) & 0x3Fu);
        event.level = 1;  // the value of a fixed-length level does not affect the layout
        bits.Skip(30);
        return true;
    }
    // First escape ("0"): level offset; second escape ("10"): run offset.
    const unsigned prefix = mode < 2 ? 1u : 2u;
    window <<= prefix;
    const CoefficientEntry entry = kCoefficientTables.entries[table][window >> 20];
    if (entry.length == 0) {
        return false;
    }
    event = entry.event;
    if (mode < 2) {
        event.level = static_cast<uint8_t>(
            event.level + kCoefficientTables.maxLevel[table][event.last][event.run]);
    } else {
        event.run = static_cast<uint8_t>(
            event.run + kCoefficientTables.maxRun[table][event.last][event.level] + 1);
    }
    bits.Skip(7u + prefix + entry.length + 1u);
    return true;
}

bool SkipBlockCoefficients(BitReader& bits, bool intra, int firstIndex) {
    int index = firstIndex;
    CoefficientEvent event{};
    do {
        if (!DecodeCoefficient(bits, intra, event)) {
            return false;
        }
        index += event.run;
        if (index > 63) {
            return false;
        }
        ++index;
    } while (event.last == 0);
    return true;
}
