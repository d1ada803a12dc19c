#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <utility>

#include "EngineFixture.h"

namespace {

void FillAllPlanes(PaddedPicture& picture, uint8_t value) {
    for (int32_t p = 0; p < 3; ++p) {
        picture.plane(p).FillAll(value);
    }
}

// A noisy reference with the predicted picture equal to it everywhere and filled.
void TexturedAndPlaced(PredictionEngine& engine, int32_t shiftX = 0, int32_t shiftY = 0) {
    std::mt19937 random(7);
    for (int32_t p = 0; p < 3; ++p) {
        PaddedPlane& reference = engine.reference().plane(p);
        for (int32_t y = -reference.margin(); y < reference.rows() - reference.margin(); ++y) {
            for (int32_t x = -reference.margin(); x < reference.areaWidth() + reference.margin();
                 ++x) {
                reference.At(x, y) = static_cast<uint8_t>(random() % 256);
            }
        }
        PaddedPlane& predicted = engine.predicted().plane(p);
        for (int32_t y = 0; y < predicted.areaHeight(); ++y) {
            for (int32_t x = 0; x < predicted.areaWidth(); ++x) {
                predicted.At(x, y) = reference.At(x + shiftX, y + shiftY);
            }
        }
    }
    FillAllPlanes(engine.filled(), 1);
}

void Punch(PredictionEngine& engine, int32_t x, int32_t y, int32_t width, int32_t height) {
    for (int32_t j = 0; j < height; ++j) {
        for (int32_t i = 0; i < width; ++i) {
            engine.filled().y.At(x + i, y + j) = 0;
            engine.predicted().y.At(x + i, y + j) = 0;
        }
    }
}

TEST(HoleFilling, ShortGapsTakeTheMeanOfTheirEnds) {
    EngineFixture f(1, 1);
    FillAllPlanes(f->filled(), 1);
    PaddedPlane& p = f->predicted().y;
    PaddedPlane& filled = f->filled().y;
    // Row 0: 100, hole, 103. Row 1: two holes before 90. Row 2: two holes at the end
    // after 77. Row 5: three holes, single holes down their columns between 40 and 61.
    p.At(3, 0) = 100;
    p.At(5, 0) = 103;
    filled.At(4, 0) = 0;
    p.At(2, 1) = 90;
    filled.At(0, 1) = filled.At(1, 1) = 0;
    p.At(13, 2) = 77;
    filled.At(14, 2) = filled.At(15, 2) = 0;
    for (int32_t x = 5; x < 8; ++x) {
        filled.At(x, 5) = 0;
        p.At(x, 4) = 40;
        p.At(x, 6) = 61;
    }
    f->fillHoles();
    EXPECT_EQ(p.At(4, 0), 102);
    EXPECT_EQ(p.At(0, 1), 90);
    EXPECT_EQ(p.At(1, 1), 90);
    EXPECT_EQ(p.At(14, 2), 77);
    EXPECT_EQ(p.At(15, 2), 77);
    for (int32_t x = 5; x < 8; ++x) {
        EXPECT_EQ(p.At(x, 5), 51);
        EXPECT_EQ(filled.At(x, 5), 1);
    }
}

// Runs that straddle the sixteen-column groups the column pass works in take the samples
// beside them, not the fill of one half.
TEST(HoleFilling, ShortRowGapsAcrossColumnGroupsTakeTheSamplesBesideThem) {
    EngineFixture f(3, 2);
    FillAllPlanes(f->filled(), 1);
    PaddedPlane& p = f->predicted().y;
    PaddedPlane& filled = f->filled().y;
    const struct {
        int32_t first;
        int32_t length;
        uint8_t before;
        uint8_t after;
        uint8_t expected;
    } runs[] = {{15, 2, 10, 201, 106}, {31, 1, 50, 61, 56}, {32, 2, 0, 255, 128}};
    for (const auto& run : runs) {
        const int32_t row = run.first / 4;
        p.At(run.first - 1, row) = run.before;
        p.At(run.first + run.length, row) = run.after;
        for (int32_t i = 0; i < run.length; ++i) {
            filled.At(run.first + i, row) = 0;
        }
    }
    f->fillHoles();
    for (const auto& run : runs) {
        for (int32_t i = 0; i < run.length; ++i) {
            EXPECT_EQ(p.At(run.first + i, run.first / 4), run.expected)
                << "run at " << run.first << ", sample " << i;
        }
    }
}

TEST(HoleFilling, NothingPlacedCopiesTheReference) {
    EngineFixture f(2, 2);
    TexturedAndPlaced(*f);
    FillAllPlanes(f->filled(), 0);
    FillAllPlanes(f->predicted(), 0);
    f->fillHoles();
    for (int32_t p = 0; p < 3; ++p) {
        const PaddedPlane& predicted = f->predicted().plane(p);
        for (int32_t y = 0; y < predicted.areaHeight(); ++y) {
            for (int32_t x = 0; x < predicted.areaWidth(); ++x) {
                ASSERT_EQ(predicted.At(x, y), f->reference().plane(p).At(x, y));
                ASSERT_EQ(f->filled().plane(p).At(x, y), 1);
            }
        }
    }
}

// The predicted picture is the reference moved by a displacement within the search; a
// hole too large for the short passes is filled from the matching reference samples.
TEST(HoleFilling, LargeHolesAreCopiedFromTheBestMatchingDisplacement) {
    const struct {
        int32_t shiftX;
        int32_t shiftY;
    } cases[] = {{0, 0}, {3, -2}, {-7, 8}, {8, -7}};
    for (const auto& c : cases) {
        EngineFixture f(3, 3);
        TexturedAndPlaced(*f, c.shiftX, c.shiftY);
        Punch(*f, 20, 18, 5, 4);
        // A hole whose lower rows start one column further right is split in two.
        Punch(*f, 10, 30, 4, 3);
        Punch(*f, 11, 33, 4, 3);
        f->fillHoles();
        for (int32_t y = 16; y < 40; ++y) {
            for (int32_t x = 8; x < 26; ++x) {
                ASSERT_EQ(f->predicted().y.At(x, y),
                          f->reference().y.At(x + c.shiftX, y + c.shiftY))
                    << x << "," << y << " shift " << c.shiftX << "," << c.shiftY;
            }
        }
    }
}

// Candidates start at reference row 0, so a hole in row 0 is copied from row 1 or
// lower; the prediction's margin row above the hole decides which.
TEST(HoleFilling, AHoleAtTheTopEdgeMatchesAgainstTheMarginOfThePrediction) {
    EngineFixture f(3, 3);
    TexturedAndPlaced(*f, 2, 5);
    for (int32_t x = -1; x < 48; ++x) {
        f->predicted().y.At(x, -1) = f->reference().y.At(x + 2, 4);
    }
    Punch(*f, 16, 0, 6, 3);
    f->fillHoles();
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 16; x < 22; ++x) {
            ASSERT_EQ(f->predicted().y.At(x, y), f->reference().y.At(x + 2, y + 5));
        }
    }
}

// The search rule spelled out sample by sample, as the oracle for the engine's search.
std::pair<int32_t, int32_t> PlainBestSource(const PaddedPlane& p, const PaddedPlane& reference,
                                            int32_t c, int32_t r, int32_t n, int32_t d) {
    const int32_t w = p.areaWidth();
    const int32_t h = p.areaHeight();
    int64_t best = INT32_MAX;
    std::pair<int32_t, int32_t> source{c, r};
    for (int32_t ty = r - 8; ty <= r + 7; ++ty) {
        for (int32_t tx = c - 8; tx <= c + 7; ++tx) {
            if (tx < 0 || ty < 0 || tx + n + 1 >= w || ty + d >= h) {
                continue;
            }
            int64_t cost = 0;
            const auto add = [&cost](int32_t a, int32_t b) { cost += (a - b) * (a - b); };
            for (int32_t k = 0; k <= d; ++k) {
                add(p.At(c - 1, r - 1 + k), reference.At(tx, ty + k));
                add(p.At(c + n, r - 1 + k), reference.At(tx + n + 1, ty + k));
            }
            for (int32_t k = 0; k <= n + 1; ++k) {
                add(p.At(c - 1 + k, r - 1), reference.At(tx + k, ty));
            }
            if (cost < best) {
                best = cost;
                source = {tx + 1, ty + 1};
            }
        }
    }
    return source;
}

// Holes anywhere, the picture edges and the limits of the valid candidates included,
// over pictures of few levels so that many candidates tie.
TEST(HoleFilling, TheRectangleSearchTakesTheFirstBestValidCandidate) {
    std::mt19937 random(11);
    const auto uniform = [&random](int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(random);
    };
    for (int32_t trial = 0; trial < 300; ++trial) {
        EngineFixture f(3, 3);
        const int32_t levels = trial % 3 == 0 ? 2 : 256;
        for (int32_t p = 0; p < 3; ++p) {
            PaddedPlane& reference = f->reference().plane(p);
            PaddedPlane& predicted = f->predicted().plane(p);
            for (int32_t y = -reference.margin(); y < reference.rows() - reference.margin(); ++y) {
                for (int32_t x = -reference.margin();
                     x < reference.areaWidth() + reference.margin(); ++x) {
                    reference.At(x, y) = static_cast<uint8_t>(uniform(0, levels - 1) * 97 % 256);
                    predicted.At(x, y) = static_cast<uint8_t>(uniform(0, levels - 1) * 97 % 256);
                }
            }
        }
        FillAllPlanes(f->filled(), 1);
        const int32_t w = f->predicted().y.areaWidth();
        const int32_t n = uniform(3, 20);
        const int32_t d = uniform(3, 12);
        const int32_t c = trial % 4 == 1 ? w - n : uniform(0, w - n);
        const int32_t r = trial % 4 == 2 ? w - d : uniform(0, w - d);
        for (int32_t j = 0; j < d; ++j) {
            for (int32_t i = 0; i < n; ++i) {
                f->filled().y.At(c + i, r + j) = 0;
            }
        }
        const PaddedPlane before = f->predicted().y;
        const auto [sx, sy] = PlainBestSource(before, f->reference().y, c, r, n, d);
        f->fillHoles();
        for (int32_t j = 0; j < d; ++j) {
            for (int32_t i = 0; i < n; ++i) {
                ASSERT_EQ(f->predicted().y.At(c + i, r + j), f->reference().y.At(sx + i, sy + j))
                    << "trial " << trial << ": hole " << n << "x" << d << " at " << c << "," << r;
            }
        }
    }
}

}  // namespace
