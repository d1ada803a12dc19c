/*
 * Rewrites an encoded stream so that its video packets carry header extensions, and checks that
 * motion and packet starts read the same as before. Since the added fields need not fill whole
 * bytes, a P-VOP with packets is taken apart into single bits, each packet's stuffing is dropped,
 * the extension is inserted and the packet is stuffed again. Other stretches of the stream are
 * copied byte for byte.
 */
#include <gtest/gtest.h>

#include "StreamMotion.h"
#include "TestStreams.h"
#include "codec/motion/CCodedMotionReader.h"

namespace {

using Bits = std::vector<bool>;

// Highest bit first, the order in which the stream is read: 0xB6 becomes 1 0 1 1 0 1 1 0.
Bits ToBits(const uint8_t* data, size_t length) {
    Bits bits;
    for (size_t i = 0; i < length; ++i) {
        for (int b = 7; b >= 0; --b) {
            bits.push_back(((data[i] >> b) & 1) != 0);
        }
    }
    return bits;
}

// Writes the low `count` bits of the value, highest first, so value 1 with count 3 gives 001. The
// count must not exceed 32.
void Append(Bits& bits, uint32_t value, int count) {
    for (int b = count - 1; b >= 0; --b) {
        bits.push_back(((value >> b) & 1u) != 0);
    }
}

// Moves `at` past the bits it takes; the caller makes sure that `count` bits are left.
uint32_t Take(const Bits& bits, size_t& at, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = value << 1 | (bits[at++] ? 1u : 0u);
    }
    return value;
}

// Drops the stuffing (a zero and then ones) that ends `bits` at a byte boundary.
void DropStuffing(Bits& bits) {
    // For example 10110111 loses its three ones and then the zero, leaving 1011.
    while (!bits.empty() && bits.back()) {
        bits.pop_back();
    }
    ASSERT_FALSE(bits.empty());
    bits.pop_back();
}

// Adds at least one bit: five bits are filled up with 011, and an aligned end gets a whole byte
// 01111111.
void Stuff(Bits& bits) {
    bits.push_back(false);
    while (bits.size() % 8 != 0) {
        bits.push_back(true);
    }
}

// Expects a multiple of eight bits, as Stuff leaves them, because the byte count is rounded down.
std::vector<uint8_t> ToBytes(const Bits& bits) {
    std::vector<uint8_t> bytes(bits.size() / 8);
    for (size_t i = 0; i < bits.size(); ++i) {
        bytes[i / 8] = static_cast<uint8_t>(bytes[i / 8] | (bits[i] ? 0x80 >> (i % 8) : 0));
    }
    return bytes;
}

struct Rewrite {
    std::vector<uint8_t> stream;
    int packets = 0;
};

// Gives every video packet header of the P-VOPs a header extension that repeats the VOP
// header's fields; the macroblock data stay as they were. A resync marker is the only
// place where 16 zero bits start at a byte boundary inside a VOP.
Rewrite AddHeaderExtensions(const std::vector<uint8_t>& stream) {
    Rewrite rewrite;
    CCodedMotionReader reader;
    size_t position = 0;
    while (position < stream.size()) {
        const CodedMotionResult r = reader.Read(stream.data() + position, stream.size() - position);
        const size_t begin = position + r.vopOffset;
        const size_t end = position + r.consumed;
        if (!r.hasVop || r.vopType != VopType::P || r.packetStarts.empty()) {
            rewrite.stream.insert(rewrite.stream.end(), stream.data() + position,
                                  stream.data() + end);
            position = end;
            continue;
        }
        // The start code is copied as it is; the bits after it are rebuilt.
        rewrite.stream.insert(rewrite.stream.end(), stream.data() + position,
                              stream.data() + begin + 4);
        std::vector<size_t> markers;
        // Starts after the start code and two header bytes. The third byte of a marker is not
        // zero, because the one that ends its run of zeros comes within the next eight bits.
        for (size_t i = begin + 6; i + 2 < end; ++i) {
            if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] != 0) {
                markers.push_back(i);
                i += 2;
            }
        }
        // The reader's own packet count confirms that the byte search found the markers and
        // nothing else.
        EXPECT_EQ(markers.size(), r.packetStarts.size());
        // The end serves as a last border: markers at 200 and 350 with the end at 500 give packets
        // 200 to 350 and 350 to 500.
        markers.push_back(end);
        // The first packet has no marker; its bits run from the VOP header to the first marker.
        Bits out = ToBits(stream.data() + begin + 4, markers[0] - begin - 4);
        DropStuffing(out);
        const unsigned numberBits = MacroblockNumberBits(r.mbWidth * r.mbHeight);
        for (size_t m = 0; m + 1 < markers.size(); ++m) {
            const Bits packet = ToBits(stream.data() + markers[m], markers[m + 1] - markers[m]);
            size_t at = 16;
            // A marker is 15 + fcode zeros and a one, so each zero beyond the sixteenth raises
            // fcode by one: two more zeros mean 3.
            int fcode = 1;
            while (!packet[at]) {
                ++at;
                ++fcode;
            }
            ++at;
            const uint32_t number = Take(packet, at, static_cast<int>(numberBits));
            const uint32_t quant = Take(packet, at, 5);
            // The extension flag must be clear, or the bits after it would be header fields and
            // not macroblock data.
            EXPECT_FALSE(packet[at]) << "the encoder wrote a header extension already";
            ++at;
            // Ends the data before the marker, which has to start at a byte boundary.
            Stuff(out);
            Append(out, 1, 16 + fcode);
            Append(out, number, static_cast<int>(numberBits));
            Append(out, quant, 5);
            Append(out, 1, 1);  // header_extension_code
            Append(out, 0, 1);  // modulo_time_base
            Append(out, 1, 1);
            // The field must have the layer's width, or the reader would take the fields after it
            // from shifted bits. With five bits here, the fields after the flag add 16 bits; with
            // six they add 17, and the data change their alignment.
            Append(out, 0, reader.Layer().timeIncrementBits);
            Append(out, 1, 1);
            Append(out, 1, 2);  // P
            Append(out, 0, 3);  // intra_dc_vlc_thr as in the VOP header
            Append(out, static_cast<uint32_t>(fcode), 3);
            Bits data(packet.begin() + static_cast<std::ptrdiff_t>(at), packet.end());
            // The old stuffing fits the old alignment only; the next Stuff writes a new one.
            DropStuffing(data);
            out.insert(out.end(), data.begin(), data.end());
            ++rewrite.packets;
        }
        Stuff(out);
        const std::vector<uint8_t> bytes = ToBytes(out);
        rewrite.stream.insert(rewrite.stream.end(), bytes.begin(), bytes.end());
        position = end;
    }
    return rewrite;
}

TEST(HeaderExtension, PacketsWithHeaderExtensionsReadAsWithout) {
    if (!FfmpegAvailable()) {
        GTEST_SKIP() << "the ffmpeg command is not installed";
    }
    std::string error;
    const std::vector<uint8_t> stream = EncodeWithFfmpeg(MakeMovingPictures(6), kTestWidth,
                                                         kTestHeight, "-flags +mv4 -ps 150", error);
    ASSERT_FALSE(stream.empty()) << error;
    const Rewrite rewrite = AddHeaderExtensions(stream);
    // Guards against a comparison in which hardly any packet was rewritten.
    ASSERT_GT(rewrite.packets, 10);
    const std::vector<VopRecord> original = PictureVops(ReadStreamMotion(stream));
    const std::vector<VopRecord> extended = PictureVops(ReadStreamMotion(rewrite.stream));
    ASSERT_EQ(extended.size(), original.size());
    for (size_t p = 0; p < original.size(); ++p) {
        EXPECT_TRUE(original[p].skipReason.empty()) << original[p].skipReason;
        EXPECT_TRUE(extended[p].skipReason.empty()) << extended[p].skipReason;
        EXPECT_EQ(extended[p].packetStarts, original[p].packetStarts) << "P-VOP " << p;
        EXPECT_EQ(extended[p].motion, original[p].motion) << "P-VOP " << p;
    }
}

}  // namespace
