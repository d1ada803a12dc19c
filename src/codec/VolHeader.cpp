#include "codec/VolHeader.h"

#include <cstddef>

namespace {

// Reads bits most significant first and remembers whether it ran past the end.
class BitReader {
public:
    BitReader(const uint8_t* bytes, size_t length) : bytes_(bytes), bits_(length * 8) {}

    uint32_t Read(int count) {
        uint32_t value = 0;
        for (int bit = 0; bit < count; ++bit) {
            value <<= 1;
            if (position_ < bits_) {
                value |= (bytes_[position_ / 8] >> (7 - position_ % 8)) & 1U;
            } else {
                exhausted_ = true;
            }
            ++position_;
        }
        return value;
    }

    bool Exhausted() const { return exhausted_; }

private:
    const uint8_t* bytes_;
    size_t bits_;
    size_t position_ = 0;
    bool exhausted_ = false;
};

constexpr uint32_t kShapeRectangular = 0;
constexpr uint32_t kShapeGreyscale = 3;
constexpr uint32_t kExtendedPar = 15;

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
    bits.Read(1);
    VolHeader header;
    header.timeIncrementResolution = static_cast<int32_t>(bits.Read(16));
    bits.Read(1);
    header.fixedVopRate = bits.Read(1) != 0;
    if (header.fixedVopRate) {
        const auto resolution = static_cast<uint32_t>(header.timeIncrementResolution);
        header.fixedTimeIncrement = static_cast<int32_t>(bits.Read(BitsFor(resolution)));
    }
    if (shape != kShapeRectangular) {
        return std::nullopt;
    }
    bits.Read(1);
    header.width = static_cast<int32_t>(bits.Read(13));
    bits.Read(1);
    header.height = static_cast<int32_t>(bits.Read(13));
    if (bits.Exhausted()) {
        return std::nullopt;
    }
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
