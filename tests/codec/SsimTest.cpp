/*
 * Holds SsimMeter to three yardsticks: a slow double-precision computation made here, planes too
 * small for a single window, and the figures ffmpeg reports. The distorted pictures are copies of
 * synthetic ones, changed by a clamped offset or by seeded noise. The ffmpeg comparison is skipped
 * where the command is not available.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "codec/FfmpegOracle.h"
#include "codec/Ssim.h"
#include "codec/SyntheticSequence.h"

namespace {

constexpr FrameGeometry kQcif{176, 144};

// The structural similarity of one plane straight from its definition, in double
// precision: for every 8 x 8 window every 4 samples, the means, the variances and the
// covariance of its 64 samples, with the stabilising constants the 8 x 8 window of ffmpeg's
// filter comes to in these terms (its integer C1 of 416 and C2 of 235963 over 64 x 64).
double DefinitionSsim(const uint8_t* a, const uint8_t* b, int width, int height) {
    // The integer filter works on sums of 64 samples, so its products are 64 x 64 = 4096 times
    // those of the means below. Dividing the constants by the same factor leaves the quotient
    // unchanged.
    const double c1 = 416.0 / 4096.0;
    const double c2 = 235963.0 / 4096.0;
    double total = 0.0;
    int windows = 0;
    // Windows overlap by half in both directions. At 176 x 144, top runs from 0 to 136 and left
    // from 0 to 168, which gives 35 x 43 = 1505 windows.
    for (int top = 0; top + 8 <= height / 4 * 4; top += 4) {
        for (int left = 0; left + 8 <= width / 4 * 4; left += 4) {
            double ma = 0, mb = 0, saa = 0, sbb = 0, sab = 0;
            for (int y = top; y < top + 8; ++y) {
                for (int x = left; x < left + 8; ++x) {
                    const double p = a[y * width + x];
                    const double q = b[y * width + x];
                    ma += p;
                    mb += q;
                    saa += p * p;
                    sbb += q * q;
                    sab += p * q;
                }
            }
            ma /= 64;
            mb /= 64;
            const double variances = saa / 64 - ma * ma + sbb / 64 - mb * mb;
            const double covariance = sab / 64 - ma * mb;
            // For equal windows the numerator and denominator agree, so the quotient is 1. The
            // constants keep the denominator above zero when both windows are black.
            total += (2 * ma * mb + c1) * (2 * covariance + c2) /
                     ((ma * ma + mb * mb + c1) * (variances + c2));
            ++windows;
        }
    }
    return total / windows;
}

std::vector<uint8_t> Offset(const std::vector<uint8_t>& picture, int offset) {
    std::vector<uint8_t> moved(picture);
    for (uint8_t& sample : moved) {
        // The sum is an int, so it is clamped before it is narrowed: 250 + 12 gives 255, where a
        // bare cast would wrap to 6.
        sample = static_cast<uint8_t>(std::clamp(sample + offset, 0, 255));
    }
    return moved;
}

std::vector<uint8_t> Noisy(const std::vector<uint8_t>& picture, int amplitude, uint32_t seed) {
    // The fixed seed makes the noise repeatable, and the one generator runs on through the whole
    // buffer, so successive pictures get different noise.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-amplitude, amplitude);
    std::vector<uint8_t> changed(picture);
    for (uint8_t& sample : changed) {
        sample = static_cast<uint8_t>(std::clamp(sample + noise(random), 0, 255));
    }
    return changed;
}

TEST(Ssim, MatchesTheDefinitionOverItsWindows) {
    const std::vector<uint8_t> picture = MakeSceneSequence(kQcif, 1);
    const struct {
        const char* name;
        std::vector<uint8_t> other;
    } cases[] = {
        {"identical", picture},
        {"offset by 12", Offset(picture, 12)},
        {"noise of 20", Noisy(picture, 20, 7)},
        {"another picture", MakeNoiseSequence(kQcif, 1, 3)},
    };
    SsimMeter meter;
    for (const auto& c : cases) {
        const PictureSsim ssim = meter.Picture(picture.data(), c.other.data(), kQcif);
        // Only luma, the first plane of the buffer, is recomputed; the combined figure is checked
        // just for the identical pair.
        const double y = DefinitionSsim(picture.data(), c.other.data(), kQcif.width, kQcif.height);
        EXPECT_NEAR(ssim.y, y, 2e-6) << c.name;
        if (c.other == picture) {
            EXPECT_DOUBLE_EQ(ssim.y, 1.0);
            EXPECT_DOUBLE_EQ(ssim.all, 1.0);
        } else {
            EXPECT_LT(ssim.y, 1.0) << c.name;
        }
    }
}

TEST(Ssim, APlaneWithoutAWholeWindowHasNone) {
    const std::vector<uint8_t> tiny(8 * 8, 100);
    SsimMeter meter;
    // One row short of a window, then one column short, then exactly one window. NaN equals
    // nothing, itself included, hence isnan and not a comparison.
    EXPECT_TRUE(std::isnan(meter.Plane(tiny.data(), 8, tiny.data(), 8, 8, 7)));
    EXPECT_TRUE(std::isnan(meter.Plane(tiny.data(), 7, tiny.data(), 7, 7, 8)));
    EXPECT_DOUBLE_EQ(meter.Plane(tiny.data(), 8, tiny.data(), 8, 8, 8), 1.0);
}

TEST(Ssim, GivesFfmpegsFiguresToThePrecisionItPrints) {
    if (!FfmpegAvailable()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    const struct {
        const char* name;
        FrameGeometry geometry;
        int noise;
    } cases[] = {
        {"QCIF, fine noise", kQcif, 3},
        {"QCIF, heavy noise", kQcif, 40},
        {"CIF", FrameGeometry{352, 288}, 10},
        // Sides that are no multiple of 8 (or of 4 in chroma) leave samples out at the edge.
        {"odd blocks", FrameGeometry{90, 58}, 6},
    };
    constexpr int kPictures = 3;
    SsimMeter meter;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> source = MakeSceneSequence(c.geometry, kPictures);
        const std::vector<uint8_t> other = Noisy(source, c.noise, 11);
        const auto oracle = SsimWithFfmpeg(source, other, c.geometry.width, c.geometry.height);
        ASSERT_TRUE(oracle);
        ASSERT_EQ(oracle->size(), static_cast<size_t>(kPictures));
        const auto frame = static_cast<size_t>(c.geometry.frameSize());
        for (size_t k = 0; k < kPictures; ++k) {
            const PictureSsim ssim =
                meter.Picture(source.data() + k * frame, other.data() + k * frame, c.geometry);
            // The order is Y, U, V, all. Rounding to six decimals moves a figure by at most half
            // of the last place, 0.0000005, which is the tolerance.
            const std::array<double, 4>& printed = (*oracle)[k];
            // ffmpeg prints six decimals.
            EXPECT_NEAR(ssim.y, printed[0], 5e-7) << "picture " << k;
            EXPECT_NEAR(ssim.u, printed[1], 5e-7) << "picture " << k;
            EXPECT_NEAR(ssim.v, printed[2], 5e-7) << "picture " << k;
            EXPECT_NEAR(ssim.all, printed[3], 5e-7) << "picture " << k;
        }
    }
}

}  // namespace
