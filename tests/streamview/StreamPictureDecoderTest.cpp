/*
 * Tests fetching single pictures of a stream by display position. An index is built over the
 * unpadded bytes, and the decoder works from that index and the padded bytes. Stepping through all
 * pictures is compared with a batch decoding of the whole stream, and jumps are then compared with
 * stepping, along with how many VOPs each one may cost. The last test damages a stream in several
 * ways and requires either a picture or a reason for every position.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <span>

#include "codec/CodecRoundTrip.h"
#include "streamview/CodedStreams.h"
#include "streamview/StreamPictureDecoder.h"
#include "streamview/StreamPictureIndex.h"

namespace {

// This is a view, not a copy, so the stream has to outlive it and whatever still reads through it.
std::span<const uint8_t> Unpadded(const CodedStream& stream) {
    return {stream.bytes.data(), stream.length};
}

// Copies one picture out of the batch output, where the pictures lie end to end. The position has
// to be below decoded.count, as the range is not checked here.
std::vector<uint8_t> BatchPicture(const DecodedStream& decoded, int32_t position) {
    const auto bytes = static_cast<size_t>(kStreamSize.frameSize());
    const auto from =
        decoded.pictures.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(position) * bytes);
    return {from, from + static_cast<ptrdiff_t>(bytes)};
}

int32_t CountOf(const StreamPictureIndex& index, VopType type) {
    return static_cast<int32_t>(
        std::count_if(index.vops().begin(), index.vops().end(),
                      [type](const IndexedVop& v) { return v.type == type; }));
}

// The parameter is an index into CodedStreams() and not a stream, so each test case carries only a
// number and looks its stream up when it runs.
class StreamPictureDecoderTest : public testing::TestWithParam<size_t> {
protected:
    const CodedStream& stream() const { return CodedStreams()[GetParam()]; }
};

TEST_P(StreamPictureDecoderTest, PicturesInDisplayOrderAreThoseOfTheBatchDecoder) {
    const StreamPictureIndex index = StreamPictureIndex::Build(Unpadded(stream()));
    const DecodedStream batch = DecodeStream(std::vector<uint8_t>(
        stream().bytes.begin(), stream().bytes.begin() + static_cast<ptrdiff_t>(stream().length)));
    ASSERT_EQ(index.pictureCount(), batch.count);
    ASSERT_GT(CountOf(index, VopType::I), 2) << "the stream needs I-VOPs to start from";
    if (stream().name != "no_b_vops") {
        ASSERT_GT(CountOf(index, VopType::B), 0) << "the stream needs B-VOPs";
    }
    EXPECT_EQ(index.packed(), stream().name == "packed");
    StreamPictureDecoder decoder(stream().bytes, index, kStreamSize);
    for (int32_t position = 0; position < index.pictureCount(); ++position) {
        const StreamPicture picture = decoder.Picture(position);
        ASSERT_TRUE(picture.shown()) << position << ": " << picture.failure;
        EXPECT_EQ(*picture.planes, BatchPicture(batch, position)) << "picture " << position;
    }
    EXPECT_EQ(decoder.decodersStarted(), 1) << "stepping on keeps the decoder going";
    // Showing every picture in order may decode each VOP once at most.
    EXPECT_LE(decoder.vopsDecoded(), static_cast<int64_t>(index.vops().size()));
}

TEST_P(StreamPictureDecoderTest, JumpsGiveThePicturesThatSteppingGives) {
    const StreamPictureIndex index = StreamPictureIndex::Build(Unpadded(stream()));
    StreamPictureDecoder stepping(stream().bytes, index, kStreamSize);
    std::vector<std::vector<uint8_t>> stepped;
    for (int32_t position = 0; position < index.pictureCount(); ++position) {
        stepped.push_back(*stepping.Picture(position).planes);
    }
    const int32_t last = index.pictureCount() - 1;
    // Backwards over every picture, then jumps both ways across I-VOPs.
    std::vector<int32_t> visits;
    for (int32_t position = last; position >= 0; --position) {
        visits.push_back(position);
    }
    // The positions suit 30 pictures, 29 being the last; the clamp keeps them valid should a
    // stream have fewer. Neighbours such as 9, 10, 11 and 19, 20 lie around multiples of the key
    // interval of 10.
    for (int32_t position : {0, last, 1, 17, 9, 10, 11, 8, 21, 2, 29, 19, 20, 12}) {
        visits.push_back(std::min(position, last));
    }
    for (int32_t position : visits) {
        // A decoder that keeps no pictures, so that every visit decodes.
        StreamPictureDecoder jumping(stream().bytes, index, kStreamSize);
        const StreamPicture picture = jumping.Picture(position);
        ASSERT_TRUE(picture.shown()) << position << ": " << picture.failure;
        EXPECT_EQ(*picture.planes, stepped[static_cast<size_t>(position)])
            << "jump to " << position;
        const int32_t vop = index.displayOrder()[static_cast<size_t>(position)];
        // A reference comes out once the next reference has been decoded.
        int32_t next = vop + 1;
        // For a B-VOP the loop does not run and next stays at vop + 1. For a reference it moves on
        // to the next reference, or to the number of VOPs if there is none.
        while (index.IsReference(vop) && next < static_cast<int32_t>(index.vops().size()) &&
               !index.IsReference(next)) {
            ++next;
        }
        // Decoding from VOP 0 to show a P-VOP at 1, with B-VOPs at 2 and 3 and the next reference
        // at 4, may take 4 - 0 + 1 = 5 VOPs.
        EXPECT_LE(jumping.vopsDecoded(), next - *index.DecodingStart(vop) + 1)
            << "a jump decodes from the nearest I-VOP before " << position;
    }
    // One decoder makes all the visits, so whatever it keeps from earlier ones must not change a
    // later picture.
    StreamPictureDecoder roaming(stream().bytes, index, kStreamSize);
    for (int32_t position : visits) {
        EXPECT_EQ(*roaming.Picture(position).planes, stepped[static_cast<size_t>(position)])
            << "visit of " << position << " by one decoder";
    }
}

// The range needs the number of streams, so they are encoded while the tests are being registered,
// before the first one runs.
INSTANTIATE_TEST_SUITE_P(Streams, StreamPictureDecoderTest,
                         testing::Range(size_t{0}, CodedStreams().size()),
                         [](const testing::TestParamInfo<size_t>& param) {
                             // The name becomes part of the test name, so stream names must be
                             // unique and hold only letters, digits and underscores.
                             return CodedStreams()[param.param].name;
                         });

TEST(StreamPictureDecoderDamage, DamagedAndCutStreamsShowWhatCanBeShownAndTellWhy) {
    const CodedStream& source = CodedStreams().front();
    const StreamPictureIndex clean = StreamPictureIndex::Build(Unpadded(source));
    struct Damage {
        const char* name;
        // A plain function pointer, so the lambdas below cannot capture; all they need comes in as
        // arguments.
        void (*apply)(std::vector<uint8_t>&, const StreamPictureIndex&);
    };
    const Damage damages[] = {
        {"headers of VOPs overwritten",
         [](std::vector<uint8_t>& bytes, const StreamPictureIndex& index) {
             for (size_t k = 3; k < index.vops().size(); k += 4) {
                 // The first four bytes, the length of an MPEG-4 start code, stay as they are; the
                 // three after them are overwritten. This hits VOPs 3, 7, 11 and so on.
                 const auto at = static_cast<size_t>(index.vops()[k].offset) + 4;
                 std::fill_n(bytes.begin() + static_cast<ptrdiff_t>(at), 3, uint8_t{0xFF});
             }
         }},
        {"VOP data scrambled",
         [](std::vector<uint8_t>& bytes, const StreamPictureIndex& index) {
             for (size_t k = 1; k < index.vops().size(); k += 3) {
                 const IndexedVop& vop = index.vops()[k];
                 // Starts 8 bytes in and flips bits in every third byte, so a VOP of 8 bytes or
                 // fewer is left unchanged.
                 for (int64_t i = 8; i < vop.bytes; i += 3) {
                     bytes[static_cast<size_t>(vop.offset + i)] ^= 0x5A;
                 }
             }
         }},
        {"cut in the middle of a VOP",
         [](std::vector<uint8_t>& bytes, const StreamPictureIndex& index) {
             const IndexedVop& vop = index.vops()[index.vops().size() / 2];
             // Everything behind the cut goes as well: a VOP of 20 bytes at offset 1000 leaves a
             // stream of 1010 bytes.
             bytes.resize(static_cast<size_t>(vop.offset + vop.bytes / 2));
         }},
        {"layer header lost",
         [](std::vector<uint8_t>& bytes, const StreamPictureIndex& index) {
             const IndexedLayer& layer = index.layers().front();
             std::fill(bytes.begin() + layer.headersOffset, bytes.begin() + layer.headersEnd,
                       uint8_t{0x33});
         }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        std::vector<uint8_t> bytes(source.bytes.begin(),
                                   source.bytes.begin() + static_cast<ptrdiff_t>(source.length));
        // The offsets come from the index of the undamaged stream, which fits because bytes is a
        // fresh copy for each kind of damage.
        damage.apply(bytes, clean);
        // Taken after the damage, since the cut shortens the stream, and before the padding, which
        // the index must not see.
        const size_t length = bytes.size();
        bytes.resize(length + 16);
        const StreamPictureIndex index = StreamPictureIndex::Build({bytes.data(), length});
        StreamPictureDecoder decoder(bytes, index, kStreamSize);
        int32_t shown = 0;
        for (int32_t position = 0; position < index.pictureCount(); ++position) {
            const StreamPicture picture = decoder.Picture(position);
            if (picture.shown()) {
                ++shown;
                EXPECT_EQ(picture.planes->size(), static_cast<size_t>(kStreamSize.frameSize()));
            } else {
                EXPECT_FALSE(picture.failure.empty()) << "picture " << position;
            }
        }
        // Goes back in steps of 7 after the forward pass, for 30 pictures 29, 22, 15, 8 and 1, so
        // that jumps over damaged parts are tried too.
        for (int32_t position = index.pictureCount() - 1; position >= 0; position -= 7) {
            const StreamPicture picture = decoder.Picture(position);
            EXPECT_TRUE(picture.shown() || !picture.failure.empty());
        }
        // The layer header applies to the whole stream, so without it no picture is required to be
        // shown.
        if (std::string(damage.name) != "layer header lost") {
            EXPECT_GT(shown, 0) << "the undamaged pictures are still shown";
        }
    }
}

}  // namespace
