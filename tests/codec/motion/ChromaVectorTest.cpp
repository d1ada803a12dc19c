/*
 * Checks how a chroma motion vector is derived from one or four luma vectors, first against tables
 * worked by hand and then against a real stream. The last test encodes one quarter-sample stream,
 * gives it two different build numbers with WithEncoderBuild and reads both back through
 * ReadStreamMotion. For each macroblock that is not intra it repeats the derivation, clamping the
 * luma vectors with ClampToPictureReach before rounding, and compares the result with the recorded
 * chroma vector.
 */
#include <gtest/gtest.h>
#include <xvid.h>

#include <algorithm>
#include <cstring>

#include "StreamMotion.h"
#include "TestStreams.h"
#include "codec/motion/ChromaVector.h"

namespace {

constexpr ChromaRounding kHalfSample{false, false};
constexpr ChromaRounding kQuarterSample{true, false};
constexpr ChromaRounding kLegacyQuarterSample{true, true};

// luma counts half or quarter samples, as rounding says; chroma is the expected result in half
// samples.
struct OneVectorCase {
    int32_t luma;
    ChromaRounding rounding;
    int32_t chroma;
};

// Worked by hand from the rounding rule: halve to half-sample units first for
// quarter-sample streams, then v / 2 with 1/4 and 3/4 of a sample rounded to 1/2.
TEST(ChromaVector, OneVectorRoundingCases) {
    // Half-sample 5 is 2.5 luma or 1.25 chroma samples, which rounds to 1.5 and is written 3.
    // Quarter-sample 9 is halved to 4 and gives 2, while the legacy rule expects 3, the same as
    // for half-sample 5.
    const OneVectorCase cases[] = {
        {0, kHalfSample, 0},
        {1, kHalfSample, 1},
        {2, kHalfSample, 1},
        {3, kHalfSample, 1},
        {4, kHalfSample, 2},
        {5, kHalfSample, 3},
        {-1, kHalfSample, -1},
        {-2, kHalfSample, -1},
        {-3, kHalfSample, -1},
        {-5, kHalfSample, -3},
        {3, kQuarterSample, 1},
        {6, kQuarterSample, 1},
        {9, kQuarterSample, 2},
        {-9, kQuarterSample, -2},
        {-3, kQuarterSample, -1},
        {9, kLegacyQuarterSample, 3},
        {-9, kLegacyQuarterSample, -3},
        {3, kLegacyQuarterSample, 1},
        {6, kLegacyQuarterSample, 1},
        {-7, kLegacyQuarterSample, -1},
    };
    for (const OneVectorCase& c : cases) {
        const MotionVector chroma = ChromaVectorFromOne({c.luma, -c.luma}, c.rounding);
        // The table lists only x results. Swapping the signs puts -luma into x, which gives the
        // value that y must have above, so both components are held to one rule.
        const MotionVector mirrored = ChromaVectorFromOne({-c.luma, c.luma}, c.rounding);
        EXPECT_EQ(chroma.x, c.chroma)
            << "luma " << c.luma << " quarter " << c.rounding.quarterSample << " legacy "
            << c.rounding.legacyQuarterSample;
        EXPECT_EQ(chroma.y, mirrored.x) << "luma " << c.luma;
    }
}

struct FourVectorCase {
    std::array<int32_t, 4> luma;
    ChromaRounding rounding;
    int32_t chroma;
};

// The sum of the four vectors over 8, its sixteenths rounded to the nearest half sample
// (3/16 to 13/16 give 1/2).
TEST(ChromaVector, FourVectorRoundingCases) {
    // {2, 1, 0, 0} sums to 3, and 3/16 rounds up to a half sample, written 1; {1, 0, 0, 0} is 1/16
    // and rounds to 0. {4, 4, 4, 3} gives 15/16, which rounds to a whole sample, written 2.
    const FourVectorCase cases[] = {
        {{1, 1, 1, 1}, kHalfSample, 1},
        {{1, 0, 0, 0}, kHalfSample, 0},
        {{2, 1, 0, 0}, kHalfSample, 1},
        {{4, 4, 4, 4}, kHalfSample, 2},
        {{4, 4, 4, 3}, kHalfSample, 2},
        {{3, 3, 3, 3}, kHalfSample, 1},
        {{-1, -1, -1, -1}, kHalfSample, -1},
        {{-1, 0, 0, 0}, kHalfSample, 0},
        {{-2, -1, 0, 0}, kHalfSample, -1},
        {{9, 9, 9, 9}, kQuarterSample, 2},
        {{-9, -9, -9, -9}, kQuarterSample, -2},
        {{5, 5, 5, 5}, kQuarterSample, 1},
        {{9, 9, 9, 9}, kLegacyQuarterSample, 3},
        {{-9, -9, -9, -9}, kLegacyQuarterSample, -3},
        {{-5, -5, -5, -5}, kLegacyQuarterSample, -1},
    };
    for (const FourVectorCase& c : cases) {
        std::array<MotionVector, 4> luma;
        for (size_t i = 0; i < 4; ++i) {
            // y carries twice the x value, so a mix-up of the components shows; its expected
            // result comes from the x of the doubled vectors below.
            luma[i] = {c.luma[i], 2 * c.luma[i]};
        }
        const MotionVector chroma = ChromaVectorFromFour(luma, c.rounding);
        EXPECT_EQ(chroma.x, c.chroma)
            << "luma " << c.luma[0] << " " << c.luma[1] << " " << c.luma[2] << " " << c.luma[3];
        std::array<MotionVector, 4> doubled;
        for (size_t i = 0; i < 4; ++i) {
            doubled[i] = {2 * c.luma[i], 0};
        }
        EXPECT_EQ(chroma.y, ChromaVectorFromFour(doubled, c.rounding).x);
    }
}

TEST(ChromaVector, VectorsReachAtMostOneMacroblockBeyondThePicture) {
    // Macroblock (0, 0) of a 4x3 grid in half samples: 16 samples to the left or above,
    // up to the far edge plus one macroblock to the right or below.
    EXPECT_EQ(ClampToPictureReach({-100, -33}, 0, 0, 4, 3, false), (MotionVector{-32, -32}));
    EXPECT_EQ(ClampToPictureReach({200, 97}, 0, 0, 4, 3, false), (MotionVector{128, 96}));
    // One step inside the limits, a vector passes unchanged.
    EXPECT_EQ(ClampToPictureReach({-31, 95}, 0, 0, 4, 3, false), (MotionVector{-31, 95}));
    // Quarter samples at the last macroblock: x may go back (48 + 16) * 4 = 256, and y forward
    // only (48 - 32) * 4 = 64.
    EXPECT_EQ(ClampToPictureReach({-300, 300}, 3, 2, 4, 3, true), (MotionVector{-256, 64}));
}

// Replaces the build number of the stream's "XviD" user data in place.
std::vector<uint8_t> WithEncoderBuild(std::vector<uint8_t> stream, const char* build) {
    static constexpr char kPrefix[] = "XviD";
    // Compares four characters, leaving out the terminating zero of kPrefix.
    auto at = std::search(stream.begin(), stream.end(), kPrefix, kPrefix + 4);
    EXPECT_NE(at, stream.end());
    // EXPECT_NE records a failure but does not leave the function, so the position is checked
    // again before the write.
    if (at != stream.end() && stream.end() - at >= 8) {
        // Four bytes replace four, so nothing behind them moves; build must supply at least four
        // characters.
        std::memcpy(&*(at + 4), build, 4);
    }
    return stream;
}

// In a quarter-sample stream the recorded chroma vector follows the rounding of the build
// the stream's user data names.
TEST(ChromaVector, StreamsOfOldBuildsKeepTheirRounding) {
    XvidOptions options;
    options.volFlags = XVID_VOL_QUARTERPEL;
    // Four-vector mode, with the 8x8 searches below, lets the encoder choose macroblocks that need
    // ChromaVectorFromFour.
    options.vopFlags = XVID_VOP_HALFPEL | XVID_VOP_INTER4V;
    options.motionFlags = XVID_ME_ADVANCEDDIAMOND16 | XVID_ME_HALFPELREFINE16 |
                          XVID_ME_ADVANCEDDIAMOND8 | XVID_ME_HALFPELREFINE8 |
                          XVID_ME_QUARTERPELREFINE16 | XVID_ME_QUARTERPELREFINE8;
    const std::vector<uint8_t> stream =
        EncodeWithXvid(MakeMovingPictures(10), kTestWidth, kTestHeight, options);
    ASSERT_FALSE(stream.empty());
    const auto current = PictureVops(ReadStreamMotion(WithEncoderBuild(stream, "0069")));
    const auto legacy = PictureVops(ReadStreamMotion(WithEncoderBuild(stream, "0001")));
    ASSERT_EQ(current.size(), legacy.size());
    ASSERT_FALSE(current.empty());
    int differing = 0;
    for (size_t p = 0; p < current.size(); ++p) {
        ASSERT_EQ(current[p].motion.size(), legacy[p].motion.size());
        const int32_t columns = current[p].mbWidth;
        const int32_t rows = current[p].mbHeight;
        for (size_t i = 0; i < current[p].motion.size(); ++i) {
            const MacroblockMotion& a = current[p].motion[i];
            const MacroblockMotion& b = legacy[p].motion[i];
            // The build number must not affect the luma vectors, so the vectors of a can serve for
            // both expectations below.
            ASSERT_EQ(a.blockMv, b.blockMv);
            if (IsIntraMode(a.mode)) {
                continue;
            }
            std::array<MotionVector, 4> reach;
            for (size_t k = 0; k < 4; ++k) {
                // Macroblocks lie in raster order: with 11 columns, index 25 is column 3 of row 2.
                reach[k] =
                    ClampToPictureReach(a.blockMv[k], static_cast<int32_t>(i) % columns,
                                        static_cast<int32_t>(i) / columns, columns, rows, true);
            }
            const bool four = a.mode == kModeInter4V;
            EXPECT_EQ(a.chromaMv, four ? ChromaVectorFromFour(reach, kQuarterSample)
                                       : ChromaVectorFromOne(reach[0], kQuarterSample));
            EXPECT_EQ(b.chromaMv, four ? ChromaVectorFromFour(reach, kLegacyQuarterSample)
                                       : ChromaVectorFromOne(reach[0], kLegacyQuarterSample));
            differing += a.chromaMv == b.chromaMv ? 0 : 1;
        }
    }
    // Without a macroblock where the two rules disagree, the comparisons above could not tell one
    // rounding from the other.
    EXPECT_GT(differing, 0);
}

}  // namespace
