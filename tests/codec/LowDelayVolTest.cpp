/*
 * Tests the rewriting of an MPEG-4 layer header so that it announces low delay. Headers are built
 * bit by bit, or cut out of a real encoder's stream, passed to MakeLowDelayVol and then compared
 * in two ways: single bits at known positions, and the fields that FindVolHeader reads from the
 * original and the copy. The second comparison shows that inserting or changing bits did not
 * disturb what follows them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "codec/CodecRoundTrip.h"
#include "codec/LowDelayVol.h"
#include "codec/SyntheticSequence.h"
#include "codec/VolHeader.h"
#include "codec/motion/StartCode.h"

namespace {

class Bits {
public:
    // Appends the lowest count bits of value, most significant first, and returns the object so
    // that fields can be chained in header order.
    Bits& Put(unsigned count, uint32_t value) {
        for (unsigned i = count; i-- > 0;) {
            if (count_ % 8 == 0) {
                bytes_.push_back(0);
            }
            // A new byte starts as zero, so OR is enough to set a bit. With count_ at 10, the next
            // bit goes into the second byte at shift 5.
            bytes_.back() =
                static_cast<uint8_t>(bytes_.back() | (((value >> i) & 1U) << (7 - count_ % 8)));
            ++count_;
        }
        return *this;
    }
    std::vector<uint8_t> Stuffed() {
        // Stuffing is a zero followed by ones up to the byte boundary. A header that is already
        // aligned therefore gains a whole byte, 0x7F.
        Put(1, 0);
        while (count_ % 8 != 0) {
            Put(1, 1);
        }
        return bytes_;
    }

private:
    std::vector<uint8_t> bytes_;
    size_t count_ = 0;
};

// A rectangular 176x144 layer header; with control parameters, low_delay 0 and VBV
// parameters of all ones.
std::vector<uint8_t> Layer(bool controlParameters) {
    Bits bits;
    // These fields take 32 + 1 + 8 + 1 + 4 = 46 bits, which puts the control parameter flag at bit
    // 46.
    bits.Put(32, 0x00000120).Put(1, 0).Put(8, 1).Put(1, 0).Put(4, 1);
    bits.Put(1, controlParameters ? 1 : 0);
    if (controlParameters) {
        bits.Put(2, 1).Put(1, 0).Put(1, 1);
        // The single ones between the fields are marker bits. They must stay in place, or every
        // later field is read from the wrong position.
        bits.Put(15, 0x7FFF).Put(1, 1).Put(15, 0x7FFF).Put(1, 1).Put(15, 0x7FFF).Put(1, 1);
        bits.Put(3, 7).Put(11, 0x7FF).Put(1, 1).Put(15, 0x7FFF).Put(1, 1);
    }
    bits.Put(2, 0).Put(1, 1).Put(16, 25).Put(1, 1).Put(1, 0);
    bits.Put(1, 1).Put(13, 176).Put(1, 1).Put(13, 144).Put(1, 1);
    bits.Put(1, 0).Put(1, 1).Put(1, 0).Put(1, 0).Put(1, 0).Put(1, 1).Put(1, 1).Put(1, 0).Put(1, 0);
    return bits.Stuffed();
}

// Bit 46 is vol_control_parameters in a header without object layer identifier and
// extended pixel aspect ratio; chroma_format and low_delay follow.
uint32_t BitAt(const std::vector<uint8_t>& bytes, size_t index) {
    return (static_cast<uint32_t>(bytes[index / 8]) >> (7 - index % 8)) & 1U;
}

void ExpectSameLayer(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    const auto first = FindVolHeader(a.data(), static_cast<int32_t>(a.size()));
    const auto second = FindVolHeader(b.data(), static_cast<int32_t>(b.size()));
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(first->width, second->width);
    EXPECT_EQ(first->height, second->height);
    EXPECT_EQ(first->timeIncrementResolution, second->timeIncrementResolution);
    EXPECT_EQ(first->interlaced, second->interlaced);
    EXPECT_EQ(first->quarterSample, second->quarterSample);
    EXPECT_EQ(first->mpegQuant, second->mpegQuant);
}

TEST(LowDelayVol, AHeaderWithoutControlParametersGainsThemWithLowDelay) {
    const std::vector<uint8_t> vol = Layer(false);
    const auto copy = MakeLowDelayVol(vol.data(), static_cast<int32_t>(vol.size()));
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(BitAt(*copy, 46), 1U);  // vol_control_parameters
    EXPECT_EQ(BitAt(*copy, 47), 0U);  // chroma_format 01
    EXPECT_EQ(BitAt(*copy, 48), 1U);
    EXPECT_EQ(BitAt(*copy, 49), 1U);  // low_delay
    EXPECT_EQ(BitAt(*copy, 50), 0U);  // vbv_parameters
    ExpectSameLayer(vol, *copy);
}

TEST(LowDelayVol, PresentControlParametersOnlyChangeTheLowDelayBit) {
    const std::vector<uint8_t> vol = Layer(true);
    // The flag is at bit 46 and chroma_format takes 47 and 48, so low_delay is bit 49. It has to
    // start as 0 for the change to be visible.
    ASSERT_EQ(BitAt(vol, 49), 0U);
    const auto copy = MakeLowDelayVol(vol.data(), static_cast<int32_t>(vol.size()));
    ASSERT_TRUE(copy.has_value());
    // low_delay is bit 1 of byte 6 counted from the most significant.
    ASSERT_EQ(copy->size(), vol.size());
    for (size_t i = 0; i < vol.size(); ++i) {
        EXPECT_EQ((*copy)[i], i == 6 ? (vol[i] | 0x40) : vol[i]) << "byte " << i;
    }
}

TEST(LowDelayVol, TheEncodersOwnHeaderKeepsItsLayer) {
    const EncodedStream stream =
        EncodeSequence(ParamsFor({176, 144}), MakeMovingSequence({176, 144}, 2));
    const std::vector<uint8_t>& bytes = stream.bytes;
    size_t start = FindStartCode(bytes.data(), bytes.size(), 0);
    // Layer headers have start codes 0x20 to 0x2F. Searching on from start + 3 steps past the
    // prefix just found, so the same code is not returned again.
    while (start + 4 < bytes.size() && (bytes[start + 3] & 0xF0) != 0x20) {
        start = FindStartCode(bytes.data(), bytes.size(), start + 3);
    }
    // The next start code ends the layer header, so the copy is made from that header alone.
    const size_t end = FindStartCode(bytes.data(), bytes.size(), start + 4);
    ASSERT_LT(end, bytes.size());
    const std::vector<uint8_t> vol(bytes.begin() + static_cast<ptrdiff_t>(start),
                                   bytes.begin() + static_cast<ptrdiff_t>(end));
    const auto copy = MakeLowDelayVol(vol.data(), static_cast<int32_t>(vol.size()));
    ASSERT_TRUE(copy.has_value());
    ExpectSameLayer(vol, *copy);
}

TEST(LowDelayVol, BytesThatAreNoLayerHeaderAreRefused) {
    const std::vector<uint8_t> vol = Layer(false);
    const std::vector<uint8_t> vop{0, 0, 1, 0xB6, 0x10, 0x20, 0x30};
    const std::vector<uint8_t> zeros(12, 0);
    // Six bytes end at bit 47, before the time resolution and the picture size.
    const std::vector<uint8_t> cut(vol.begin(), vol.begin() + 6);
    for (const auto* bytes : {&vop, &zeros, &cut}) {
        EXPECT_FALSE(MakeLowDelayVol(bytes->data(), static_cast<int32_t>(bytes->size())));
    }
    EXPECT_FALSE(MakeLowDelayVol(nullptr, 10));
    // Four bytes hold just the start code, with no header field after it.
    EXPECT_FALSE(MakeLowDelayVol(vol.data(), 4));
}

}  // namespace
