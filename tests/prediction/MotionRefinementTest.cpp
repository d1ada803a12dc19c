/*
 * Exercises the steps that smooth a motion field or carry it along its own motion. The gather
 * calls fill one CandidateList per block and per macroblock, from adjacent positions of the same
 * segment or from blocks whose displaced area lands there, and selectVectorMedians then replaces
 * each vector by the median of its list. centroidSmooth and selectNeighbourMedians do their work
 * in one call, while traceMotionForward moves vectors to where they land. The order within a list
 * matters throughout, because ties go to the earlier member and member zero is the fallback, so
 * the tests compare whole lists in order.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "prediction/VectorMedian.h"

namespace {

// Takes only the first count entries, since the storage behind them is not part of the list.
std::vector<MotionVector> ListOf(const CandidateList& list) {
    return {list.vectors.begin(), list.vectors.begin() + list.count};
}

// Block (r, c) gets the vector (c, 10 r) so that lists can be read back as positions.
void NumberBlocks(PredictionEngine& engine, int32_t label) {
    for (int32_t r = 0; r < engine.blockMotion().rows(); ++r) {
        for (int32_t c = 0; c < engine.blockMotion().columns(); ++c) {
            engine.blockMotion()(r, c) = {c, 10 * r};
            engine.segmentLabels()(r, c) = label;
        }
    }
}

// The vector NumberBlocks stores at block (r, c), so that expected lists read as block positions.
MotionVector At(int32_t r, int32_t c) {
    return {c, 10 * r};
}

TEST(CentroidSmooth, TheMemberNearestTheMeanReplacesAnOutlier) {
    EngineFixture f(2, 2);
    SetBlocks(*f, {1, 0}, 1);
    f->blockMotion()(1, 1) = {9, 9};
    // The nine members average about (1.9, 1). (1, 0) is about 1.8 away in squared distance, (9,
    // 9) more than 100, so the outlier is replaced.
    f->centroidSmooth();
    EXPECT_EQ(f->blockMotion()(1, 1), (MotionVector{1, 0}));

    EngineFixture g(2, 2, MvNeighbourMedian);
    SetBlocks(*g, {1, 0}, 1);
    g->blockMotion()(1, 1) = {9, 9};
    g->selectNeighbourMedians();
    EXPECT_EQ(g->blockMotion()(1, 1), (MotionVector{1, 0}));
}

TEST(CentroidSmooth, ACornerUsesItsFourInsideMembersAndTheFirstTieWins) {
    EngineFixture f(2, 2);
    // The blocks beyond the four members hold (50, 50), so reading one too many would shift the
    // mean visibly. Counting the five zero vectors of the frame would shift it too, to about (0.9,
    // 0.9), and (0, 0) would win.
    SetBlocks(*f, {50, 50}, 1);
    f->blockMotion()(0, 0) = {4, 4};
    f->blockMotion()(0, 1) = {4, 0};
    f->blockMotion()(1, 0) = {0, 4};
    f->blockMotion()(1, 1) = {0, 0};
    f->centroidSmooth();
    // Mean (2, 2) is equally far from all four; the centre comes first of them.
    EXPECT_EQ(f->blockMotion()(0, 0), (MotionVector{4, 4}));
}

// The measure is the sum of squared distances to the other members. A sum must be below 32767 to
// win. In the first case all four sums are 40000, so member zero stays, while for (0, 0), (60, 0),
// (60, 0) the second member wins with 3600.
TEST(VectorMedian, TheFirstSmallestSumBelowTheBoundWinsOtherwiseMemberZero) {
    // Where extrapolated components saturate.
    constexpr int32_t kSaturated = 1 << 30;
    const struct {
        std::vector<MotionVector> members;
        MotionVector expected;
    } cases[] = {
        {{{100, 100}, {0, 0}, {100, 0}, {0, 100}}, {100, 100}},
        {{{0, 0}, {2, 0}, {1, 0}, {1, 0}}, {1, 0}},
        {{{3, 3}}, {3, 3}},
        {{{0, 0}, {60, 0}, {60, 0}}, {60, 0}},
        {{{0, 0}, {0, 200}, {0, 200}}, {0, 0}},
        // (1, 0) and (0, 1) share the least sum, 49.
        {{{5, 5}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}}, {1, 0}},
        // Sums 32997, 96365, 32767, 33277: a sum at the bound loses.
        {{{0, 0}, {178, 0}, {0, 23}, {0, 28}}, {0, 0}},
        // Sums 33114, 95198, 32766, 33690: one below it wins.
        {{{0, 1}, {176, 0}, {0, 30}, {0, 37}}, {0, 30}},
        {{{-kSaturated, kSaturated}}, {-kSaturated, kSaturated}},
        // Close vectors far out: only their differences count.
        {{{kSaturated, kSaturated - 2}, {kSaturated, kSaturated}, {kSaturated, kSaturated - 1}},
         {kSaturated, kSaturated - 1}},
        {{{-kSaturated, 5}, {-kSaturated, 0}, {-kSaturated, 2}, {-kSaturated, 2}},
         {-kSaturated, 2}},
        {{{kSaturated, 0}, {0, 0}, {0, 0}}, {kSaturated, 0}},
        {{{1 << 24, -(1 << 24)}, {1 << 24, 3 - (1 << 24)}, {1 << 24, 1 - (1 << 24)}},
         {1 << 24, 1 - (1 << 24)}},
        {{{(1 << 24) + 1, 0}, {(1 << 24) - 2, 0}, {1 << 24, 0}}, {1 << 24, 0}},
        {{{0, 0}, {170, 0}, {170, 0}}, {170, 0}},
        // Halfway between members 255 apart the sum, 32513, is just below the bound; 256
        // apart it is 32768.
        {{{0, 0}, {255, 0}, {127, 0}}, {127, 0}},
        {{{0, 0}, {0, -255}, {0, -127}}, {0, -127}},
        {{{0, 0}, {0, -256}, {0, -128}}, {0, 0}},
    };
    // The cases around 2^24 need exact integer differences. For 2^24 + 1, 2^24 - 2 and 2^24 the
    // sums are 10, 13 and 5, so the last wins. In single-precision floats 2^24 + 1 rounds to 2^24,
    // the first and last would tie at 4, and the first would be taken.
    for (const auto& c : cases) {
        EngineFixture f(1, 1, MvSegmentMedian);
        SetBlocks(*f, {7, 7}, 1);
        CandidateList& list = f->blockCandidates()(0, 0);
        // The list is filled by hand, without a gather call, so that the order of the members is
        // exactly that of the table.
        list.Empty();
        for (const MotionVector& v : c.members) {
            list.Add(v);
        }
        // The portable function returns an index into the list. It is held to the same
        // expectations as the engine, so both must agree on ties, on the bound and on large
        // values.
        EXPECT_EQ(list.vectors[static_cast<size_t>(PortableMedianIndex(list))], c.expected)
            << "the build without SIMD, " << c.members.size();
        f->selectVectorMedians();
        EXPECT_EQ(f->blockMotion()(0, 0), c.expected) << c.members.size();
        EXPECT_EQ(f->blockMotion()(0, 1), (MotionVector{7, 7})) << "an empty list changes nothing";
    }
}

// Arrivals 16 to 19 are dropped without replacing earlier ones, so a full list still has the
// block's first candidates.
TEST(CandidateList, KeepsTheFirstSixteenArrivals) {
    CandidateList list;
    for (int32_t i = 0; i < 20; ++i) {
        list.Add({i, 0});
    }
    EXPECT_EQ(list.count, 16);
    EXPECT_EQ(list.vectors[15], (MotionVector{15, 0}));
}

// Interior blocks have nine members, edge blocks six and corners four; the block itself comes
// first and the frame is left out. The order after it differs by position and decides which of
// several equal medians is chosen, so changing it can change the prediction.
TEST(GatherNeighbours, EachPositionUsesItsOwnNeighbourOrder) {
    EngineFixture f(2, 2, MvNeighbourMedian);
    NumberBlocks(*f, 1);
    const auto neighbours = [](const FramedGrid<MotionVector>& field, int32_t r, int32_t c) {
        CandidateList list;
        PredictionEngine::NeighbourCandidates(list, field, r, c);
        return ListOf(list);
    };
    const FramedGrid<MotionVector>& blocks = f->blockMotion();
    EXPECT_EQ(neighbours(blocks, 0, 0), (std::vector{At(0, 0), At(0, 1), At(1, 0), At(1, 1)}));
    EXPECT_EQ(neighbours(blocks, 1, 1),
              (std::vector{At(1, 1), At(2, 1), At(2, 0), At(2, 2), At(1, 2), At(1, 0), At(0, 2),
                           At(0, 0), At(0, 1)}));
    EXPECT_EQ(neighbours(blocks, 1, 3),
              (std::vector{At(1, 3), At(1, 2), At(0, 2), At(0, 3), At(2, 2), At(2, 3)}));
    EXPECT_EQ(neighbours(blocks, 3, 2),
              (std::vector{At(3, 2), At(3, 3), At(3, 1), At(2, 3), At(2, 1), At(2, 2)}));
    EXPECT_EQ(neighbours(blocks, 0, 3), (std::vector{At(0, 3), At(1, 3), At(0, 2), At(1, 2)}));
    // Macroblocks use the chroma field on the macroblock grid.
    f->chromaMotion()(0, 0) = {1, 1};
    f->chromaMotion()(0, 1) = {2, 2};
    f->chromaMotion()(1, 0) = {3, 3};
    f->chromaMotion()(1, 1) = {4, 4};
    EXPECT_EQ(neighbours(f->chromaMotion(), 1, 0),
              (std::vector<MotionVector>{{3, 3}, {4, 4}, {1, 1}, {2, 2}}));
}

TEST(GatherSegment, OnlyNeighboursOfTheSameLabelVoteAndTheFrameCountsAsZero) {
    EngineFixture f(2, 2, MvSegmentMedian);
    NumberBlocks(*f, 2);
    // These are the blocks below and to the right of (1, 1). Both drop out of its list, which
    // shrinks from nine to seven while the rest keep their order.
    f->segmentLabels()(2, 1) = 3;
    f->segmentLabels()(1, 2) = 3;
    f->gatherSegmentCandidates();
    const auto& lists = f->blockCandidates();
    EXPECT_EQ(ListOf(lists(1, 1)),
              (std::vector{At(1, 1), At(2, 0), At(2, 2), At(1, 0), At(0, 2), At(0, 0), At(0, 1)}));
    // A frame holding the same label contributes its zero vectors.
    f->segmentLabels().FillAll(2);
    f->gatherSegmentCandidates();
    // Nine and not more also shows that a second gathering starts the lists afresh.
    EXPECT_EQ(lists(0, 0).count, 9);
    EXPECT_EQ(lists(0, 0).vectors[2], (MotionVector{0, 0})) << "below-left lies in the frame";
}

TEST(GatherSegment, MacroblocksCompareTheNearestBlockOfEachNeighbour) {
    EngineFixture f(2, 2, MvSegmentMedian);
    SetBlocks(*f, {0, 0}, 2);
    for (int32_t r = 0; r < 2; ++r) {
        for (int32_t c = 0; c < 2; ++c) {
            f->chromaMotion()(r, c) = {r + 1, c + 1};
        }
    }
    // Macroblock (0, 1)'s top-left block differs, its bottom-left does not.
    f->segmentLabels()(0, 2) = 3;
    f->gatherSegmentCandidates();
    // For macroblock (0, 0): below (1, 0) via block (2, 0), below-right via (2, 2), right
    // via (0, 2) which now differs.
    EXPECT_EQ(ListOf(f->macroblockCandidates()(0, 0)),
              (std::vector<MotionVector>{{1, 1}, {2, 1}, {2, 2}}));
    // Macroblock (1, 1): left via block (2, 1), above-left via (1, 1), above via (1, 2).
    EXPECT_EQ(ListOf(f->macroblockCandidates()(1, 1)),
              (std::vector<MotionVector>{{2, 2}, {2, 1}, {1, 1}, {1, 2}}));
    // An intra top-left block gathers nothing else.
    f->segmentLabels()(2, 0) = 0;
    f->gatherSegmentCandidates();
    EXPECT_EQ(f->macroblockCandidates()(1, 0).count, 1);
}

// The centre moves against the vector by half its value, rounded down. Block (0, 1) has its centre
// at X = 12, and -16 moves it to 20. From X = 20, -17 halves to -9 and gives 29.
TEST(TraceForward, VectorsMoveToTheBlockTheirCentreLandsOn) {
    EngineFixture f(2, 2);
    SetBlocks(*f, {0, 0}, 2);
    f->setSegmentCount(3);
    f->blockMotion()(0, 1) = {-16, 0};   // X = 20: block (0, 2)
    f->blockMotion()(0, 2) = {-17, 1};   // X = 29: block (0, 3)
    f->blockMotion()(0, 3) = {-18, 0};   // clamped to the last column, block (0, 3)
    f->blockMotion()(1, 0) = {0, -400};  // clamped to the last row, block (3, 0)
    // Blocks (1, 0) and (3, 0) land on each other, as do the two chroma vectors below. The step
    // must therefore read the old field throughout; writing in place would move a vector that had
    // already been replaced.
    f->blockMotion()(3, 0) = {0, 32};    // Y = 12: block (1, 0)
    f->chromaMotion()(0, 0) = {-16, 0};  // chroma X = 12: macroblock (0, 1)
    f->chromaMotion()(0, 1) = {16, 0};   // chroma X = 4: macroblock (0, 0)
    f->traceMotionForward();
    EXPECT_EQ(f->blockMotion()(0, 1), (MotionVector{-16, 0})) << "nothing lands: kept";
    EXPECT_EQ(f->blockMotion()(0, 2), (MotionVector{-16, 0}));
    EXPECT_EQ(f->blockMotion()(0, 3), (MotionVector{-18, 0})) << "the last in raster order";
    EXPECT_EQ(f->blockMotion()(3, 0), (MotionVector{0, -400}));
    EXPECT_EQ(f->blockMotion()(1, 0), (MotionVector{0, 32}));
    EXPECT_EQ(f->chromaMotion()(0, 1), (MotionVector{-16, 0}));
    EXPECT_EQ(f->chromaMotion()(0, 0), (MotionVector{16, 0}));
    // The segments are gone after tracing: picture blocks return to label 1, while the frame keeps
    // -1.
    EXPECT_EQ(f->segmentLabels()(2, 2), 1);
    EXPECT_EQ(f->segmentLabels()(-1, 0), -1);
}

TEST(GatherProjected, LandingCornersRegisterWithTruncatingRemainders) {
    EngineFixture f(2, 2, MvSegmentMedian);
    SetBlocks(*f, {0, 0}, 2);
    // Corner (5, 10) is not on the grid, so the area covers columns 0 and 1 and rows 1 and 2, and
    // four lists receive the vector.
    f->blockMotion()(1, 1) = {6, -4};    // corner (5, 10)
    // Division towards zero puts -3 in column 0 with remainder -3. The remainder is not zero, so
    // column 1 is registered as well, although the displaced block does not reach it.
    f->blockMotion()(3, 0) = {6, 0};     // corner (-3, 24): blocks (3, 0) and (3, 1)
    f->blockMotion()(0, 3) = {-200, 0};  // beyond the grid: only its own list
    f->gatherProjectedCandidates();
    const auto& lists = f->blockCandidates();
    const MotionVector v{6, -4};
    const MotionVector zero{};
    // Blocks are visited in raster order, and each adds its own vector to its own list before
    // registering where it lands. A block that stays in place thus appears twice, and the vector
    // from (1, 1) comes last in (1, 0) but first in (2, 0), which is visited later.
    EXPECT_EQ(ListOf(lists(1, 1)), (std::vector{v, v}));
    EXPECT_EQ(ListOf(lists(1, 0)), (std::vector{zero, zero, v}));
    EXPECT_EQ(ListOf(lists(2, 0)), (std::vector{v, zero, zero}));
    EXPECT_EQ(ListOf(lists(2, 1)), (std::vector{v, zero, zero}));
    EXPECT_EQ(ListOf(lists(3, 1)), (std::vector{MotionVector{6, 0}, zero, zero}));
    EXPECT_EQ(ListOf(lists(3, 0)), (std::vector{MotionVector{6, 0}, MotionVector{6, 0}}));
    EXPECT_EQ(ListOf(lists(0, 3)), (std::vector{MotionVector{-200, 0}}));
    EXPECT_EQ(f->segmentLabels()(-1, -1), 1) << "the frame is set too";
}

TEST(GatherProjected, ChromaVectorsAreEnlargedButLandFromTheirOldCorner) {
    EngineFixture f(2, 2, MvSegmentMedian);
    SetBlocks(*f, {0, 0}, 2);
    // The enlarged vector (2, 0) would give corner 8 - 1 = 7 and also reach macroblock (0, 0),
    // whose list below must hold only its own zeros.
    f->chromaMotion()(0, 1) = {1, 0};   // corner 8 - 0 = 8: only macroblock (0, 1)
    f->chromaMotion()(1, 0) = {0, -3};  // enlarged to (0, -4)
    f->gatherProjectedCandidates();
    EXPECT_EQ(f->chromaMotion()(0, 1), (MotionVector{2, 0}));
    EXPECT_EQ(ListOf(f->macroblockCandidates()(0, 1)), (std::vector<MotionVector>{{2, 0}, {2, 0}}));
    EXPECT_EQ(ListOf(f->macroblockCandidates()(0, 0)), (std::vector<MotionVector>{{0, 0}, {0, 0}}));
    // Corner y = 8 + 2 = 10, clamped to 8: macroblock (1, 0) only.
    EXPECT_EQ(f->chromaMotion()(1, 0), (MotionVector{0, -4}));
    EXPECT_EQ(ListOf(f->macroblockCandidates()(1, 0)),
              (std::vector<MotionVector>{{0, -4}, {0, -4}}));
}

}  // namespace
