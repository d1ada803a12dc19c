#include <gtest/gtest.h>

#include "EngineFixture.h"

namespace {

// Every luma sample of block (r, c) of the reference gets value.
void PaintReferenceBlock(PredictionEngine& engine, int32_t r, int32_t c, uint8_t value) {
    for (int32_t j = 0; j < 8; ++j) {
        for (int32_t i = 0; i < 8; ++i) {
            engine.reference().y.At(8 * c + i, 8 * r + j) = value;
        }
    }
}

void SetBlock(PredictionEngine& engine, int32_t r, int32_t c, MotionVector v, int32_t label) {
    engine.blockMotion()(r, c) = v;
    engine.segmentLabels()(r, c) = label;
}

// The 8x8 luma area whose top-left corner is (x, y) is exactly the filled area.
void ExpectFilledExactly(PredictionEngine& engine, int32_t x, int32_t y) {
    const PaddedPlane& filled = engine.filled().y;
    // rows() already includes both margins while areaWidth() includes neither, hence the different
    // upper bounds. Scanning the margins too catches samples written far from the block.
    for (int32_t ty = -filled.margin(); ty < filled.rows() - filled.margin(); ++ty) {
        for (int32_t tx = -filled.margin(); tx < filled.areaWidth() + filled.margin(); ++tx) {
            const bool inside = tx >= x && tx < x + 8 && ty >= y && ty < y + 8;
            ASSERT_EQ(filled.At(tx, ty), inside ? 1 : 0) << tx << "," << ty;
        }
    }
}

TEST(BlockProjection, ProjectionShiftsArithmeticallyAndCopyTruncates) {
    const struct {
        bool copy;
        int32_t x;
        int32_t y;
    } cases[] = {{false, 8 + 2, 8 - 2}, {true, 8 + 1, 8 - 2}};
    for (const auto& c : cases) {
        EngineFixture f(2, 2);
        for (int32_t j = 0; j < 8; ++j) {
            for (int32_t i = 0; i < 8; ++i) {
                // The value encodes the position inside the block as 10 * row + column, so 77 is
                // the last sample and 13 is row 1, column 3.
                f->reference().y.At(8 + i, 8 + j) = static_cast<uint8_t>(10 * j + i);
            }
        }
        // For x, -3 >> 1 is -2 and the block lands at 8 + 2, while -3 / 2 is -1 and it lands at 8
        // + 1. For y, 5 gives 2 either way, so only a negative odd component tells the two apart.
        SetBlock(*f, 1, 1, {-3, 5}, 2);
        f->setSegmentCount(3);
        c.copy ? f->copyBlocks() : f->projectBlocks();
        ExpectFilledExactly(*f, c.x, c.y);
        EXPECT_EQ(f->predicted().y.At(c.x + 7, c.y + 7), 77);
        EXPECT_EQ(f->predicted().y.At(c.x + 3, c.y + 1), 13);
    }
}

TEST(BlockProjection, LabelsOutsideTheSegmentRangeAreNotDrawn) {
    EngineFixture f(1, 1);
    // Label 3 equals the segment count and is the first one out of range.
    SetBlock(*f, 0, 0, {0, 0}, 3);
    f->setSegmentCount(3);
    f->projectBlocks();
    // With no segments even label 0 is out of range.
    f->setSegmentCount(0);
    SetBlock(*f, 0, 1, {0, 0}, 0);
    f->projectBlocks();
    EXPECT_EQ(f->filled().y.At(0, 0), 0);
    EXPECT_EQ(f->filled().y.At(8, 0), 0);
}

// Block (0, 0) stays, block (0, 1) lands on it, block (1, 0) stays below it and is the
// only placed neighbour the overlap is judged against.
TEST(BlockProjection, AWholeBlockOverlapIsDecidedByTheBoundaryBelowIt) {
    // The candidate closer to the samples below wins. The value 105 is 95 away from both 10 and
    // 200, and on such a tie the samples placed first stay.
    const struct {
        uint8_t below;
        uint8_t expected;
    } cases[] = {{200, 200}, {10, 10}, {105, 10}};
    for (const auto& c : cases) {
        EngineFixture f(2, 1);
        PaintReferenceBlock(*f, 0, 0, 10);
        PaintReferenceBlock(*f, 0, 1, 200);
        PaintReferenceBlock(*f, 1, 0, c.below);
        SetBlock(*f, 0, 0, {0, 0}, 2);
        // 16 half samples move the block 8 columns left, from column 8 exactly onto block (0, 0).
        SetBlock(*f, 0, 1, {16, 0}, 2);
        SetBlock(*f, 1, 0, {0, 0}, 2);
        f->setSegmentCount(3);
        f->projectBlocks();
        EXPECT_EQ(f->predicted().y.At(3, 3), 10) << "the first block keeps the samples";
        for (int32_t j = 0; j < 8; ++j) {
            for (int32_t i = 0; i < 8; ++i) {
                // The flags sit at columns 8..15, where block (0, 1) came from, although it landed
                // on columns 0..7.
                ASSERT_EQ(f->overlap().y.At(8 + i, j), 1) << "runs of 8 are never blended";
            }
        }
        f->resolveOverlaps();
        EXPECT_EQ(f->predicted().y.At(0, 0), c.expected) << int{c.below};
        EXPECT_EQ(f->predicted().y.At(7, 7), c.expected);
        // When the later block wins, its samples are placed and its flags cleared; when it loses,
        // the flags remain set.
        EXPECT_EQ(f->overlap().y.At(8, 0), c.expected == 200 ? 0 : 1);
    }
}

// The same decision where both blocks land across the right edge of the plane: columns
// 76..79 lie in its margin and are judged, 80..83 lie beyond it and are dropped.
TEST(BlockProjection, AnOverlapAcrossTheEdgeOfThePlaneIsDecidedOnItsSamplesInside) {
    const struct {
        uint8_t below;
        uint8_t expected;
    } cases[] = {{200, 200}, {10, 10}};
    for (const auto& c : cases) {
        EngineFixture f(1, 1);
        PaintReferenceBlock(*f, 0, 0, 10);
        PaintReferenceBlock(*f, 0, 1, 200);
        PaintReferenceBlock(*f, 1, 0, c.below);
        // The plane ends at 16 + 64 = 80. -152 moves column 0 to 76, and -136 moves column 8 to 8
        // + 68 = 76, so both blocks land on the same place.
        SetBlock(*f, 0, 0, {-152, 0}, 2);
        SetBlock(*f, 0, 1, {-136, 0}, 2);
        SetBlock(*f, 1, 0, {-152, 0}, 2);
        SetBlock(*f, 1, 1, {0, 0}, 2);
        f->setSegmentCount(3);
        f->projectBlocks();
        f->resolveOverlaps();
        for (int32_t j = 0; j < 8; ++j) {
            for (int32_t x = 76; x < 80; ++x) {
                ASSERT_EQ(f->predicted().y.At(x, j), c.expected) << x << "," << j;
                // Column 76 of the plane corresponds to column 8 in the overlap flags, the left
                // edge of block (0, 1).
                ASSERT_EQ(f->overlap().y.At(8 + x - 76, j), c.expected == 200 ? 0 : 1);
            }
        }
    }
}

TEST(BlockProjection, AnOverlapOfTheTwoRightmostColumnsIsBlended) {
    EngineFixture f(1, 1);
    PaintReferenceBlock(*f, 0, 0, 50);
    PaintReferenceBlock(*f, 0, 1, 100);
    SetBlock(*f, 0, 1, {0, 0}, 3);   // drawn first
    SetBlock(*f, 0, 0, {-4, 0}, 2);  // lands on columns 2..9
    f->setSegmentCount(4);
    f->projectBlocks();
    for (int32_t j = 0; j < 8; ++j) {
        EXPECT_EQ(f->predicted().y.At(7, j), 50);
        // Columns 8 and 9 are a run of two along the row, short enough to blend: (50 + 100) / 2 =
        // 75. They are columns 6 and 7 of the moved block, whose flags are cleared again.
        EXPECT_EQ(f->predicted().y.At(8, j), 75);
        EXPECT_EQ(f->predicted().y.At(9, j), 75);
        EXPECT_EQ(f->predicted().y.At(10, j), 100);
        EXPECT_EQ(f->overlap().y.At(6, j), 0);
        EXPECT_EQ(f->overlap().y.At(7, j), 0);
    }
    f->resolveOverlaps();
    // Blended samples carry no flag, so resolving the overlaps leaves them alone.
    EXPECT_EQ(f->predicted().y.At(8, 0), 75);
}

// Rows 0..2 are taken at columns 0, 1, 2 and 5 before the block arrives; row 3 only at
// column 5.
TEST(BlockProjection, ALongRunKeepsCountingToTheEndOfItsRow) {
    EngineFixture f(1, 1);
    PaintReferenceBlock(*f, 0, 0, 50);
    // The samples are marked as taken by hand, as if another block had landed first. Three rows
    // make the column runs three long as well, so the column pass does not blend what the row pass
    // kept.
    for (int32_t j = 0; j < 3; ++j) {
        for (int32_t i : {0, 1, 2, 5}) {
            f->filled().y.At(i, j) = 1;
            f->predicted().y.At(i, j) = 100;
        }
    }
    // The row pass blends this sample first, which leaves column 5 with a run of three in rows
    // 0..2.
    f->filled().y.At(5, 3) = 1;
    f->predicted().y.At(5, 3) = 100;
    SetBlock(*f, 0, 0, {0, 0}, 2);
    f->setSegmentCount(3);
    f->projectBlocks();
    for (int32_t j = 0; j < 3; ++j) {
        // Column 5 stands alone after a gap, yet it is kept like columns 0..2, because the count
        // that passed two in this row is not restarted.
        for (int32_t i : {0, 1, 2, 5}) {
            EXPECT_EQ(f->predicted().y.At(i, j), 100) << i << "," << j;
            EXPECT_EQ(f->overlap().y.At(i, j), 1) << i << "," << j;
        }
        EXPECT_EQ(f->predicted().y.At(3, j), 50);
    }
    EXPECT_EQ(f->predicted().y.At(5, 3), 75) << "a lone flag in a fresh row is blended";
    EXPECT_EQ(f->overlap().y.At(5, 3), 0);
}

// The block lands across the right edge of the plane (columns 76..83, of which 80..83 are
// dropped), on a 3 x 3 square taken at its corner and one sample taken alone. The lone
// sample's mean with 50 falls on a half, which rounds up as inside the plane.
TEST(BlockProjection, AcrossTheEdgeOfThePlaneLongRunsStayAndLoneSamplesAreBlended) {
    EngineFixture f(1, 1);
    PaintReferenceBlock(*f, 0, 0, 50);
    const auto take = [&f](int32_t x, int32_t y, uint8_t value) {
        f->filled().y.At(x, y) = 1;
        f->predicted().y.At(x, y) = value;
    };
    for (int32_t j = 0; j < 3; ++j) {
        for (int32_t i = 0; i < 3; ++i) {
            take(76 + i, j, 100);
        }
    }
    take(78, 6, 101);
    SetBlock(*f, 0, 0, {-152, 0}, 2);
    f->setSegmentCount(3);
    f->projectBlocks();
    for (int32_t j = 0; j < 8; ++j) {
        for (int32_t i = 0; i < 4; ++i) {
            const bool square = i < 3 && j < 3;
            const bool alone = i == 2 && j == 6;
            ASSERT_EQ(f->predicted().y.At(76 + i, j), square ? 100 : (alone ? 76 : 50))
                << i << "," << j;
            ASSERT_EQ(f->overlap().y.At(i, j), square) << i << "," << j;
        }
        for (int32_t i = 4; i < 8; ++i) {
            ASSERT_FALSE(f->overlap().y.At(i, j)) << "dropped samples are never flagged";
        }
    }
}

TEST(BlockProjection, ColumnRunsOfOneOrTwoAreBlendedAfterTheRows) {
    EngineFixture f(1, 1);
    PaintReferenceBlock(*f, 0, 0, 50);
    // Row 0 is taken across the block (a run of 8 along the row); down each column that
    // is a run of one, which the column pass blends.
    for (int32_t i = 0; i < 8; ++i) {
        f->filled().y.At(i, 0) = 1;
        f->predicted().y.At(i, 0) = 150;
    }
    SetBlock(*f, 0, 0, {0, 0}, 2);
    f->setSegmentCount(3);
    f->projectBlocks();
    for (int32_t i = 0; i < 8; ++i) {
        // (150 + 50) / 2 = 100, and the blend clears the flag.
        EXPECT_EQ(f->predicted().y.At(i, 0), 100);
        EXPECT_EQ(f->overlap().y.At(i, 0), 0);
    }
}

TEST(BlockProjection, LaterBlocksOverwriteEarlierOnesWhenCopying) {
    EngineFixture f(2, 1);
    PaintReferenceBlock(*f, 0, 0, 10);
    PaintReferenceBlock(*f, 0, 1, 200);
    SetBlock(*f, 0, 0, {0, 0}, 2);
    SetBlock(*f, 0, 1, {16, 0}, 2);
    f->setSegmentCount(3);
    f->copyBlocks();
    // Both blocks have the same label and land on column 0; the later one replaces the samples
    // without any blending.
    EXPECT_EQ(f->predicted().y.At(0, 0), 200);
    // Only the landing place is marked as filled, so the place block (0, 1) left stays empty.
    EXPECT_EQ(f->filled().y.At(8, 0), 0);
}

TEST(BlockProjection, SamplesBeyondThePlaneAreDroppedAndTheRestPlaced) {
    for (const bool copy : {false, true}) {
        EngineFixture f(1, 1);
        PaintReferenceBlock(*f, 0, 0, 33);
        // Destination x = 76: columns 76..79 lie in the right margin, 80..83 beyond it.
        SetBlock(*f, 0, 0, {-152, 0}, 2);
        // This block lands tens of thousands of samples outside the plane and has to be dropped
        // completely.
        SetBlock(*f, 0, 1, {-100000, 100000}, 2);
        // 144 half samples are 72 rows, so row 8 moves to -64, the first row of the top margin.
        SetBlock(*f, 1, 0, {0, 144}, 2);
        f->chromaMotion()(0, 0) = {-90, 0};
        f->setSegmentCount(3);
        copy ? f->copyBlocks() : f->projectBlocks();
        // Copying leaves no overlaps to decide, so only projection is followed by the second step.
        if (!copy) {
            f->resolveOverlaps();
        }
        for (int32_t j = 0; j < 8; ++j) {
            for (int32_t x = 76; x < 80; ++x) {
                EXPECT_EQ(f->filled().y.At(x, j), 1);
                EXPECT_EQ(f->predicted().y.At(x, j), 33);
            }
        }
        EXPECT_EQ(f->filled().y.At(0, -64), 1) << "block (1, 0) lands in the top margin";
        // Column 39 is the last one of the chroma plane's right margin, so it would show samples
        // clamped to the edge instead of dropped.
        EXPECT_EQ(f->filled().u.At(39, 0), 0) << "chroma lands at 45, beyond the margin";
    }
}

}  // namespace
