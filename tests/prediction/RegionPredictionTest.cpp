#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "RegionSideFolder.h"

namespace {

// Two macroblocks of 16 samples each way, matching the 2 x 2 engines built below.
constexpr int32_t kSize = 32;

// Irregular, so that no displacement but (0, 0) matches a patch of it exactly.
uint8_t Texture(int32_t plane, int32_t x, int32_t y) {
    // The plane takes part in the hash, so a sample fetched from the wrong plane shows up as well.
    // The product wraps modulo 2^32 and its top byte is kept.
    const auto h = static_cast<uint32_t>((x + 1) * 7919 + (y + 1) * 104729 + plane * 15485863);
    return static_cast<uint8_t>((h * 2654435761u) >> 24);
}

// One run per row that spans the full width, so no sample belongs to another region.
std::vector<std::string> AllLabel(int32_t label) {
    return std::vector<std::string>(kSize, LabelRow({{label, kSize}}));
}

// A 32 x 32 picture predicted in region mode from the side files of a folder of its own.
struct RegionModeFixture {
    // The background file holds four pictures unless told otherwise.
    explicit RegionModeFixture(int32_t framesAhead = 1, int32_t backgroundPictures = 4)
        : engine(2, 2, MvRegionFiles, framesAhead), picture(kSize, kSize, Texture) {
        // An I420 picture takes 32 * 32 * 3 / 2 = 1536 bytes. With a count of 0 no background file
        // exists at all.
        if (backgroundPictures > 0) {
            folder.WriteBackground(std::vector<uint8_t>(
                static_cast<size_t>(backgroundPictures * kSize * kSize * 3 / 2), 77));
        }
        engine->UseRegionSideFiles(&files, folder.path());
        // Asks for the opening at the next prediction, which is why tests can still write the
        // region file after the fixture is built.
        engine->OpenRegionSideFilesNext();
    }

    std::vector<uint8_t> Predict() { return Predict(*engine); }
    // Takes the engine as a parameter so that a second engine can predict the same picture. The
    // flag is expected to be 1 even where a picture goes out as decoded. EXPECT is used because a
    // fatal assertion cannot return from a function with a result.
    std::vector<uint8_t> Predict(PredictionEngine& e) const {
        PredictionTimes times;
        e.Predict(picture.View(), {}, &times);
        EXPECT_EQ(times.predictedFlag, 1);
        std::vector<uint8_t> out(static_cast<size_t>(e.I420Size()));
        e.CopyPredictedI420(out);
        return out;
    }
    uint8_t Y(const std::vector<uint8_t>& out, int32_t x, int32_t y) const {
        return out[static_cast<size_t>(y * kSize + x)];
    }
    uint8_t U(const std::vector<uint8_t>& out, int32_t x, int32_t y) const {
        // The U plane follows the 1024 luma samples and has rows of 16.
        return out[static_cast<size_t>(kSize * kSize + y * (kSize / 2) + x)];
    }

    // Declared before the engine, which keeps a pointer to files, so that both outlive it on
    // destruction.
    RegionSideFolder folder;
    RegionSideFiles files;
    EngineFixture engine;
    I420Picture picture;
};

// A region line holds the vector's x and y in half samples, then 2 for a background region or 1
// for another, then the area. Lines number the regions from 1, and SquareRows labels its square 2.
// The content moves against the sign of the vector.
TEST(RegionPrediction, ARegionMovesByFramesAheadTimesItsVectorInOneStep) {
    RegionModeFixture f(3);
    // Region 2, the square of columns 16..23 and rows 8..15, moves by (4, -2) half samples
    // a picture: 3 pictures ahead by (-6, +3) luma and (-3, +2) chroma samples.
    f.folder.WriteRegionFile(RegionBlock({{0, 0, 2, kSize * kSize - 64}, {4, -2, 1, 64}},
                                         SquareRows(kSize, kSize, 16, 8, 8)));
    const std::vector<uint8_t> out = f.Predict();
    for (int32_t y = 8; y < 16; ++y) {
        for (int32_t x = 16; x < 24; ++x) {
            ASSERT_EQ(f.Y(out, x - 6, y + 3), Texture(0, x, y)) << x << "," << y;
        }
    }
    // The square covers chroma columns 8..11 and rows 4..7. A vertical move of 1.5 chroma samples
    // comes out as 2.
    for (int32_t y = 4; y < 8; ++y) {
        for (int32_t x = 8; x < 12; ++x) {
            ASSERT_EQ(f.U(out, x - 3, y + 2), Texture(1, x, y)) << x << "," << y;
        }
    }
    // The background stands still.
    EXPECT_EQ(f.Y(out, 0, 0), Texture(0, 0, 0));
    // Both corners lie outside the square's old and new places, so they show the background alone.
    EXPECT_EQ(f.Y(out, 31, 31), Texture(0, 31, 31));
    // Still in half samples: 3 * (4, -2) = (12, -6), which is 6 luma samples across and 3 down.
    EXPECT_EQ(f.engine->regionTable().regions[2].scaledMotion, (MotionVector{12, -6}));
    EXPECT_TRUE(f.engine->regionProblems().empty());
}

TEST(RegionPrediction, RegionsThatTakeNoPartLeaveThePictureAsItWas) {
    // Each block's square would move 8 samples left if it were drawn, or moves out of the
    // picture; its hole is then filled from the co-located samples, the only displacement
    // that matches exactly.
    const std::string background = "0, 0, 2, 960,\n";
    // The square starts at columns 8..15. A vector of 200 puts it 100 samples to the left, at
    // -92..-85, while (80, -90) puts it at columns -32..-25 and rows 53..60. The extreme vectors
    // test that the arithmetic copes with the limits of 32 bits.
    const struct {
        const char* what;
        std::string block;
    } cases[] = {
        {"area 0", RegionBlock({{0, 0, 2, 960}, {16, 0, 1, 0}}, SquareRows(kSize, kSize, 8, 8, 8))},
        {"label 0", RegionBlock({{0, 0, 2, 960}, {16, 0, 1, 64}},
                                [] {
                                    auto rows = SquareRows(kSize, kSize, 8, 8, 8);
                                    for (auto& row : rows) {
                                        if (const size_t at = row.find("idx: 2");
                                            at != std::string::npos) {
                                            // The replacement has the same length and leaves the
                                            // run length alone, so the row still adds up to 32
                                            // samples.
                                            row.replace(at, 6, "idx: 0");
                                        }
                                    }
                                    return rows;
                                }())},
        {"moved beyond the margin",
         RegionBlock({{0, 0, 2, 960}, {200, 0, 1, 64}}, SquareRows(kSize, kSize, 8, 8, 8))},
        {"moved into the margin",
         RegionBlock({{0, 0, 2, 960}, {80, -90, 1, 64}}, SquareRows(kSize, kSize, 8, 8, 8))},
        {"the longest vectors", RegionBlock({{0, 0, 2, 960}, {2147483647, -2147483647 - 1, 1, 64}},
                                            SquareRows(kSize, kSize, 8, 8, 8))},
        {"label past the count", "2,\n" + background +
                                     [] {
                                         // Put together by hand so that the header 2 is followed
                                         // by a single region line while the rows still carry
                                         // label 2.
                                         std::string rows;
                                         for (const auto& row : SquareRows(kSize, kSize, 8, 8, 8)) {
                                             rows += row;
                                         }
                                         return rows;
                                     }()},
    };
    for (const auto& c : cases) {
        RegionModeFixture f;
        // A first, larger block leaves region 2 in the table; the second block does not
        // define it, so it must not be drawn.
        f.folder.WriteRegionFile(RegionBlock({{0, 0, 2, 960}, {16, 0, 1, 64}}, AllLabel(1)) +
                                 c.block);
        // Consumes the first block; the prediction compared below comes from the second.
        f.Predict();
        EXPECT_EQ(f.Predict(), f.picture.samples) << c.what;
        EXPECT_TRUE(f.engine->regionProblems().empty()) << c.what;
    }
}

// Measured against the still background, (2, 0) and (0, -2) are equally long, so the region number
// has to settle the order.
TEST(RegionPrediction, OfTwoEqualRelativeMotionsTheLowerRegionIsDrawnLast) {
    RegionModeFixture f;
    // Region 2 (columns 8..15) moves one sample left, region 3 (columns 0..7) one down:
    // both land on column 7 of rows 9..15.
    std::vector<std::string> rows;
    for (int32_t y = 0; y < kSize; ++y) {
        rows.push_back(y >= 8 && y < 16 ? LabelRow({{3, 8}, {2, 8}, {1, 16}})
                                        : LabelRow({{1, 32}}));
    }
    f.folder.WriteRegionFile(RegionBlock({{0, 0, 2, 896}, {2, 0, 1, 64}, {0, -2, 1, 64}}, rows));
    const std::vector<uint8_t> out = f.Predict();
    const RegionTable& table = f.engine->regionTable();
    // Rank 1 is drawn last and ends up on top; the background, with no relative motion, has the
    // highest rank.
    EXPECT_EQ(table.regions[2].rank, 1);
    EXPECT_EQ(table.regions[3].rank, 2);
    EXPECT_EQ(table.regions[1].rank, 3);
    for (int32_t y = 9; y < 16; ++y) {
        // Region 2 came from column 8 of the same row. Had region 3 won, the sample would be that
        // of column 7 one row up.
        EXPECT_EQ(f.Y(out, 7, y), Texture(0, 8, y)) << y;
    }
}

TEST(RegionPrediction, TheBackgroundIsTheAreaWeightedMeanOfTheBackgroundRegions) {
    constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
    const struct {
        std::vector<RegionLine> regions;
        MotionVector relative;
    } cases[] = {
        // (3·2 + 0·1) / 3 = 2, (−3·2 + 0·1) / 3 = −2; then (−3·2 + 0·2) / 4 = −1 truncated
        // toward zero, and 10 / 4 = 2.
        {{{3, -3, 2, 2}, {0, 0, 2, 1}, {7, 7, 1, 10}}, {5, 9}},
        {{{-3, 0, 2, 2}, {0, 5, 2, 2}, {7, 7, 1, 10}}, {8, 5}},
        // No background region: the background stands still.
        {{{3, -3, 1, 2}, {7, 7, 1, 10}}, {7, 7}},
        // Three products of the largest values pass 64 bits; the differences saturate.
        {{{kMost, -kMost, 2, kMost},
          {kMost, -kMost, 2, kMost},
          {kMost, -kMost, 2, kMost},
          {7, 7, 1, 10}},
         {7 - kMost, kMost}},
        // Areas that nearly cancel make a mean far beyond any vector.
        {{{kMost, kMost, 2, kMost},
          {kMost, kMost, 2, kMost},
          {-kMost, -kMost, 2, -kMost},
          {-kMost, -kMost, 2, 1 - kMost},
          {7, 7, 1, 10}},
         {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()}},
    };
    for (const auto& c : cases) {
        RegionModeFixture f;
        f.folder.WriteRegionFile(RegionBlock(c.regions, AllLabel(1)));
        f.Predict();
        const RegionTable& table = f.engine->regionTable();
        EXPECT_EQ(table.regions[static_cast<size_t>(table.RegionEnd() - 1)].relativeMotion,
                  c.relative);
    }
}

// With no regions and label 0 throughout, nothing is drawn, so hole filling alone produces the
// picture.
TEST(RegionPrediction, WithNothingDrawnThePictureIsOneHoleCopiedFromTheFarCorner) {
    RegionModeFixture f;
    f.folder.WriteRegionFile(RegionBlock({}, AllLabel(0)));
    const std::vector<uint8_t> out = f.Predict();
    // Sample 20 comes from 4, while sample 5 would come from -11 and takes the edge sample 0
    // instead.
    const auto clamp = [](int32_t v) { return std::clamp(v, 0, kSize - 1); };
    for (int32_t y = 0; y < kSize; ++y) {
        for (int32_t x = 0; x < kSize; ++x) {
            ASSERT_EQ(f.Y(out, x, y), Texture(0, clamp(x - 16), clamp(y - 16))) << x << "," << y;
        }
    }
    // Chroma moves by half as much, 8 samples. Starting at 8 keeps the source inside the plane, so
    // no clamping is needed.
    for (int32_t y = 8; y < kSize / 2; ++y) {
        for (int32_t x = 8; x < kSize / 2; ++x) {
            ASSERT_EQ(f.U(out, x, y), Texture(1, x - 8, y - 8)) << x << "," << y;
        }
    }
}

TEST(RegionPrediction, WithoutUsableBlockThePictureGoesOutAsDecodedAndTheRunIsToldOnce) {
    const struct {
        const char* what;
        std::string text;
        const char* says;
        size_t problems;
    } cases[] = {
        // Told as the opening's problem, then as that of the first read.
        {"no file", "", "cannot open the side file", 2},
        {"broken block",
         [] {
             std::vector<std::string> rows = AllLabel(1);
             rows[0] = "idx: 1, num: 31, idx: 300, num: 1,\n";
             return RegionBlock({}, rows);
         }(),
         "line 2: label 300", 1},
    };
    for (const auto& c : cases) {
        RegionModeFixture f;
        if (!c.text.empty()) {
            f.folder.WriteRegionFile(c.text);
        }
        EXPECT_EQ(f.Predict(), f.picture.samples) << c.what;
        // The second prediction must add to the count of unpredicted pictures but not to the
        // problems.
        EXPECT_EQ(f.Predict(), f.picture.samples) << c.what;
        EXPECT_EQ(f.engine->unpredictedRegionPictures(), 2) << c.what;
        const std::vector<std::string>& problems = f.engine->regionProblems();
        // Fatal on a mismatch, because the lines below index the first problem.
        ASSERT_EQ(problems.size(), c.problems) << c.what;
        EXPECT_NE(problems[0].find(c.says), std::string::npos) << problems[0];
        EXPECT_NE(problems[0].find("RegMVInfo.txt"), std::string::npos) << problems[0];
    }
}

// Compares a run without a background file to one whose file ends after a single picture. Both get
// two region blocks, so that the background is the only thing that differs.
TEST(RegionPrediction, TheBackgroundFileIsReadButChangesNothing) {
    const std::string blocks =
        RegionBlock({{0, 0, 2, 960}, {6, 4, 1, 64}}, SquareRows(kSize, kSize, 8, 8, 8));
    RegionModeFixture without(1, 0);
    without.folder.WriteRegionFile(blocks + blocks);
    // One picture only: the second finds the file at its end.
    RegionModeFixture with(1, 1);
    with.folder.WriteRegionFile(blocks + blocks);
    EXPECT_EQ(with.Predict(), without.Predict());
    ASSERT_EQ(without.engine->regionProblems().size(), 1u) << without.engine->regionProblems()[1];
    EXPECT_NE(without.engine->regionProblems()[0].find("img_background.yuv"), std::string::npos);
    // The position lies left of and below the 32 x 32 picture, so this also shows that the
    // background is extended into its margin.
    EXPECT_EQ(with.engine->background().y.At(-5, 40), 77);
    EXPECT_TRUE(with.engine->regionProblems().empty());
    // This prediction asks for a second background picture and finds none: the run is told, yet
    // the region motion is still applied.
    EXPECT_EQ(with.Predict(), without.Predict());
    ASSERT_EQ(with.engine->regionProblems().size(), 1u);
    EXPECT_NE(with.engine->regionProblems()[0].find("holds no further background picture"),
              std::string::npos);
    // A missing background picture does not count as an unpredicted picture.
    EXPECT_EQ(with.engine->unpredictedRegionPictures(), 0);
}

// The reading position belongs to the shared files and not to an engine: the first engine takes
// the still block, the second engine the moving one.
TEST(RegionPrediction, TheFilesReadOnAcrossEnginesUntilTheyAreOpenedAnew) {
    RegionModeFixture f;
    const std::string still =
        RegionBlock({{0, 0, 2, 960}, {0, 0, 1, 64}}, SquareRows(kSize, kSize, 8, 8, 8));
    const std::string moving =
        RegionBlock({{0, 0, 2, 960}, {8, 0, 1, 64}}, SquareRows(kSize, kSize, 8, 8, 8));
    f.folder.WriteRegionFile(still + moving);
    EXPECT_EQ(f.Predict(), f.picture.samples);

    EngineFixture second(2, 2, MvRegionFiles, 1);
    // No opening is asked for here, so the second engine reads on where the first one stopped.
    second->UseRegionSideFiles(&f.files, f.folder.path());
    const std::vector<uint8_t> moved = f.Predict(*second);
    // A vector of 8 half samples moves the square 4 samples left, from column 8 to column 4.
    EXPECT_EQ(f.Y(moved, 4, 8), Texture(0, 8, 8));
    EXPECT_EQ(second->regionTable().regions[2].motion, (MotionVector{8, 0}));

    // Opening anew goes back to the first block, the still one, so the picture comes out unchanged
    // again.
    second->OpenRegionSideFilesNext();
    EXPECT_EQ(f.Predict(*second), f.picture.samples);
}

TEST(RegionPrediction, ChromaLeftUnfilledIsClosedAlongRowsThenColumns) {
    // Labels of region 2, which is not drawn, at every second luma column: the one-sample
    // luma gaps close at once, but the chroma columns under them stay empty. A run of
    // three chroma samples closes along its row, a longer one down its columns, which
    // hold nothing filled and take the co-located reference samples.
    const struct {
        int32_t first;
        int32_t last;
        bool alongRows;
    } cases[] = {{8, 12, true}, {8, 16, false}};
    // Columns 8, 10 and 12 leave chroma columns 4..6 empty, a run of three; going on to 16 leaves
    // 4..8, a run of five.
    for (const auto& c : cases) {
        RegionModeFixture f;
        std::vector<std::pair<int32_t, int32_t>> runs{{1, c.first}};
        for (int32_t x = c.first; x <= c.last; x += 2) {
            runs.emplace_back(2, 1);
            // The last run fills up the row: for the first case 8 + 2 + 2 + 1 + 19 = 32.
            runs.emplace_back(1, x < c.last ? 1 : kSize - c.last - 1);
        }
        f.folder.WriteRegionFile(RegionBlock({{0, 0, 2, 1000}, {0, 0, 1, 0}},
                                             std::vector<std::string>(kSize, LabelRow(runs))));
        const std::vector<uint8_t> out = f.Predict();
        for (int32_t y = 0; y < kSize / 2; ++y) {
            for (int32_t x = c.first / 2; x <= c.last / 2; ++x) {
                // The nearest filled chroma samples on either side of the gap, columns 3 and 7 in
                // the first case. The background stands still, so they equal the texture at their
                // own place.
                const int32_t left = Texture(1, c.first / 2 - 1, y);
                const int32_t right = Texture(1, c.last / 2 + 1, y);
                // Along a row, the samples of the gap share one value, the mean rounded up at a
                // half: 10 and 13 give 24 >> 1 = 12.
                const int32_t expected = c.alongRows ? (left + right + 1) >> 1 : Texture(1, x, y);
                ASSERT_EQ(f.U(out, x, y), expected) << x << "," << y;
            }
        }
    }
}

}  // namespace
