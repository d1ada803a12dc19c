#include "codec/VolHeader.h"

#include <cstddef>

#include "codec/BitReader.h"

namespace {

constexpr uint32_t kShapeRectangular = 0;
constexpr uint32_t kShapeGreyscale = 3;
constexpr uint32_t kExtendedPar = 15;
constexpr uint32_t kStaticSprite = 1;
constexpr uint32_t kGmcSprite = 2;
constexpr int kMatrixEntries = 64;

// A loaded matrix lists up to 64 entries; a zero entry ends it early.
bool ReadMatrixIfLoaded(BitReader& bits) {
    if (bits.Read(1) == 0) {
        return false;
    }
    for (int entry = 0; entry < kMatrixEntries && bits.Read(8) != 0; ++entry) {
    }
    return true;
}

void ReadCodingTools(BitReader& bits, uint32_t verid, VolHeader& header) {
    bits.Read(1);  // marker
    header.interlaced = bits.Read(1) != 0;
    bits.Read(1);  // obmc_disable
    const uint32_t sprite = bits.Read(verid == 1 ? 1 : 2);
    header.spriteEnable = static_cast<int32_t>(sprite);
    if (sprite == kStaticSprite || sprite == kGmcSprite) {
        if (sprite == kStaticSprite) {
            bits.Read(4 * (13 + 1));  // sprite size and position with marker bits
        }
        bits.Read(6 + 2 + 1);  // warping points, accuracy, brightness change
        if (sprite == kStaticSprite) {
            bits.Read(1);  // low_latency_sprite_enable
        }
    }
    if (bits.Read(1) != 0) {  // not_8_bit
        bits.Read(4 + 4);
    }
    header.quantType = static_cast<int32_t>(bits.Read(1));
    if (header.quantType != 0) {
        header.customIntraMatrix = ReadMatrixIfLoaded(bits);
        header.customInterMatrix = ReadMatrixIfLoaded(bits);
    }
    if (verid != 1) {
        header.quarterSample = bits.Read(1) != 0;
    }
}

int BitsFor(uint32_t resolution) {
    int bits = 1;
    while (bits < 16 && (1U << bits) < resolution) {
        ++bits;
    }
    return bits;
}

std::optional<VolHeader> ReadVol(BitReader& bits) {
    bits.Read(1);  // random_accessible_vol
    bits.Read(8);  // video_object_type_indication
    uint32_t verid = 1;
    if (bits.Read(1) != 0) {
        verid = bits.Read(4);
        bits.Read(3);  // priority
    }
    if (bits.Read(4) == kExtendedPar) {
        bits.Read(16);
    }
    if (bits.Read(1) != 0) {  // vol_control_parameters
        bits.Read(3);         // chroma_format, low_delay
        if (bits.Read(1) != 0) {
            // Bit rate, buffer size and occupancy with their marker bits.
            bits.Read(15 + 1 + 15 + 1 + 15 + 1 + 3 + 11 + 1 + 15 + 1);
        }
    }
    const uint32_t shape = bits.Read(2);
    if (shape == kShapeGreyscale && verid != 1) {
        bits.Read(4);
    }
    bits.Read(1);  // marker
    VolHeader header;
    header.timeIncrementResolution = static_cast<int32_t>(bits.Read(16));
    bits.Read(1);  // marker
    header.fixedVopRate = bits.Read(1) != 0;
    if (header.fixedVopRate) {
        const auto resolution = static_cast<uint32_t>(header.timeIncrementResolution);
        header.fixedTimeIncrement = static_cast<int32_t>(bits.Read(BitsFor(resolution)));
    }
    if (shape != kShapeRectangular) {
        return std::nullopt;
    }
    bits.Read(1);  // marker
    header.width = static_cast<int32_t>(bits.Read(13));
    bits.Read(1);  // marker
    header.height = static_cast<int32_t>(bits.Read(13));
    if (bits.Exhausted()) {
        return std::nullopt;
    }
    ReadCodingTools(bits, verid, header);
    header.codingToolsKnown = !bits.Exhausted();
    return header;
}

}  // namespace

std::optional<VolHeader> FindVolHeader(const uint8_t* bytes, int32_t length) {
    if (bytes == nullptr || length < 4) {
        return std::nullopt;
    }
    const auto size = static_cast<size_t>(length);
    for (size_t at = 0; at + 4 <= size; ++at) {
        if (bytes[at] == 0 && bytes[at + 1] == 0 && bytes[at + 2] == 1 &&
            (bytes[at + 3] & 0xF0U) == 0x20U) {
            BitReader bits(bytes + at + 4, size - at - 4);
            return ReadVol(bits);
        }
    }
    return std::nullopt;
}
