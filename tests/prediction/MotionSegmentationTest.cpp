#include <gtest/gtest.h>

#include "EngineFixture.h"

namespace {

struct Plus {
    int32_t row;
    int32_t column;
    MotionVector vector;
};

void PaintPlus(PredictionEngine& engine, const Plus& plus) {
    const int32_t offsets[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& o : offsets) {
        engine.blockMotion()(plus.row + o[0], plus.column + o[1]) = plus.vector;
    }
}

// A zero field of 6 x 6 valid blocks with up to two plus-shaped patches. The zero field
// is seeded first (block (1, 1)); a patch joins it when its squared distance to the
// zero mean is at most T0 and otherwise becomes a segment of its own.
TEST(SegmentMotion, PatchesJoinUpToT0AndOtherwiseFormTheirOwnSegments) {
    const struct {
        const char* name;
        MotionVector first;
        bool withFast;
        int32_t segmentCount;
        int32_t firstLabel;
    } cases[] = {
        // T0 = 2: a distance of exactly 2 joins.
        {"distance 2 with T0 2", {1, 1}, true, 4, 2},
        {"distance 4 with T0 2", {2, 0}, true, 5, 3},
        // Small motion overall gives T0 = 1, and the same patch stays apart.
        {"distance 2 with T0 1", {1, 1}, false, 4, 3},
    };
    for (const auto& c : cases) {
        EngineFixture f(3, 3);
        SetBlocks(*f, {0, 0}, 1);
        f->setValidBlockCount(36);
        PaintPlus(*f, {2, 4, c.first});
        if (c.withFast) {
            PaintPlus(*f, {4, 1, {0, 6}});
        }
        EXPECT_EQ(f->segmentMotion(), c.segmentCount) << c.name;
        EXPECT_EQ(f->segmentLabels()(1, 1), 2) << c.name;
        EXPECT_EQ(f->segmentLabels()(2, 4), c.firstLabel) << c.name;
        EXPECT_EQ(f->segmentLabels()(1, 4), c.firstLabel) << c.name;
        if (c.withFast) {
            EXPECT_EQ(f->segmentLabels()(4, 1), c.segmentCount - 1) << c.name;
            EXPECT_EQ(f->segmentLabels()(5, 1), c.segmentCount - 1) << c.name;
        }
    }
}

TEST(SegmentMotion, UniformFieldIsOneSegmentAndIntraBlocksStayIntra) {
    for (const bool withIntra : {false, true}) {
        EngineFixture f(3, 3);
        SetBlocks(*f, {3, -2}, 1);
        int32_t valid = 36;
        if (withIntra) {
            for (int32_t c = 0; c < 6; ++c) {
                f->segmentLabels()(5, c) = 0;
            }
            valid -= 6;
        }
        f->setValidBlockCount(valid);
        EXPECT_EQ(f->segmentMotion(), 3);
        EXPECT_EQ(f->segmentLabels()(0, 0), 2);
        EXPECT_EQ(f->segmentLabels()(4, 5), 2);
        EXPECT_EQ(f->segmentLabels()(5, 3), withIntra ? 0 : 2);
    }
}

TEST(SegmentMotion, WithoutValidBlocksOrSeedsNothingChanges) {
    {
        EngineFixture f(2, 2);
        SetBlocks(*f, {1, 1}, 1);
        f->setValidBlockCount(0);
        EXPECT_EQ(f->segmentMotion(), 2);
        EXPECT_EQ(f->segmentLabels()(1, 1), 1);
    }
    {
        // One macroblock wide: no block has four valid neighbours.
        EngineFixture f(1, 4);
        SetBlocks(*f, {1, 1}, 1);
        f->setValidBlockCount(16);
        EXPECT_EQ(f->segmentMotion(), 2);
        for (int32_t r = 0; r < 8; ++r) {
            EXPECT_EQ(f->segmentLabels()(r, 0), 1);
            EXPECT_EQ(f->segmentLabels()(r, 1), 1);
        }
    }
}

TEST(SegmentMotion, FinalGrowthEndsWhenNoSegmentIsWithinReach) {
    EngineFixture f(3, 3);
    SetBlocks(*f, {0, 0}, 1);
    f->setValidBlockCount(36);
    // Squared distance near 40000 from every segment mean: join never considers it.
    f->blockMotion()(0, 5) = {200, 0};
    // Squared distance 400: reached by the final growth.
    f->blockMotion()(5, 0) = {20, 0};
    // An intra block is assigned by the final growth too.
    f->segmentLabels()(3, 0) = 0;
    f->setValidBlockCount(35);
    EXPECT_EQ(f->segmentMotion(), 3);
    EXPECT_EQ(f->segmentLabels()(0, 5), 1);
    EXPECT_EQ(f->segmentLabels()(5, 0), 2);
    EXPECT_EQ(f->segmentLabels()(3, 0), 2);
}

// Four bands of motion, each its own segment; a stray vector forces the final growth and
// with it the merge, whose threshold (capped at 2) is far below the bands' distances.
TEST(SegmentMotion, DistantBandsStaySeparateThroughFinalGrowthAndMerge) {
    EngineFixture f(6, 3);
    const MotionVector bands[4] = {{0, 0}, {0, 4}, {0, 8}, {0, 12}};
    for (int32_t r = 0; r < 6; ++r) {
        for (int32_t c = 0; c < 12; ++c) {
            f->blockMotion()(r, c) = bands[c / 3];
            f->segmentLabels()(r, c) = 1;
        }
    }
    f->blockMotion()(0, 11) = {0, 40};
    f->setValidBlockCount(72);
    const int32_t count = f->segmentMotion();
    EXPECT_EQ(count, 6);
    EXPECT_NE(f->segmentLabels()(3, 1), f->segmentLabels()(3, 4));
    EXPECT_NE(f->segmentLabels()(3, 4), f->segmentLabels()(3, 7));
    EXPECT_NE(f->segmentLabels()(3, 7), f->segmentLabels()(3, 10));
    EXPECT_GE(f->segmentLabels()(0, 11), 2);
}

// 16 x 6 blocks in bands: X (columns 0..2) and Y (4..6) both still, cut apart by an
// intra column 3, Z (7..10) moving (0, 8), W (11..15) moving (8, 8) with one stray block
// that only the final growth assigns. The intra column then joins X, X and Y touch with
// equal means, and the merge (four segments, threshold capped at 2) takes Y into the
// larger X without renumbering the others.
TEST(SegmentMotion, TheFinalGrowthJoinsIntraBlocksAndTheMergeJoinsEqualNeighbours) {
    EngineFixture f(8, 3);
    for (int32_t r = 0; r < 6; ++r) {
        for (int32_t c = 0; c < 16; ++c) {
            const MotionVector v =
                c <= 6 ? MotionVector{0, 0} : (c <= 10 ? MotionVector{0, 8} : MotionVector{8, 8});
            f->blockMotion()(r, c) = v;
            f->segmentLabels()(r, c) = c == 3 ? 0 : 1;
        }
    }
    f->blockMotion()(0, 15) = {40, 40};
    f->setValidBlockCount(90);
    EXPECT_EQ(f->segmentMotion(), 6);
    for (int32_t r = 0; r < 6; ++r) {
        for (int32_t c = 0; c < 16; ++c) {
            const int32_t expected = c <= 6 ? 2 : (c <= 10 ? 4 : 5);
            ASSERT_EQ(f->segmentLabels()(r, c), expected) << r << "," << c;
        }
    }
}

TEST(OrderSegments, FastestRoundedMeanFirstAndTheLowerNumberWinsATie) {
    EngineFixture f(2, 2);
    const struct {
        int32_t r;
        int32_t c;
        int32_t label;
        MotionVector v;
    } blocks[] = {
        {0, 0, 2, {2, 0}},   {0, 1, 2, {3, 0}},   {0, 2, 3, {-1, 1}}, {0, 3, 3, {-1, 1}},
        {1, 0, 3, {-1, 2}},  {1, 1, 3, {-1, 1}},  {1, 2, 3, {-2, 2}}, {1, 3, 4, {0, -3}},
        {2, 0, 4, {0, -3}},  {2, 1, 4, {0, -3}},  {2, 2, 4, {0, -2}}, {2, 3, 4, {0, -2}},
        {3, 0, 1, {50, 50}}, {3, 1, 0, {60, 60}}, {3, 2, 1, {0, 0}},  {3, 3, 0, {0, 0}},
    };
    for (const auto& b : blocks) {
        f->blockMotion()(b.r, b.c) = b.v;
        f->segmentLabels()(b.r, b.c) = b.label;
    }
    // Label 5 has no block.
    f->setSegmentCount(6);
    f->orderSegmentsByMotion();
    EXPECT_EQ(f->segmentCount(), 5);
    EXPECT_EQ(f->segmentLabels()(0, 0), 2);
    EXPECT_EQ(f->segmentLabels()(1, 3), 3) << "(0, -2.6) rounds to (0, -3)";
    EXPECT_EQ(f->segmentLabels()(0, 2), 4) << "(-1.2, 1.4) rounds to (-1, 1)";
    EXPECT_EQ(f->segmentLabels()(3, 0), 1);
    EXPECT_EQ(f->segmentLabels()(3, 1), 0);

    f->setSegmentCount(2);
    f->orderSegmentsByMotion();
    EXPECT_EQ(f->segmentCount(), 2);
    EXPECT_EQ(f->segmentLabels()(0, 2), 4);
}

}  // namespace
