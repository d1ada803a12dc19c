#include <gtest/gtest.h>

#include <cstdio>

#include "PanningSequence.h"

namespace {

constexpr int32_t kWidth = 176;
constexpr int32_t kHeight = 144;
constexpr int32_t kMbw = kWidth / 16;
constexpr int32_t kMbh = kHeight / 16;

// The content moves right by 2 and down by 1 luma sample per picture, so every block's
// coded vector points (-4, -2) half samples back to where its content was; the chroma
// vector is half of it.
std::vector<MacroblockMotion> PanMotion() {
    auto motion = UniformMotion(kMbw, kMbh, {-4, -2});
    for (auto& m : motion) {
        m.chromaMv = {-2, -1};
    }
    return motion;
}

TEST(PredictionQuality, EveryRecipeBeatsRepeatingThePictureOnAPan) {
    const PannedTexture texture(kWidth + 128, kHeight + 128, 11);
    const I420Picture decoded = texture.Picture(kWidth, kHeight, 0, 2, 1);
    for (const int32_t algorithm : {0, 1, 2, 3, 7}) {
        for (const int32_t ahead : {1, 2, 3}) {
            EngineFixture f(kMbw, kMbh, algorithm, ahead);
            f->Predict(decoded.View(), PanMotion(), nullptr);
            std::vector<uint8_t> predicted(static_cast<size_t>(f->I420Size()));
            f->CopyPredictedI420(predicted);
            const I420Picture truth = texture.Picture(kWidth, kHeight, ahead, 2, 1);
            const double predictedPsnr = Psnr(predicted, truth.samples);
            const double repeatedPsnr = Psnr(decoded.samples, truth.samples);
            std::printf("mvAlgorithm %d, %d ahead: predicted %.2f dB, repeated %.2f dB\n",
                        algorithm, ahead, predictedPsnr, repeatedPsnr);
            EXPECT_GT(predictedPsnr, repeatedPsnr + 1.0)
                << "algorithm " << algorithm << " ahead " << ahead;
        }
    }
}

}  // namespace
