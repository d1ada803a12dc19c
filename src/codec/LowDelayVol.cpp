#include "codec/LowDelayVol.h"

#include <algorithm>
#include <cstddef>

#include "codec/motion/MotionBitReader.h"
#include "codec/motion/StreamHeaders.h"

namespace {

constexpr unsigned kExtendedParCode = 15;

class BitWriter {
public:
    void Write(unsigned bits, uint32_t value) {
        for (unsigned i = bits; i-- > 0;) {
            if (count_ % 8 == 0) {
                bytes_.push_back(0);
            }
            const auto bit = static_cast<uint8_t>(((value >> i) & 1U) << (7 - count_ % 8));
            bytes_.back() = static_cast<uint8_t>(bytes_.back() | bit);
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
    size_t bits = length * 8;
    const auto bitAt = [bytes](size_t index) { return (bytes[index / 8] >> (7 - index % 8)) & 1; };
    while (bits > 0 && bitAt(bits - 1) == 1) {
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
        vol[3] < kVideoObjectLayerFirst || vol[3] > kVideoObjectLayerLast) {
        return std::nullopt;
    }
    // A header cut short would go to the library as another, broken one.
    MotionBitReader whole(vol + 4, static_cast<size_t>(length) - 4);
    VideoObjectLayer layer;
    if (!ReadVideoObjectLayer(whole, 1, layer)) {
        return std::nullopt;
    }
    const auto payload = PayloadBits(vol, static_cast<size_t>(length));
    if (!payload) {
        return std::nullopt;
    }
    MotionBitReader in(vol, static_cast<size_t>(length));
    BitWriter out;
    bool complete = true;
    // Reads bits of the header, never its stuffing; a header that ends too early is no
    // header to rewrite.
    const auto read = [&](unsigned bits) -> uint32_t {
        if (in.BitPosition() + bits > *payload) {
            complete = false;
            return 0;
        }
        return in.Read(bits);
    };
    const auto copy = [&](unsigned bits) {
        const uint32_t value = read(bits);
        out.Write(bits, value);
        return value;
    };
    copy(32);            // start code
    copy(1);             // random_accessible_vol
    copy(8);             // video_object_type_indication
    if (copy(1) != 0) {  // is_object_layer_identifier
        copy(4 + 3);
    }
    if (copy(4) == kExtendedParCode) {
        copy(8 + 8);
    }
    out.Write(1, 1);  // vol_control_parameters
    if (read(1) != 0) {
        copy(2);          // chroma_format
        read(1);          // low_delay as it was
        out.Write(1, 1);  // low_delay; vbv_parameters and all after stay as they are
    } else {
        out.Write(2, 1);  // chroma_format 4:2:0
        out.Write(1, 1);  // low_delay
        out.Write(1, 0);  // vbv_parameters
    }
    if (!complete) {
        return std::nullopt;
    }
    while (in.BitPosition() < *payload) {
        const auto bits = static_cast<unsigned>(std::min<size_t>(*payload - in.BitPosition(), 16));
        copy(bits);
    }
    out.Stuff();
    return out.Take();
}
