/*
 * Checks planes that carry a margin around their picture area: their layout, the repeating of
 * edges, the two ways to fill them and the size at which they outgrow the cache. Coordinates start
 * at the first sample of the area, so the left and upper margins have negative ones. The fill
 * tests first set the whole plane to a known value, which shows both samples missed and samples
 * set by mistake.
 */
#include <gtest/gtest.h>

#include "prediction/PaddedPlane.h"

namespace {

TEST(PaddedPlane, LayoutHasTheMarginOnEverySide) {
    const PaddedPicture picture(48, 32, 64);
    // 32 rows and two margins of 64 make 160. Chroma halves both the area and the margin: 16 + 2 *
    // 32 = 80.
    EXPECT_EQ(picture.y.rows(), 16 * (2 + 8));
    EXPECT_EQ(picture.v.rows(), 8 * (2 + 8));
    // Rows lie an odd number of cache lines apart, past the margins where need be.
    EXPECT_EQ(picture.y.stride(), 3 * 64);
    // Chroma needs 24 + 2 * 32 = 88 bytes, which fit in two cache lines; the odd count makes it
    // three.
    EXPECT_EQ(picture.u.stride(), 3 * 64);
    // 1920 + 2 * 64 = 2048 bytes are exactly 32 lines, an even number, so one more is added.
    EXPECT_EQ(PaddedPlane(1920, 1088, 64).stride(), 33 * 64);
    EXPECT_TRUE(picture.y.Contains(-64, -64));
    EXPECT_TRUE(picture.y.Contains(48 + 63, 32 + 63));
    EXPECT_FALSE(picture.y.Contains(48 + 64, 0));
    // The chroma margin is 32, so row -33 is the first one outside.
    EXPECT_FALSE(picture.u.Contains(0, -33));
}

TEST(PaddedPlane, EdgesRepeatTheOutermostSamplesOfTheGivenArea) {
    PaddedPlane plane(16, 16, 8);
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            // Gives each of the 256 samples its own value, so an edge copied from the wrong place
            // cannot match by chance.
            plane.At(x, y) = static_cast<uint8_t>(16 * y + x);
        }
    }
    plane.ExtendEdges(16, 16);
    EXPECT_EQ(plane.At(-8, -8), plane.At(0, 0));
    EXPECT_EQ(plane.At(23, -1), plane.At(15, 0));
    EXPECT_EQ(plane.At(-3, 7), plane.At(0, 7));
    EXPECT_EQ(plane.At(20, 9), plane.At(15, 9));
    EXPECT_EQ(plane.At(5, 23), plane.At(5, 15));
    EXPECT_EQ(plane.At(23, 23), plane.At(15, 15));
}

TEST(PaddedPlane, FillCoversOnlyTheGivenArea) {
    PaddedPlane plane(16, 16, 8);
    plane.FillAll(9);
    // Sets columns 0 to 9 of rows 0 to 2. The checks look just inside and just outside each limit,
    // and at the left margin, which must keep its 9.
    plane.Fill(10, 3, 1);
    EXPECT_EQ(plane.At(9, 2), 1);
    EXPECT_EQ(plane.At(10, 2), 9);
    EXPECT_EQ(plane.At(0, 3), 9);
    EXPECT_EQ(plane.At(-1, 0), 9);
}

// The streaming fill sets its aligned lanes past the cache and the ends of each row as
// usual; whatever the row's alignment and width, it sets exactly what Fill sets.
TEST(PaddedPlane, FillPastTheCacheSetsWhatFillSets) {
    const struct {
        int32_t areaWidth;
        int32_t margin;
        int32_t width;
        int32_t height;
    } cases[] = {{48, 8, 0, 5},  {48, 8, 1, 5},   {48, 8, 15, 3},  {48, 8, 16, 3},
                 {48, 8, 17, 3}, {48, 8, 47, 7},  {48, 8, 48, 48}, {48, 8, 80, 80},
                 {40, 5, 33, 2}, {40, 5, 40, 40}, {40, 3, 19, 40}, {16, 0, 16, 16}};
    for (const auto& c : cases) {
        PaddedPlane streamed(c.areaWidth, 32, c.margin);
        PaddedPlane plain(c.areaWidth, 32, c.margin);
        streamed.FillAll(9);
        plain.FillAll(9);
        streamed.FillPastCache(c.width, c.height, 200);
        plain.Fill(c.width, c.height, 200);
        // Compares the margins too, so that a write beside the area is caught.
        for (int32_t y = -c.margin; y < 32 + c.margin; ++y) {
            for (int32_t x = -c.margin; x < c.areaWidth + c.margin; ++x) {
                ASSERT_EQ(streamed.At(x, y), plain.At(x, y))
                    << "width " << c.width << " height " << c.height << " area " << c.areaWidth
                    << " margin " << c.margin << " at " << x << "," << y;
            }
        }
    }
    // The widest case reaches into the right margin, as Fill does.
    PaddedPlane plane(48, 32, 8);
    plane.FillPastCache(80, 2, 7);
    // Column 55 is the last of the right margin, 48 + 8 - 1.
    EXPECT_EQ(plane.At(55, 1), 7);
    EXPECT_EQ(plane.At(0, 2), 0);
}

TEST(PaddedPlane, OnlyPlanesBeyondCifOutgrowTheCache) {
    EXPECT_FALSE(PaddedPlane(352, 288, 64).OutgrowsCache());
    // The limit lies between this size and 1280x720, so a 704x576 plane still counts as fitting.
    EXPECT_FALSE(PaddedPlane(704, 576, 64).OutgrowsCache());
    EXPECT_TRUE(PaddedPlane(1280, 720, 64).OutgrowsCache());
    EXPECT_TRUE(PaddedPlane(1920, 1088, 64).OutgrowsCache());
}

}  // namespace
