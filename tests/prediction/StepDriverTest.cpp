/*
 * Runs the whole prediction engine on small textured pictures, mostly under uniform motion, and
 * compares the I420 output with the input, with a second engine or with a single known sample.
 * Vectors are in half samples and point back to the source, so positive ones move content up and
 * left. An engine keeps its planes between steps, so where two runs are compared each has an
 * engine of its own.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"

namespace {

// The remainder keeps values within 0 to 250, and the product term keeps the pattern from being a
// plain slope, so a shifted copy shows. Texture(0, 16, 10) is (592 + 110 + 0 + 4) % 251 = 204.
uint8_t Texture(int32_t plane, int32_t x, int32_t y) {
    return static_cast<uint8_t>((x * 37 + y * 11 + plane * 71 + (x * y) % 13) % 251);
}

std::vector<uint8_t> RunAndCopy(EngineFixture& f, const I420Picture& picture,
                                const std::vector<MacroblockMotion>& motion,
                                PredictionTimes* times = nullptr) {
    f->Predict(picture.View(), motion, times);
    // The buffer is sized after the displayed picture, so it compares directly with the samples of
    // an I420Picture.
    std::vector<uint8_t> out(static_cast<size_t>(f->I420Size()));
    f->CopyPredictedI420(out);
    return out;
}

TEST(StepDriver, AZeroMotionFieldReproducesThePictureForEveryRecipe) {
    for (const int32_t algorithm : {0, 1, 2, 3, 7}) {
        for (const int32_t ahead : {1, 3}) {
            EngineFixture f(3, 2, algorithm, ahead);
            const I420Picture picture(48, 32, Texture);
            const auto motion = UniformMotion(3, 2, {0, 0});
            EXPECT_EQ(RunAndCopy(f, picture, motion), picture.samples)
                << "algorithm " << algorithm << " ahead " << ahead;
            for (int32_t y = 0; y < 32; ++y) {
                for (int32_t x = 0; x < 48; ++x) {
                    // With no motion every block lands on its own place, so no sample may be
                    // marked as claimed twice.
                    ASSERT_EQ(f->overlap().y.At(x, y), 0);
                }
            }
        }
    }
}

TEST(StepDriver, RecipesWithoutMotionPreparationOutputTheReference) {
    for (const int32_t algorithm : {5, 6}) {
        EngineFixture f(3, 2, algorithm, 2);
        const I420Picture picture(48, 32, Texture);
        // The vector is not zero, so a recipe that did use it would change the output.
        EXPECT_EQ(RunAndCopy(f, picture, UniformMotion(3, 2, {-14, 6})), picture.samples);
        EXPECT_EQ(f->segmentLabels()(0, 0), -1);
    }
    // Too few motion records: nothing is read beyond them and the reference comes out.
    EngineFixture f(3, 2, 0, 2);
    const I420Picture picture(48, 32, Texture);
    // Three records are given for 3 * 2 = 6 macroblocks.
    EXPECT_EQ(RunAndCopy(f, picture, UniformMotion(3, 1, {-14, 6})), picture.samples);
}

TEST(StepDriver, AnAllIntraPictureIsReturnedUnchangedByExtrapolation) {
    for (const int32_t ahead : {1, 2, 3}) {
        EngineFixture f(3, 2, 0, ahead);
        const I420Picture picture(48, 32, Texture);
        // Intra macroblocks must not move even though their records carry the vector (9, 9).
        EXPECT_EQ(RunAndCopy(f, picture, UniformMotion(3, 2, {9, 9}, kModeIntra)), picture.samples);
        EXPECT_EQ(f->validBlockCount(), 0);
    }
}

// Only the inner macroblocks move, so no step reaches the margins, and step 3 of
// extrapolation must equal one step with the step-3 vectors (3 g(4), 3 g(-4)).
TEST(StepDriver, ExtrapolationOutputsTheLastStepAlone) {
    const auto innerMotion = [](MotionVector v) {
        auto motion = UniformMotion(4, 4, {0, 0});
        for (int32_t r = 1; r < 3; ++r) {
            for (int32_t c = 1; c < 3; ++c) {
                // Rows and columns 1 and 2 of the 4 x 4 field are the records 5, 6, 9 and 10.
                motion[static_cast<size_t>(4 * r + c)] = UniformMotion(1, 1, v)[0];
            }
        }
        return motion;
    };
    const I420Picture picture(64, 64, Texture);
    EngineFixture threeSteps(4, 4, 0, 3);
    EngineFixture oneStep(4, 4, 0, 1);
    const auto predicted = RunAndCopy(threeSteps, picture, innerMotion({4, -4}));
    // 15 and -15 stand for 3 g(4) and 3 g(-4), which makes g(4) 5. Output that piled up earlier
    // steps would differ from this single step.
    EXPECT_EQ(predicted, RunAndCopy(oneStep, picture, innerMotion({15, -15})));
    // Without this check, two engines that both returned the reference would pass.
    EXPECT_NE(predicted, picture.samples);
}

// Content moving up and left: steps 1 and 2 place samples in the top and left margins,
// which are never cleared, so step 3's blocks meet them there as overlaps.
TEST(StepDriver, MarginsLeftByEarlierStepsTakePartInLaterSteps) {
    const I420Picture picture(64, 64, Texture);
    EngineFixture threeSteps(4, 4, 0, 3);
    EngineFixture oneStep(4, 4, 0, 1);
    const auto predicted = RunAndCopy(threeSteps, picture, UniformMotion(4, 4, {16, 16}));
    // Step 3 moves by 3 g(16) = 51 half samples, 25 samples; a first step turns
    // (51, 50) into the same vector.
    const auto fresh = RunAndCopy(oneStep, picture, UniformMotion(4, 4, {51, 50}));
    // Content moves by 25 samples, so only columns and rows up to 63 - 25 = 38 receive moved
    // samples. The rest is left to hole filling, where the two runs may differ.
    for (int32_t y = 0; y < 64 - 25; ++y) {
        for (int32_t x = 0; x < 64 - 25; ++x) {
            const size_t i = static_cast<size_t>(64 * y + x);
            ASSERT_EQ(predicted[i], fresh[i]) << "placed samples agree";
        }
    }
    // Step 1 reached column 55 of the top margin, step 3 alone only column 38.
    EXPECT_EQ(threeSteps->filled().y.At(50, -1), 1);
    // Step 1 moves by 17 half samples, 8 samples, and reaches column 63 - 8 = 55, while a move by
    // 25 ends at 38. Column 50 lies between the two and so tells them apart.
    EXPECT_EQ(oneStep->filled().y.At(50, -1), 0);
    const auto flags = [](PredictionEngine& engine) {
        int32_t count = 0;
        for (int32_t y = 0; y < 64; ++y) {
            for (int32_t x = 0; x < 64; ++x) {
                count += engine.overlap().y.At(x, y);
            }
        }
        return count;
    };
    // A uniform move alone makes no blocks collide, as the single step shows with 0, so these
    // overlaps come from what earlier steps left in the margins.
    EXPECT_GT(flags(*threeSteps), 0);
    EXPECT_EQ(flags(*oneStep), 0);
}

TEST(StepDriver, ClearingCoversOnlyTheDisplayedArea) {
    // 40 x 24 displayed in a 48 x 32 macroblock-aligned area.
    EngineFixture f(3, 2, 0, 1, 40, 24);
    const I420Picture picture(40, 24, Texture);
    // Column 44 and row 28 lie outside the displayed 40 x 24 but inside the aligned 48 x 32, so
    // the mark set here must outlive the run.
    f->predicted().y.At(44, 28) = 201;
    f->filled().y.At(44, 28) = 1;
    EXPECT_EQ(RunAndCopy(f, picture, UniformMotion(3, 2, {0, 0})), picture.samples);
    EXPECT_EQ(f->I420Size(), 40 * 24 * 3 / 2);
    EXPECT_EQ(f->filled().y.At(44, 28), 1);
}

TEST(StepDriver, TimesCoverTheRunAndTheLastStep) {
    {
        EngineFixture f(3, 2, 2, 3);
        const I420Picture picture(48, 32, Texture);
        PredictionTimes times;
        // Set beforehand to show that Predict leaves the decoder's time as the caller gave it.
        times.stdDecoderMs = 7.0;
        RunAndCopy(f, picture, UniformMotion(3, 2, {-6, 4}), &times);
        EXPECT_EQ(times.predictedFlag, 1);
        EXPECT_GT(times.predTotalMs, 0.0);
        EXPECT_GE(times.predTotalMs,
                  times.temporalMs + times.mvPredictionMs + times.holeFillMs + times.overlapMs);
        EXPECT_EQ(times.stdDecoderMs, 7.0);
        EXPECT_EQ(times.preprocessingMs, 0.0);
        EXPECT_EQ(times.predictedPictures, 0.0);
    }
    {
        EngineFixture f(3, 2, 1, 2);
        const I420Picture picture(48, 32, Texture);
        PredictionTimes times;
        // A stale value that must be overwritten even though this recipe skips the overlap stage.
        times.overlapMs = 99.0;
        RunAndCopy(f, picture, UniformMotion(3, 2, {-6, 4}), &times);
        EXPECT_LT(times.overlapMs, 5.0) << "the skipped stage times an empty interval";
    }
    {
        // With 0 pictures ahead nothing is predicted, so both the flag and the total stay 0.
        EngineFixture f(3, 2, 0, 0);
        const I420Picture picture(48, 32, Texture);
        PredictionTimes times;
        RunAndCopy(f, picture, UniformMotion(3, 2, {-6, 4}), &times);
        EXPECT_EQ(times.predictedFlag, 0);
        EXPECT_EQ(times.predTotalMs, 0.0);
    }
}

TEST(StepDriver, NeighbourMedianProjectsItsVectors) {
    EngineFixture f(4, 4, 3, 1);
    const I420Picture picture(64, 64, Texture);
    // A vector of -8 half samples fetches from 4 samples to the left.
    const auto predicted = RunAndCopy(f, picture, UniformMotion(4, 4, {-8, 0}));
    EXPECT_EQ(f->segmentCount(), 3);
    // Moved right by 4 samples: column 20 shows what was at column 16.
    EXPECT_EQ(predicted[static_cast<size_t>(64 * 10 + 20)], Texture(0, 16, 10));
}

}  // namespace
