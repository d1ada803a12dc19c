/*
 * Checks how the vectors of decoded macroblocks become a field with four block vectors and one
 * chroma vector per macroblock, and how later fields are extrapolated from a saved copy. The tests
 * pass buildMotionField one MacroblockMotion per macroblock in raster order and read the result
 * back as labels, block motion and chroma motion. After the build, label 0 marks an intra block, 1
 * a valid block and -1 the frame around the grid. Extrapolation needs the order build,
 * saveHistory, extrapolate, because extrapolateFromHistory reads the MotionHistory and not the
 * engine's current field.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"

namespace {

// The argument order is the order of blockMv: top-left, top-right, bottom-left, bottom-right block
// of the macroblock.
MacroblockMotion FourVectors(MotionVector tl, MotionVector tr, MotionVector bl, MotionVector br,
                             MotionVector chroma = {}) {
    MacroblockMotion m;
    m.mode = kModeInter4V;
    m.blockMv = {tl, tr, bl, br};
    m.chromaMv = chroma;
    return m;
}

// The vectors are deliberately not zero: a build that read them in spite of the intra mode would
// leave (9, 9) in the field, where the tests expect zero or a mean of valid neighbours.
MacroblockMotion Intra() {
    MacroblockMotion m;
    m.mode = kModeIntra;
    m.blockMv = {MotionVector{9, 9}, MotionVector{9, 9}, MotionVector{9, 9}, MotionVector{9, 9}};
    m.chromaMv = {9, 9};
    return m;
}

TEST(BuildMotionField, AllIntraPictureHasNoValidBlockAndNoMotion) {
    EngineFixture f(2, 2);
    std::vector<MacroblockMotion> motion(4, Intra());
    // Both intra modes must be treated as intra, so one macroblock uses the second mode.
    motion[1].mode = kModeIntraQuant;
    f->buildMotionField(motion);
    EXPECT_EQ(f->validBlockCount(), 0);
    for (int32_t r = 0; r < 4; ++r) {
        for (int32_t c = 0; c < 4; ++c) {
            EXPECT_EQ(f->segmentLabels()(r, c), 0);
            EXPECT_EQ(f->blockMotion()(r, c), (MotionVector{0, 0}));
        }
    }
    EXPECT_EQ(f->chromaMotion()(1, 1), (MotionVector{0, 0}));
    EXPECT_EQ(f->segmentLabels()(-1, 0), -1) << "the frame is not a picture block";
}

TEST(BuildMotionField, FourVectorsGoToTheirBlocksAndOneVectorIsRepeated) {
    EngineFixture f(2, 1);
    MacroblockMotion single;
    single.mode = kModeInterQuant;
    // Only the first vector counts in a one-vector mode. The other three differ from it so that
    // copying them by position would fail the loop below.
    single.blockMv = {MotionVector{5, -6}, MotionVector{1, 1}, MotionVector{2, 2},
                      MotionVector{3, 3}};
    single.chromaMv = {3, -3};
    const std::vector<MacroblockMotion> motion = {
        FourVectors({1, 2}, {3, 4}, {5, 6}, {7, 8}, {2, 4}), single};
    f->buildMotionField(motion);
    // Two inter macroblocks of four blocks each. The count is in blocks, not macroblocks.
    EXPECT_EQ(f->validBlockCount(), 8);
    EXPECT_EQ(f->blockMotion()(0, 0), (MotionVector{1, 2}));
    EXPECT_EQ(f->blockMotion()(0, 1), (MotionVector{3, 4}));
    EXPECT_EQ(f->blockMotion()(1, 0), (MotionVector{5, 6}));
    EXPECT_EQ(f->blockMotion()(1, 1), (MotionVector{7, 8}));
    for (int32_t r = 0; r < 2; ++r) {
        for (int32_t c = 2; c < 4; ++c) {
            EXPECT_EQ(f->blockMotion()(r, c), (MotionVector{5, -6}));
            EXPECT_EQ(f->segmentLabels()(r, c), 1);
        }
    }
    EXPECT_EQ(f->chromaMotion()(0, 0), (MotionVector{2, 4}));
    EXPECT_EQ(f->chromaMotion()(0, 1), (MotionVector{3, -3}));
}

// Block (1, 2) is intra; of its eight neighbours exactly (0, 1), (1, 1) and (2, 1) are
// valid. The other blocks of the intra macroblocks see fewer valid neighbours.
TEST(BuildMotionField, IntraFillTakesTheTruncatedMeanOfValidNeighboursOnly) {
    const struct {
        MotionVector topRight;
        MotionVector bottomRight;
        MotionVector below;
        int32_t belowMode;
        MotionVector expected;
    } cases[] = {
        {{-3, 4}, {-2, 4}, {0, 5}, kModeInter4V, {-1, 4}},
        // A not-coded neighbour is valid with a zero vector and pulls the mean to zero.
        {{-3, 4}, {-2, 4}, {0, 5}, kModeNotCoded, {-1, 2}},
        // An intra neighbour does not count even though the decoder left vectors in it.
        {{-3, 4}, {-2, 4}, {0, 5}, kModeIntra, {-2, 4}},
    };
    // With three valid neighbours the sums are (-5, 13), and dividing by 3 towards zero gives (-1,
    // 4); rounding down would give -2 for x. The not-coded case sums to (-5, 8) over 3, the intra
    // case to the same (-5, 8) over only 2, hence (-2, 4).
    for (const auto& c : cases) {
        EngineFixture f(2, 2);
        std::vector<MacroblockMotion> motion = {
            FourVectors({0, 0}, c.topRight, {0, 0}, c.bottomRight), Intra(),
            FourVectors({0, 0}, c.below, {0, 0}, {0, 0}), Intra()};
        motion[2].mode = c.belowMode;
        // Puts the vector in all four blocks, so that block (2, 1) still holds it and only the
        // mode can keep it out of the mean.
        if (c.belowMode == kModeIntra) {
            motion[2].blockMv = {c.below, c.below, c.below, c.below};
        }
        f->buildMotionField(motion);
        EXPECT_EQ(f->blockMotion()(1, 2), c.expected) << c.belowMode;
        // A filled block keeps label 0: it has a vector now but still does not count as valid.
        EXPECT_EQ(f->segmentLabels()(1, 2), 0);
        EXPECT_EQ(f->chromaMotion()(0, 1), (MotionVector{0, 0}));
    }
}

TEST(BuildMotionField, IntraBlockSurroundedByIntraKeepsZero) {
    EngineFixture f(3, 3);
    std::vector<MacroblockMotion> motion = UniformMotion(3, 3, {6, 6});
    // The upper two macroblock rows, which are block rows 0 to 3. The three inter macroblocks left
    // below give the 12 valid blocks.
    for (int32_t i : {0, 1, 2, 3, 4, 5}) {
        motion[static_cast<size_t>(i)] = Intra();
    }
    f->buildMotionField(motion);
    // Block (1, 2) has only intra neighbours; block (3, 2) touches the valid row below.
    EXPECT_EQ(f->blockMotion()(1, 2), (MotionVector{0, 0}));
    EXPECT_EQ(f->blockMotion()(3, 2), (MotionVector{6, 6}));
    EXPECT_EQ(f->validBlockCount(), 12);
}

TEST(Extrapolation, FirstStepAndLaterStepsMapHistoryVectors) {
    const struct {
        MotionVector history;
        MotionVector firstStep;
        MotionVector third;
    } cases[] = {
        {{3, 3}, {3, 4}, {12, 12}},    {{3, 2}, {3, 2}, {12, 9}},   {{0, -7}, {0, -7}, {0, -24}},
        {{4, -4}, {4, -4}, {15, -15}}, {{1, -1}, {1, -1}, {3, -3}}, {{0, 2}, {0, 2}, {0, 9}},
        {{-2, 1}, {-2, 1}, {-9, 3}},
    };
    // In the first step only (3, 3) changes, and only in y. In the third step opposite components
    // give opposite results, such as 4 to 15 and -4 to -15.
    for (const auto& c : cases) {
        EngineFixture f(1, 1);
        f->buildMotionField(UniformMotion(1, 1, c.history));
        f->saveHistory();
        f->extrapolateFirstStep();
        EXPECT_EQ(f->blockMotion()(1, 1), c.firstStep);
        EXPECT_EQ(f->chromaMotion()(0, 0), c.firstStep);
        EXPECT_EQ(f->segmentLabels()(0, 1), 2);
        EXPECT_EQ(f->segmentCount(), 3);
        // Starts again from the saved vector, not from the field the first step has just written.
        f->extrapolateFromHistory(3);
        EXPECT_EQ(f->blockMotion()(0, 0), c.third) << c.history.x << "," << c.history.y;
        EXPECT_EQ(f->chromaMotion()(0, 0), c.third);
    }
}

TEST(Extrapolation, HugeStepCountsSaturateInsteadOfOverflowing) {
    EngineFixture f(1, 1);
    f->buildMotionField(UniformMotion(1, 1, {1000, -1000}));
    f->saveHistory();
    // 1000 times 2^24 is about 1.7 * 10^10, far beyond 32 bits. Components are limited to 2^30 in
    // size and keep their sign.
    f->extrapolateFromHistory(1 << 24);
    EXPECT_EQ(f->blockMotion()(0, 0), (MotionVector{1 << 30, -(1 << 30)}));
    f->projectBlocks();
    EXPECT_EQ(f->filled().y.At(0, 0), 0) << "the block lands far outside and is dropped";
}

TEST(MotionHistory, IsSharedBetweenEnginesAndCanBeReset) {
    MotionHistory history;
    const PredictionSettings settings{1, 2, 0, 0, 0, 0, 0, 0};
    {
        // The inner scope destroys the first engine before the second is built, so the vectors can
        // survive only in the history object, which must outlive both engines.
        PredictionEngine first(1, 1, 16, 16, settings, history);
        first.buildMotionField(UniformMotion(1, 1, {4, 6}));
        first.saveHistory();
    }
    PredictionEngine second(2, 1, 32, 16, settings, history);
    EXPECT_EQ(history.blockMotion()(1, 1), (MotionVector{4, 6}));
    EXPECT_EQ(history.blockMotion()(1, 3), (MotionVector{0, 0})) << "grown entries are zero";
    second.extrapolateFromHistory(2);
    EXPECT_EQ(second.blockMotion()(0, 0), (MotionVector{10, 14}));
    history.Reset();
    EXPECT_EQ(history.blockMotion()(1, 1), (MotionVector{0, 0}));
    // Extrapolating again must overwrite the earlier (10, 14) with the zeros of the reset history.
    second.extrapolateFromHistory(2);
    EXPECT_EQ(second.blockMotion()(0, 0), (MotionVector{0, 0}));
}

}  // namespace
