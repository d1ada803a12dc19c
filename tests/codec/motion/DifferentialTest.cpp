#include <gtest/gtest.h>
#include <xvid.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

#include "ReferenceMotion.h"
#include "StreamMotion.h"
#include "TestStreams.h"

namespace {

constexpr int kPictures = 14;

const std::vector<uint8_t>& Pictures() {
    static const std::vector<uint8_t> pictures = MakeMovingPictures(kPictures);
    return pictures;
}

std::string Where(size_t picture, int32_t column, int32_t row) {
    std::ostringstream text;
    text << "P picture " << picture << ", macroblock row " << row << " column " << column;
    return text.str();
}

struct Tally {
    int intra = 0;
    int notCoded = 0;
    int oneVector = 0;
    int fourVectors = 0;
    int fieldVectors = 0;
    int nonZero = 0;
    int packetEnds = 0;
};

// Compares every macroblock of every P-VOP with what libavcodec exports for it: intra
// macroblocks export no vector, the others one 16x16 vector (zero when not coded), four
// 8x8 vectors, or for field prediction two 16x8 vectors whose vertical part is doubled.
void ExpectSameMotion(const std::vector<uint8_t>& stream, Tally& tally) {
    std::string error;
    const std::vector<ReferencePicture> reference = DecodeReferenceMotion(stream, error);
    EXPECT_TRUE(error.empty()) << error;
    const std::vector<VopRecord> ours = PictureVops(ReadStreamMotion(stream));
    EXPECT_EQ(ours.size(), reference.size());
    EXPECT_GT(ours.size(), 0u);
    for (size_t p = 0; p < std::min(ours.size(), reference.size()); ++p) {
        const VopRecord& vop = ours[p];
        EXPECT_TRUE(vop.skipReason.empty()) << "P picture " << p << ": " << vop.skipReason;
        if (!reference[p].exported && p + 1 == reference.size()) {
            // libavcodec hands out its last reference picture at the final flush without
            // the vectors it exports for every other picture.
            continue;
        }
        EXPECT_TRUE(reference[p].exported) << "P picture " << p;
        ASSERT_EQ(vop.motion.size(), static_cast<size_t>(vop.mbWidth * vop.mbHeight));
        std::map<int32_t, std::vector<ReferenceVector>> byMacroblock;
        for (const ReferenceVector& v : reference[p].vectors) {
            byMacroblock[v.mbRow * vop.mbWidth + v.mbColumn].push_back(v);
        }
        for (int32_t index = 0; index < vop.mbWidth * vop.mbHeight; ++index) {
            const MacroblockMotion& mb = vop.motion[static_cast<size_t>(index)];
            const std::vector<ReferenceVector>& exported = byMacroblock[index];
            const std::string where = Where(p, index % vop.mbWidth, index / vop.mbWidth);
            if (IsIntraMode(mb.mode)) {
                ++tally.intra;
                EXPECT_TRUE(exported.empty()) << where << ": intra here, inter there";
                continue;
            }
            tally.nonZero += mb.blockMv[0] == MotionVector{} ? 0 : 1;
            if (mb.mode == kModeInter4V) {
                ++tally.fourVectors;
                ASSERT_EQ(exported.size(), 4u) << where;
                const bool endsPacket = std::find(vop.packetStarts.begin(), vop.packetStarts.end(),
                                                  index + 1) != vop.packetStarts.end();
                for (const ReferenceVector& v : exported) {
                    ASSERT_EQ(v.width, 8) << where;
                    if (endsPacket && v.block == 3) {
                        // libavcodec exports zero for the last block of a macroblock that
                        // ends a video packet, whatever was coded there. The bits that
                        // follow it reach the resync marker exactly, so the reading of
                        // this block is checked by the position of the next packet.
                        ++tally.packetEnds;
                        continue;
                    }
                    const MotionVector expected{v.x, v.y};
                    EXPECT_EQ(mb.blockMv[static_cast<size_t>(v.block)], expected)
                        << where << " block " << v.block;
                }
                continue;
            }
            ASSERT_FALSE(exported.empty()) << where << ": coded motion here, intra there";
            for (size_t block = 1; block < 4; ++block) {
                EXPECT_EQ(mb.blockMv[block], mb.blockMv[0]) << where;
            }
            if (mb.mode == kModeNotCoded) {
                ++tally.notCoded;
                EXPECT_EQ(mb.blockMv[0], MotionVector{}) << where;
                EXPECT_EQ(mb.chromaMv, MotionVector{}) << where;
            }
            if (exported.size() == 2) {
                ++tally.fieldVectors;
                for (const ReferenceVector& v : exported) {
                    ASSERT_EQ(v.height, 8) << where;
                    EXPECT_EQ(mb.blockMv[0], (MotionVector{v.x, v.y / 2})) << where;
                    EXPECT_EQ(v.y % 2, 0) << where;
                }
                continue;
            }
            ASSERT_EQ(exported.size(), 1u) << where;
            ASSERT_EQ(exported[0].width, 16) << where;
            tally.oneVector += mb.mode == kModeNotCoded ? 0 : 1;
            EXPECT_EQ(mb.blockMv[0], (MotionVector{exported[0].x, exported[0].y})) << where;
        }
    }
}

// What a stream must contain for its comparison to cover the feature it was made for.
struct Coverage {
    bool fourVectors = false;
    bool fieldVectors = false;
    bool videoPackets = false;
    // xvidcore codes no macroblock as skipped in P-VOPs that B-VOPs may refer to.
    bool notCoded = true;
};

void ExpectCoverage(const Tally& tally, Coverage coverage) {
    // The pictures move and have a still strip, so a working reader sees real vectors and
    // skipped macroblocks, and the comparison is not empty.
    EXPECT_GT(tally.nonZero, 50);
    if (coverage.notCoded) {
        EXPECT_GT(tally.notCoded, 0);
    }
    if (coverage.fourVectors) {
        EXPECT_GT(tally.fourVectors, 0);
    }
    if (coverage.fieldVectors) {
        EXPECT_GT(tally.fieldVectors, 0);
    }
    if (coverage.videoPackets) {
        EXPECT_GT(tally.packetEnds, 0);
    }
}

struct XvidCase {
    const char* name;
    XvidOptions options;
    Coverage coverage;
};

class XvidDifferential : public ::testing::TestWithParam<XvidCase> {};

constexpr int kSearch16 = XVID_ME_ADVANCEDDIAMOND16 | XVID_ME_HALFPELREFINE16;
constexpr int kSearch8 = kSearch16 | XVID_ME_ADVANCEDDIAMOND8 | XVID_ME_HALFPELREFINE8;
constexpr int kQuarterSearch = kSearch8 | XVID_ME_QUARTERPELREFINE16 | XVID_ME_QUARTERPELREFINE8;

TEST_P(XvidDifferential, MotionEqualsIndependentDecoder) {
    const std::vector<uint8_t> stream =
        EncodeWithXvid(Pictures(), kTestWidth, kTestHeight, GetParam().options);
    ASSERT_FALSE(stream.empty());
    Tally tally;
    ExpectSameMotion(stream, tally);
    ExpectCoverage(tally, GetParam().coverage);
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, XvidDifferential,
    ::testing::Values(
        XvidCase{"OneVector", {0, XVID_VOP_HALFPEL, kSearch16, 0, 4}, {}},
        XvidCase{"FourVectors", {0, XVID_VOP_HALFPEL | XVID_VOP_INTER4V, kSearch8, 0, 4}, {true}},
        XvidCase{"QuarterSample",
                 {XVID_VOL_QUARTERPEL, XVID_VOP_HALFPEL | XVID_VOP_INTER4V, kQuarterSearch, 0, 4},
                 {true}},
        XvidCase{"BPictures",
                 {0, XVID_VOP_HALFPEL | XVID_VOP_INTER4V, kSearch8, 2, 4},
                 {true, false, false, false}},
        XvidCase{"Interlaced",
                 {XVID_VOL_INTERLACING, XVID_VOP_HALFPEL | XVID_VOP_INTER4V, kSearch8, 0, 4},
                 {true}},
        XvidCase{"MpegQuantCoarse",
                 {XVID_VOL_MPEGQUANT, XVID_VOP_HALFPEL | XVID_VOP_INTER4V, kSearch8, 0, 12},
                 {true}},
        XvidCase{
            "CustomMatrices",
            {XVID_VOL_MPEGQUANT, XVID_VOP_HALFPEL | XVID_VOP_INTER4V, kSearch8, 0, 6, 0, 0, true},
            {true}},
        XvidCase{"PackedClosedGop",
                 {0, XVID_VOP_HALFPEL | XVID_VOP_INTER4V, kSearch8, 2, 4, 0,
                  XVID_GLOBAL_PACKED | XVID_GLOBAL_CLOSED_GOP, false},
                 {true, false, false, false}},
        // Power-of-two time bases: a time increment takes as many bits as the resolution
        // less one needs, one fewer than the resolution itself.
        XvidCase{"TimeBase16",
                 {0, XVID_VOP_HALFPEL | XVID_VOP_INTER4V, kSearch8, 0, 4, 0, 0, false, 16},
                 {true}},
        XvidCase{"TimeBase1024",
                 {0, XVID_VOP_HALFPEL | XVID_VOP_INTER4V, kSearch8, 2, 4, 0, 0, false, 1024},
                 {true, false, false, false}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

struct FfmpegCase {
    const char* name;
    const char* options;
    Coverage coverage;
};

// Interlaced streams are compared without four-vector macroblocks: next to a
// field-predicted macroblock xvidcore, whose decoding the reader follows, predicts them
// from the stored field vectors where libavcodec takes their average. The batch command's
// test pins the library's rule on a hand-written stream.
class FfmpegDifferential : public ::testing::TestWithParam<FfmpegCase> {};

TEST_P(FfmpegDifferential, MotionEqualsIndependentDecoder) {
    if (!FfmpegAvailable()) {
        GTEST_SKIP() << "the ffmpeg command is not installed";
    }
    std::string error;
    const std::vector<uint8_t> stream =
        EncodeWithFfmpeg(Pictures(), kTestWidth, kTestHeight, GetParam().options, error);
    ASSERT_FALSE(stream.empty()) << error;
    Tally tally;
    ExpectSameMotion(stream, tally);
    ExpectCoverage(tally, GetParam().coverage);
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, FfmpegDifferential,
    ::testing::Values(FfmpegCase{"FourVectors", "-flags +mv4", {true}},
                      FfmpegCase{"QuarterSample", "-flags +mv4+qpel", {true}},
                      FfmpegCase{"BPictures", "-flags +mv4 -bf 2", {true}},
                      FfmpegCase{"Interlaced", "-flags +ildct+ilme", {false, true}},
                      FfmpegCase{"VideoPackets", "-flags +mv4 -ps 120", {true, false, true}},
                      FfmpegCase{"VideoPacketsQuarterSampleB",
                                 "-flags +mv4+qpel -ps 200 -bf 1",
                                 {true, false, true}},
                      FfmpegCase{"WideSearch", "-flags +mv4 -me_range 60 -g 5 -q:v 20", {true}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
