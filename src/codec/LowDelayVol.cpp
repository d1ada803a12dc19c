#include "codec/LowDelayVol.h"

#include <cstddef>

namespace {

class BitCursor {
public:
    BitCursor(const uint8_t* bytes, size_t bitCount) : bytes_(bytes), bitCount_(bitCount) {}

    bool Read(int bits, uint32_t& value) {
        if (position_ + static_cast<size_t>(bits) > bitCount_) {
            return false;
        }
        value = 0;
        for (int i = 0; i < bits; ++i) {
            value = (value << 1) | BitAt(position_++);
        }
        return true;
    }
    uint32_t BitAt(size_t index) const {
        return (static_cast<uint32_t>(bytes_[index / 8]) >> (7 - index % 8)) & 1U;
    }
    size_t position() const { return position_; }

private:
    const uint8_t* bytes_;
    size_t bitCount_;
    size_t position_ = 0;
};

class BitWriter {
public:
    void Write(int bits, uint32_t value) {
        for (int i = bits - 1; i >= 0; --i) {
            if (count_ % 8 == 0) {
                bytes_.push_back(0);
            }
            bytes_.back() =
                static_cast<uint8_t>(bytes_.back() | (((value >> i) & 1U) << (7 - count_ % 8)));
            ++count_;
        }
    }
    // next_start_code(): a zero bit, then ones up to the byte boundary.
    void Stuff() {
        Write(1, 0);
        while (count_ % 8 != 0) {
            Write(1, 1);
        }
    }
    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
    size_t count_ = 0;
};

// The bits before the header's closing stuffing: trailing zero bytes, then the ones and
// the zero bit that end it.
std::optional<size_t> PayloadBits(const uint8_t* bytes, size_t length) {
    while (length > 0 && bytes[length - 1] == 0) {
        --length;
    }
    if (length == 0) {
        return std::nullopt;
    }
    size_t bits = length * 8;
    const BitCursor cursor(bytes, bits);
    while (bits > 0 && cursor.BitAt(bits - 1) == 1) {
        --bits;
    }
    if (bits == 0) {
        return std::nullopt;
    }
    return bits - 1;
}

}  // namespace

std::optional<std::vector<uint8_t>> MakeLowDelayVol(const uint8_t* vol, int32_t length) {
    if (vol == nullptr || length < 5 || vol[0] != 0 || vol[1] != 0 || vol[2] != 1 ||
        (vol[3] & 0xF0) != 0x20) {
        return std::nullopt;
    }
    const auto payload = PayloadBits(vol, static_cast<size_t>(length));
    if (!payload) {
        return std::nullopt;
    }
    BitCursor in(vol, *payload);
    BitWriter out;
    const auto copy = [&](int bits) {
        uint32_t value = 0;
        if (!in.Read(bits, value)) {
            return false;
        }
        out.Write(bits, value);
        return true;
    };
    uint32_t flag = 0;
    // Start code, random_accessible_vol, video_object_type_indication.
    if (!copy(32) || !copy(1) || !copy(8) || !in.Read(1, flag)) {
        return std::nullopt;
    }
    out.Write(1, flag);  // is_object_layer_identifier
    if (flag != 0 && !copy(4 + 3)) {
        return std::nullopt;
    }
    uint32_t aspect = 0;
    if (!in.Read(4, aspect)) {
        return std::nullopt;
    }
    out.Write(4, aspect);
    if (aspect == 0xF && !copy(8 + 8)) {  // extended pixel aspect ratio
        return std::nullopt;
    }
    uint32_t controlParameters = 0;
    if (!in.Read(1, controlParameters)) {
        return std::nullopt;
    }
    out.Write(1, 1);
    if (controlParameters != 0) {
        uint32_t chromaFormat = 0;
        uint32_t lowDelay = 0;
        if (!in.Read(2, chromaFormat) || !in.Read(1, lowDelay)) {
            return std::nullopt;
        }
        out.Write(2, chromaFormat);
        out.Write(1, 1);
        // vbv_parameters and all that follows are kept as they are.
    } else {
        out.Write(2, 1);  // chroma_format 4:2:0
        out.Write(1, 1);  // low_delay
        out.Write(1, 0);  // vbv_parameters
    }
    while (in.position() < *payload) {
        copy(1);
    }
    out.Stuff();
    return out.Take();
}
