// The engine's segmentation and step driver skip work whose outcome is known; the plain
// references do all of it. Both must give the same labels and the same pictures.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "PanningSequence.h"
#include "ReferencePrediction.h"
#include "ReferenceSegmentation.h"

namespace {

enum class Field { Objects, Noise, Still };

// A pan with a few objects of their own motion, vectors that wander as coded ones do,
// four-vector, intra and not-coded macroblocks; or, for many small segments and merges,
// vectors of independent noise; or, for segments whose means lie close together, so
// that the merge threshold falls below its cap and pairs of segments tie, noise within a
// unit of rest.
std::vector<MacroblockMotion> MotionOf(int32_t mbw, int32_t mbh, Field field, uint32_t seed) {
    std::mt19937 random(seed);
    const auto uniform = [&](int32_t low, int32_t high) {
        return low + static_cast<int32_t>(random() % static_cast<uint32_t>(high - low + 1));
    };
    const MotionVector pan{uniform(-8, 8), uniform(-6, 6)};
    struct Object {
        int32_t row, column, rows, columns;
        MotionVector v;
    } objects[3];
    for (Object& o : objects) {
        o = {uniform(0, mbh - 1),
             uniform(0, mbw - 1),
             uniform(1, 4),
             uniform(1, 4),
             {uniform(-24, 24), uniform(-24, 24)}};
    }
    auto motion = UniformMotion(mbw, mbh, {0, 0});
    for (int32_t r = 0; r < mbh; ++r) {
        for (int32_t c = 0; c < mbw; ++c) {
            MacroblockMotion& m = motion[static_cast<size_t>(r * mbw + c)];
            MotionVector base = pan;
            for (const Object& o : objects) {
                if (r >= o.row && r < o.row + o.rows && c >= o.column && c < o.column + o.columns) {
                    base = o.v;
                }
            }
            const int32_t kind = uniform(0, 19);
            m.mode = kind == 0
                         ? kModeIntra
                         : (kind == 1 ? kModeNotCoded : (kind < 6 ? kModeInter4V : kModeInter));
            for (auto& v : m.blockMv) {
                const int32_t noise = field == Field::Noise ? 6 : 1;
                v = field == Field::Objects
                        ? MotionVector{base.x + uniform(-1, 1), base.y + uniform(-1, 1)}
                        : MotionVector{uniform(-noise, noise), uniform(-noise, noise)};
                if (m.mode == kModeNotCoded) {
                    v = {0, 0};
                }
            }
            if (m.mode != kModeInter4V) {
                m.blockMv = {m.blockMv[0], m.blockMv[0], m.blockMv[0], m.blockMv[0]};
            }
            m.chromaMv = {m.blockMv[0].x / 2, m.blockMv[0].y / 2};
        }
    }
    return motion;
}

struct Grid {
    int32_t mbw;
    int32_t mbh;
};

constexpr Grid kGrids[] = {{6, 5}, {10, 8}, {13, 7}};

std::string Describe(const Grid& grid, Field field, uint32_t seed) {
    return std::to_string(grid.mbw) + "x" + std::to_string(grid.mbh) +
           (field == Field::Noise ? " noise" : (field == Field::Still ? " still" : " objects")) +
           " seed " + std::to_string(seed);
}

TEST(ReferenceEquivalence, SegmentationGivesThePlainScansLabelsAndCount) {
    struct Case {
        Grid grid;
        Field field;
        uint32_t seed;
        // A frame of 1, as later steps of the median recipes leave it, lets edge blocks
        // seed and frame entries join segments.
        bool frameOfOnes;
    };
    std::vector<Case> cases;
    for (const Grid& grid : kGrids) {
        for (const Field field : {Field::Objects, Field::Noise, Field::Still}) {
            for (uint32_t seed = 1; seed <= 12; ++seed) {
                for (const bool frameOfOnes : {false, true}) {
                    cases.push_back({grid, field, seed, frameOfOnes});
                }
            }
        }
    }
    // Two closest pairs of segments tie and share a segment, so that the order of the
    // merges decides the labels.
    cases.push_back({{10, 8}, Field::Still, 146, true});
    cases.push_back({{10, 8}, Field::Still, 171, true});
    // A segment of five blocks, the fewest that may merge, merges, inside a frame of ones
    // and inside an unset one.
    cases.push_back({{10, 8}, Field::Noise, 23, true});
    cases.push_back({{6, 5}, Field::Still, 211, false});
    // The final growth would pass over the threshold a block far from its segment joins
    // at, were it to go by that block's class alone.
    cases.push_back({{10, 8}, Field::Objects, 479, false});
    cases.push_back({{10, 8}, Field::Objects, 479, true});
    // A segment's frontier is regrouped as its mean moves, and a block after the one that
    // moved it comes near enough to join in the same pass.
    cases.push_back({{10, 8}, Field::Still, 375, true});
    int32_t mostSegments = 0;
    bool anyLeftUngrown = false;
    for (const Case& c : cases) {
        const std::string what =
            Describe(c.grid, c.field, c.seed) + (c.frameOfOnes ? " frame 1" : " frame -1");
        EngineFixture f(c.grid.mbw, c.grid.mbh);
        f->segmentLabels().FillAll(c.frameOfOnes ? 1 : -1);
        f->setValidBlockCount(0);
        f->buildMotionField(MotionOf(c.grid.mbw, c.grid.mbh, c.field, c.seed));
        FramedGrid<int32_t> labels = f->segmentLabels();
        const int32_t expected =
            ReferenceSegmentMotion(labels, f->blockMotion(), f->validBlockCount());
        ASSERT_EQ(f->segmentMotion(), expected) << what;
        for (int32_t r = -1; r <= labels.rows(); ++r) {
            for (int32_t col = -1; col <= labels.columns(); ++col) {
                ASSERT_EQ(f->segmentLabels()(r, col), labels(r, col))
                    << what << " block (" << r << ", " << col << ")";
                anyLeftUngrown = anyLeftUngrown || (labels.Inside(r, col) &&
                                                    (labels(r, col) == 0 || labels(r, col) == 1));
            }
        }
        mostSegments = std::max(mostSegments, expected - 2);
    }
    // The cases reach the merge, and the final growth leaves some blocks behind.
    EXPECT_GT(mostSegments, 3);
    EXPECT_TRUE(anyLeftUngrown);
}

// Predicts the same pictures of texture with the engine and with the plain driver and
// compares the predicted pictures. Picture 2 comes without motion records, after pictures
// that left their overlap flags behind.
void ExpectThePlainDriversPictures(const PannedTexture& texture, const Grid& grid, int32_t width,
                                   int32_t height, int32_t algorithm, int32_t ahead, Field field,
                                   int32_t pictures) {
    EngineFixture fast(grid.mbw, grid.mbh, algorithm, ahead, width, height);
    EngineFixture plain(grid.mbw, grid.mbh, algorithm, ahead, width, height);
    for (int32_t t = 0; t < pictures; ++t) {
        const auto seed = static_cast<uint32_t>(t + 40);
        const std::string what = std::to_string(width) + "x" + std::to_string(height) +
                                 " algorithm " + std::to_string(algorithm) + " ahead " +
                                 std::to_string(ahead) + " " + Describe(grid, field, seed) +
                                 " picture " + std::to_string(t);
        const I420Picture picture = texture.Picture(width, height, t, 3, -2);
        const auto motion =
            t == 2 ? std::vector<MacroblockMotion>{} : MotionOf(grid.mbw, grid.mbh, field, seed);
        fast->Predict(picture.View(), motion, nullptr);
        ReferencePredict(*plain, picture, motion);
        std::vector<uint8_t> expected(static_cast<size_t>(plain->I420Size()));
        std::vector<uint8_t> actual(expected.size());
        plain->CopyPredictedI420(expected);
        fast->CopyPredictedI420(actual);
        ASSERT_EQ(actual, expected) << what;
    }
}

TEST(ReferenceEquivalence, EveryPreparationAndDistanceGivesThePlainDriversPictures) {
    const PannedTexture texture(1056 + 128, 128 + 128, 7);
    // Displayed sizes below the macroblock grid's leave state in the columns and rows
    // beyond the picture from picture to picture; a very low one lets the vertical pass
    // of the hole filling reach below the picture. An odd number of macroblock columns
    // gives chroma planes whose width is no multiple of 16, and 66 of them luma rows of
    // more than 64 groups of 16 columns.
    const struct {
        Grid grid;
        int32_t width;
        int32_t height;
    } sizes[] = {{{10, 8}, 160, 128}, {{10, 8}, 152, 120}, {{10, 8}, 160, 120}, {{10, 1}, 160, 4},
                 {{9, 6}, 144, 96},   {{9, 6}, 138, 90},   {{66, 2}, 1056, 32}};
    for (const auto& size : sizes) {
        for (const int32_t algorithm : {0, 1, 2, 3, 5, 6, 7}) {
            for (const int32_t ahead : {1, 2, 3}) {
                for (const Field field : {Field::Objects, Field::Noise}) {
                    ExpectThePlainDriversPictures(texture, size.grid, size.width, size.height,
                                                  algorithm, ahead, field, 4);
                }
            }
        }
    }
}

// From about 720p on the projection and the copy of blocks fetch the rows of blocks ahead
// into the cache while they draw.
TEST(ReferenceEquivalence, PicturesLargeEnoughToFetchAheadForGiveThePlainDriversPictures) {
    const Grid grid{64, 52};
    const PannedTexture texture(16 * grid.mbw + 128, 16 * grid.mbh + 128, 11);
    for (const int32_t algorithm : {0, 1, 3}) {
        for (const int32_t ahead : {1, 2}) {
            ExpectThePlainDriversPictures(texture, grid, 16 * grid.mbw, 16 * grid.mbh - 8,
                                          algorithm, ahead, Field::Objects, 3);
        }
    }
}

}  // namespace
