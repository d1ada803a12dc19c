/*
 * Checks the plane sizes and offsets that FrameGeometry derives from a width and height, and which
 * samples IsValidSample accepts.
 */
#include <gtest/gtest.h>

#include "media/FrameGeometry.h"
#include "media/MediaSample.h"

namespace {

struct GeometryCase {
    int32_t width, height;
    int32_t luma, chromaWidth, chromaHeight, chroma, frame, vOffset;
};

// Odd sizes show where integer division rounds. For 3x3 the frame is 9 * 3 / 2 = 13, although luma
// plus two chroma planes gives 9 + 1 + 1 = 11. For 5x1 the chroma size is 1 although chromaHeight
// is 0, so it is not the product of the two chroma sides.
TEST(FrameGeometry, DerivedSizesFollowTheFormulasAlsoForOddSizes) {
    const GeometryCase cases[] = {
        {176, 144, 25344, 88, 72, 6336, 38016, 31680},
        {352, 288, 101376, 176, 144, 25344, 152064, 126720},
        {640, 480, 307200, 320, 240, 76800, 460800, 384000},
        {3, 3, 9, 1, 1, 1, 13, 10},
        {5, 1, 5, 2, 0, 1, 7, 6},
        {0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const FrameGeometry g{c.width, c.height};
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        EXPECT_EQ(g.lumaSize(), c.luma);
        EXPECT_EQ(g.chromaWidth(), c.chromaWidth);
        EXPECT_EQ(g.chromaHeight(), c.chromaHeight);
        EXPECT_EQ(g.chromaSize(), c.chroma);
        EXPECT_EQ(g.frameSize(), c.frame);
        EXPECT_EQ(g.uOffset(), c.luma);
        EXPECT_EQ(g.vOffset(), c.vOffset);
    }
}

TEST(MediaSample, NullDataOrZeroLengthIsInvalidButAFailedReadIsNot) {
    uint8_t byte = 0;
    EXPECT_FALSE(IsValidSample(MediaSample{}));
    EXPECT_FALSE(IsValidSample(MediaSample{0, &byte, 0}));
    EXPECT_FALSE(IsValidSample(MediaSample{0, nullptr, 5}));
    EXPECT_TRUE(IsValidSample(MediaSample{0, &byte, 1}));
    // A length of -1 passes because the length is tested against zero, not for being positive.
    EXPECT_TRUE(IsValidSample(MediaSample{0, &byte, -1}));
}

}  // namespace
