/*
 * Checks what CCodedMotionReader reports for MPEG-4 streams that are cut, bit-flipped, stripped of
 * their headers, data-partitioned or handed over in small chunks. Except for the partitioned case,
 * the tests share one encoded stream and read it undamaged first, which gives the byte range and
 * motion of its VOPs. Those ranges decide where a copy is damaged or cut, and the copy's reading
 * is compared with the undamaged one by index. That works because a damaged picture must still
 * take its place in the list, with a skip reason instead of motion.
 */
#include <gtest/gtest.h>
#include <xvid.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "StreamMotion.h"
#include "TestStreams.h"
#include "codec/motion/CCodedMotionReader.h"

namespace {

// The range is half-open: `end` is where the reader resumes, so bytes between one `end` and the
// next `offset` belong to no VOP.
struct LocatedVop {
    size_t offset;  // of its start code in the stream
    size_t end;
    VopRecord record;
};

// One reader serves the whole stream, because a VOP needs the layer header that an earlier call
// may have met. The reader counts from the pointer it is given, so `position` is added to get
// stream offsets: at position 100, a vopOffset of 20 and 300 bytes consumed give the range 120 to
// 400.
std::vector<LocatedVop> LocateVops(const std::vector<uint8_t>& stream) {
    std::vector<LocatedVop> vops;
    CCodedMotionReader reader;
    size_t position = 0;
    while (position < stream.size()) {
        const CodedMotionResult r = reader.Read(stream.data() + position, stream.size() - position);
        // No VOP in the remaining bytes ends the list, and consumed is not used in that case.
        if (!r.hasVop) {
            break;
        }
        // The record gets vectors of its own, so it does not depend on the reader's result after
        // the next Read.
        vops.push_back({position + r.vopOffset,
                        position + r.consumed,
                        {r.vopType,
                         r.mbWidth,
                         r.mbHeight,
                         {r.motion.begin(), r.motion.end()},
                         {r.packetStarts.begin(), r.packetStarts.end()},
                         r.skipReason}});
        position += r.consumed;
    }
    return vops;
}

// Encoded once, on the first call, and then shared by the tests, so a test must damage a copy.
const std::vector<uint8_t>& FourVectorStream() {
    static const std::vector<uint8_t> stream = [] {
        XvidOptions options;
        options.vopFlags = XVID_VOP_HALFPEL | XVID_VOP_INTER4V;
        options.motionFlags = XVID_ME_ADVANCEDDIAMOND16 | XVID_ME_HALFPELREFINE16 |
                              XVID_ME_ADVANCEDDIAMOND8 | XVID_ME_HALFPELREFINE8;
        return EncodeWithXvid(MakeMovingPictures(8), kTestWidth, kTestHeight, options);
    }();
    return stream;
}

// Copies the half-open range; the caller keeps begin <= end <= stream.size().
std::vector<uint8_t> Bytes(const std::vector<uint8_t>& stream, size_t begin, size_t end) {
    return {stream.data() + begin, stream.data() + end};
}

// Index of a P-VOP in the middle of the stream, with VOPs after it.
size_t MiddlePicture(const std::vector<LocatedVop>& vops) {
    // The bound leaves at least two VOPs after the chosen one: with 8 VOPs the candidates are 4
    // and 5. Adding to `i` instead of subtracting from the size keeps a very short list from
    // wrapping around.
    for (size_t i = vops.size() / 2; i + 2 < vops.size(); ++i) {
        if (vops[i].record.type == VopType::P) {
            return i;
        }
    }
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded and the caller goes on with index 0.
    ADD_FAILURE() << "no P-VOP in the middle of the stream";
    return 0;
}

// Compares the tails of two lists, each from its own first index, since damage can add entries
// ahead of the tail. Byte offsets are left out because they may shift. Neither first index may
// exceed the size of its list, or the unsigned subtraction wraps.
void ExpectSameVops(const std::vector<LocatedVop>& damaged, size_t firstDamaged,
                    const std::vector<LocatedVop>& original, size_t firstOriginal) {
    // The loop indexes both lists by the original's length, so unequal tails must stop here.
    ASSERT_EQ(damaged.size() - firstDamaged, original.size() - firstOriginal);
    for (size_t i = 0; i < original.size() - firstOriginal; ++i) {
        const VopRecord& a = damaged[firstDamaged + i].record;
        const VopRecord& b = original[firstOriginal + i].record;
        EXPECT_EQ(a.type, b.type) << "VOP " << firstOriginal + i;
        EXPECT_EQ(a.skipReason, b.skipReason) << "VOP " << firstOriginal + i;
        EXPECT_EQ(a.motion, b.motion) << "VOP " << firstOriginal + i;
    }
}

TEST(DamagedStream, ACutPictureHasAReasonAndTheNextPictureIsReadWhole) {
    const std::vector<uint8_t>& stream = FourVectorStream();
    const std::vector<LocatedVop> vops = LocateVops(stream);
    const size_t middle = MiddlePicture(vops);
    const LocatedVop& cut = vops[middle];
    // Keeps nearly nothing, half, and all but two bytes: of a 400-byte picture 5, 200 and 398.
    // Five bytes are the start code and one more, whose top two bits are the coding type, so the
    // type can still be expected to be P.
    for (const size_t keep : {size_t{5}, (cut.end - cut.offset) / 2, cut.end - cut.offset - 2}) {
        // The picture loses its tail; the stream goes on with the next start code.
        std::vector<uint8_t> damaged = Bytes(stream, 0, cut.offset + keep);
        const std::vector<uint8_t> rest = Bytes(stream, cut.end, stream.size());
        damaged.insert(damaged.end(), rest.begin(), rest.end());
        const std::vector<LocatedVop> read = LocateVops(damaged);
        ASSERT_GT(read.size(), middle);
        EXPECT_EQ(read[middle].record.type, VopType::P);
        EXPECT_TRUE(read[middle].record.motion.empty()) << "kept " << keep;
        EXPECT_FALSE(read[middle].record.skipReason.empty()) << "kept " << keep;
        // The cut picture still counts as one VOP, so the later ones keep their indices.
        ExpectSameVops(read, middle + 1, vops, middle + 1);
    }
}

TEST(DamagedStream, AStreamEndingInsideAPictureGivesAReason) {
    const std::vector<uint8_t>& stream = FourVectorStream();
    const std::vector<LocatedVop> vops = LocateVops(stream);
    const size_t middle = MiddlePicture(vops);
    // The cut falls halfway through the picture: a VOP from 1000 to 1400 ends at 1200.
    const std::vector<uint8_t> truncated =
        Bytes(stream, 0, (vops[middle].offset + vops[middle].end) / 2);
    const std::vector<LocatedVop> read = LocateVops(truncated);
    // The broken picture must be the last entry, neither dropped nor followed by another.
    ASSERT_EQ(read.size(), middle + 1);
    // Part of the reason's wording is checked, so rewording it in the reader can fail this test.
    EXPECT_NE(read.back().record.skipReason.find("ends"), std::string::npos)
        << read.back().record.skipReason;
    for (size_t i = 0; i + 1 < read.size(); ++i) {
        EXPECT_EQ(read[i].record.motion, vops[i].record.motion) << "VOP " << i;
    }
}

TEST(DamagedStream, FlippedBitsSpoilAtMostTheirOwnPicture) {
    const std::vector<uint8_t>& stream = FourVectorStream();
    const std::vector<LocatedVop> vops = LocateVops(stream);
    const size_t middle = MiddlePicture(vops);
    const LocatedVop& hit = vops[middle];
    int reasons = 0;
    // The start code and the two bytes after it stay intact, so the picture is still found where
    // it was. From there every 13th byte is hit, for example 1006, 1019 and 1032 for a VOP at
    // 1000, each with one low bit, one higher bit and all bits flipped.
    for (size_t at = hit.offset + 6; at < hit.end; at += 13) {
        for (const uint8_t mask : {uint8_t{0x01}, uint8_t{0x10}, uint8_t{0xFF}}) {
            std::vector<uint8_t> damaged = stream;
            damaged[at] ^= mask;
            const std::vector<LocatedVop> read = LocateVops(damaged);
            // A flip may fake a start code inside the picture, which then splits in two.
            ASSERT_GE(read.size(), vops.size());
            // Extra VOPs can only come from the hit picture, so the ones after it move by this
            // many places. With 8 VOPs, middle 4 and one false start code, read[6] is compared
            // with vops[5].
            const size_t shift = read.size() - vops.size();
            ExpectSameVops(read, middle + 1 + shift, vops, middle + 1);
            const VopRecord& spoilt = read[middle].record;
            reasons += spoilt.skipReason.empty() ? 0 : 1;
            // A flip can turn one valid code into another, and the picture then reads without a
            // reason but with other vectors. Only the number of macroblocks can be expected to
            // hold.
            if (spoilt.skipReason.empty() && spoilt.type == VopType::P) {
                EXPECT_EQ(spoilt.motion.size(), hit.record.motion.size());
            }
        }
    }
    // Most flips leave no valid code words behind.
    EXPECT_GT(reasons, 0);
}

TEST(DamagedStream, APictureBeforeAnyLayerHeaderHasAReason) {
    const std::vector<uint8_t>& stream = FourVectorStream();
    const std::vector<LocatedVop> vops = LocateVops(stream);
    // Starting at the second VOP leaves out all that precedes it, including the layer header in
    // front of the first.
    const size_t second = 1;
    ASSERT_EQ(vops[second].record.type, VopType::P);
    const std::vector<uint8_t> headless = Bytes(stream, vops[second].offset, stream.size());
    const std::vector<LocatedVop> read = LocateVops(headless);
    ASSERT_FALSE(read.empty());
    EXPECT_EQ(read[0].record.skipReason, "no video object layer header came before this VOP");
    // The picture size comes from the layer header, so without one the width stays zero.
    EXPECT_EQ(read[0].record.mbWidth, 0);
}

TEST(DamagedStream, PartitionedPicturesAreRefusedWithAReason) {
    if (!FfmpegAvailable()) {
        GTEST_SKIP() << "the ffmpeg command is not installed";
    }
    std::string error;
    const std::vector<uint8_t> stream = EncodeWithFfmpeg(
        MakeMovingPictures(6), kTestWidth, kTestHeight, "-data_partitioning 1 -ps 200", error);
    ASSERT_FALSE(stream.empty()) << error;
    const std::vector<VopRecord> pictures = PictureVops(ReadStreamMotion(stream));
    // The first of the six pictures has no earlier one to be predicted from, which leaves five
    // P-VOPs.
    ASSERT_EQ(pictures.size(), 5u);
    for (const VopRecord& p : pictures) {
        EXPECT_EQ(p.skipReason, "data partitioning is not supported");
        EXPECT_TRUE(p.motion.empty());
    }
}

TEST(DamagedStream, AnyChunkingNeverReadsOutsideItsChunk) {
    // Each chunk in a buffer of its own, cut at arbitrary places: whatever the cut, VOPs
    // that arrive whole read as in the whole stream.
    const std::vector<uint8_t>& stream = FourVectorStream();
    const std::vector<LocatedVop> vops = LocateVops(stream);
    for (const size_t chunkSize : {size_t{1}, size_t{3}, size_t{6000}}) {
        // A new reader for each chunk size, so no layer header is remembered from the round
        // before.
        CCodedMotionReader reader;
        size_t position = 0;
        size_t whole = 0;
        while (position < stream.size()) {
            const size_t size = std::min(chunkSize, stream.size() - position);
            // The copy is exactly as long as the chunk, so a read past its end leaves the
            // allocation, where a sanitizer can see it.
            const std::vector<uint8_t> chunk = Bytes(stream, position, position + size);
            const CodedMotionResult r = reader.Read(chunk.data(), chunk.size());
            // A picture cut off by the end of its chunk carries a reason and is passed over here.
            if (r.hasVop && r.skipReason.empty() && r.vopType == VopType::P) {
                const size_t begin = position + r.vopOffset;
                for (const LocatedVop& v : vops) {
                    // Both ends must match, so only pictures that arrived whole are compared.
                    if (v.offset == begin && v.end == position + r.consumed) {
                        EXPECT_TRUE(std::equal(r.motion.begin(), r.motion.end(),
                                               v.record.motion.begin(), v.record.motion.end()));
                        ++whole;
                    }
                }
            }
            // After a VOP the next chunk starts where that VOP ended, so chunk borders follow the
            // pictures. Without a VOP the chunk is used up whole, which also keeps the loop
            // moving.
            position += r.hasVop ? r.consumed : size;
        }
        // Chunks of one or three bytes cannot hold a four-byte start code, so only the large size
        // must yield whole pictures.
        if (chunkSize == 6000) {
            EXPECT_GT(whole, 0u);
        }
    }
}

}  // namespace
