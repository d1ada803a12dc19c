/*
 * Checks a plane of single-bit flags through its three ways of access: one sample, one 8x8 block
 * as a 64-bit word, and a cleared area.
 */
#include <gtest/gtest.h>

#include "prediction/BlockFlagPlane.h"

namespace {

TEST(BlockFlagPlane, ClearingAnAreaKeepsEveryFlagOutsideIt) {
    const struct {
        // The sizes cover whole blocks, partial ones, an empty area and one larger than the 24x16
        // plane.
        int32_t width;
        int32_t height;
    } cases[] = {{24, 16}, {13, 5}, {8, 8}, {0, 7}, {5, 16}, {17, 9}, {40, 30}};
    for (const auto& c : cases) {
        BlockFlagPlane plane(24, 16);
        for (int32_t y = 0; y < 16; ++y) {
            for (int32_t x = 0; x < 24; ++x) {
                plane.Set(x, y, true);
            }
        }
        plane.Clear(c.width, c.height);
        for (int32_t y = 0; y < 16; ++y) {
            for (int32_t x = 0; x < 24; ++x) {
                ASSERT_EQ(plane.At(x, y), !(x < c.width && y < c.height))
                    << c.width << "x" << c.height << " at " << x << "," << y;
            }
        }
    }
}

TEST(BlockFlagPlane, ABlocksFlagsAreOneWordRowByRow) {
    BlockFlagPlane plane(16, 16);
    plane.Set(9, 10, true);
    // Sample (9, 10) is column 1, row 2 of its block, so bit 8 * 2 + 1 = 17.
    EXPECT_EQ(plane.Block(8, 8), BlockFlags{1} << (8 * 2 + 1));
    plane.Block(0, 8) = BlockFlags{1} << 63;
    EXPECT_TRUE(plane.At(7, 15));
    plane.Set(9, 10, false);
    EXPECT_EQ(plane.Block(8, 8), 0U);
}

}  // namespace
