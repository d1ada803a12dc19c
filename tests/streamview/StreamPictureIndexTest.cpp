/*
 * Checks the index of pictures built from an MPEG-4 stream: the user data that marks packed
 * B-VOPs, the display order, and the figures kept for each VOP. Two numberings meet here: a place
 * in decoding order indexes vops(), while a display position indexes displayOrder(), whose entries
 * are places in vops(). One test walks a coded sample stream, another feeds bytes with planted
 * start codes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "streamview/CodedStreams.h"
#include "streamview/StreamPictureIndex.h"

namespace {

TEST(StreamPictureIndex, PackedSignaturesAreToldFromOtherUserData) {
    // Each refused DivX text differs from an accepted one in a single part: the closing p, the
    // version or the build number.
    const struct {
        const char* text;
        bool packed;
    } cases[] = {
        {"DivX503b1393p", true},    {"DivX500Build413p", true}, {"DivX503b1393", false},
        {"DivX500Build413", false}, {"XviD0064", false},        {"DivXb1393p", false},
        {"DivX503p", false},        {"DivX503b1393q", false},   {"", false},
    };
    for (const auto& c : cases) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(c.text);
        EXPECT_EQ(MarksPackedBVops(bytes, std::strlen(c.text)), c.packed) << c.text;
    }
}

TEST(StreamPictureIndex, DisplayOrderPutsEachBVopBeforeTheReferenceDecodedBeforeIt) {
    const CodedStream& stream = CodedStreams().front();
    const StreamPictureIndex index =
        StreamPictureIndex::Build({stream.bytes.data(), stream.length});
    ASSERT_GT(index.pictureCount(), 0);
    for (int32_t position = 1; position < index.pictureCount(); ++position) {
        const int32_t vop = index.displayOrder()[static_cast<size_t>(position)];
        const int32_t before = index.displayOrder()[static_cast<size_t>(position - 1)];
        if (index.vops()[static_cast<size_t>(vop)].type == VopType::B) {
            EXPECT_GT(vop, before) << "a B-VOP follows in decoding order what is shown before it";
        }
        const std::optional<int32_t> reference = index.ForwardReference(vop);
        if (reference) {
            EXPECT_LT(*index.DisplayPosition(*reference), position);
        }
    }
    int64_t bytes = 0;
    for (const IndexedVop& vop : index.vops()) {
        EXPECT_TRUE(vop.headerRead);
        EXPECT_GT(vop.bytes, 4);
        // An N-VOP is not coded and carries no quantiser, so the range 1 to 31 holds for the other
        // types only.
        if (vop.type != VopType::N) {
            EXPECT_GE(vop.quant, 1);
            EXPECT_LE(vop.quant, 31);
        }
        bytes += vop.bytes;
    }
    EXPECT_LE(bytes, static_cast<int64_t>(stream.length));
}

TEST(StreamPictureIndex, BytesWithoutVopsGiveNoPictureAndAnyBytesAreSafe) {
    std::vector<uint8_t> bytes(4096);
    for (size_t k = 0; k < bytes.size(); ++k) {
        bytes[k] = static_cast<uint8_t>((k * 2654435761u) >> 13);
    }
    // Plants a start code every 97 bytes: a VOP (0xB6) where k divides by 3, as at 0 and 291, else
    // one from 0x20 to 0x2F.
    for (size_t k = 0; k + 4 < bytes.size(); k += 97) {
        bytes[k] = 0;
        bytes[k + 1] = 0;
        bytes[k + 2] = 1;
        bytes[k + 3] = static_cast<uint8_t>(k % 3 == 0 ? 0xB6 : 0x20 + k % 16);
    }
    const StreamPictureIndex noise = StreamPictureIndex::Build(bytes);
    for (int32_t vop : noise.displayOrder()) {
        EXPECT_LT(static_cast<size_t>(vop), noise.vops().size());
    }
    const StreamPictureIndex empty = StreamPictureIndex::Build({});
    EXPECT_EQ(empty.pictureCount(), 0);
    EXPECT_FALSE(empty.DecodingStart(0));
}

}  // namespace
