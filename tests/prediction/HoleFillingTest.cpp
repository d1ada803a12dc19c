#include <gtest/gtest.h>

#include <random>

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
            for (int32_t x = -reference.margin(); x < reference.stride() - reference.margin();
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

}  // namespace
