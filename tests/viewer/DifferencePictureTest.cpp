/*
 * Checks how two planar pictures are compared, as a PSNR figure per plane and as a viewable
 * picture of their difference. Flat builds inputs whose planes hold one value, so the expected
 * results follow from one subtraction per plane.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "viewer/DifferencePicture.h"

namespace {

constexpr FrameGeometry kSize{16, 8};

// Y, U and V planes each filled with one value.
std::vector<uint8_t> Flat(uint8_t y, uint8_t u, uint8_t v) {
    // The luma value fills the whole buffer first; the chroma fills then overwrite its tail from
    // uOffset() on.
    std::vector<uint8_t> picture(static_cast<size_t>(kSize.frameSize()), y);
    std::fill(picture.begin() + kSize.uOffset(), picture.begin() + kSize.vOffset(), u);
    std::fill(picture.begin() + kSize.vOffset(), picture.end(), v);
    return picture;
}

TEST(DifferencePicture, AKnownPairHasItsKnownPsnr) {
    // Luma off by 1 everywhere: MSE 1, 10 log10(255^2) = 48.13 dB; chroma U off by 4:
    // MSE 16, 12.04 dB less; V equal, which the measurement gives as 0.
    const PlanePsnr psnr = PicturePsnr(Flat(101, 132, 90), Flat(100, 128, 90), kSize);
    EXPECT_NEAR(psnr.y, 20 * std::log10(255.0), 0.01);
    EXPECT_NEAR(psnr.u, 20 * std::log10(255.0) - 10 * std::log10(16.0), 0.01);
    EXPECT_EQ(psnr.v, 0.0F);
}

TEST(DifferencePicture, ShowsTheAmplifiedDifferenceAroundMidGreyClamped) {
    std::vector<uint8_t> picture = Flat(101, 100, 0);
    std::vector<uint8_t> reference = Flat(100, 130, 255);
    // Sample 1 differs by 255 to reach the upper clamp and V by -255 to reach the lower; U at -30
    // must stay unclamped.
    picture[1] = 255;
    reference[1] = 0;
    std::vector<uint8_t> difference;
    MakeDifferencePicture(picture, reference, kSize, difference);
    ASSERT_EQ(difference.size(), static_cast<size_t>(kSize.frameSize()));
    EXPECT_EQ(difference[0], kDifferenceZero + kDifferenceGain);
    EXPECT_EQ(difference[1], 255);
    EXPECT_EQ(difference[static_cast<size_t>(kSize.uOffset())],
              kDifferenceZero - 30 * kDifferenceGain);
    EXPECT_EQ(difference.back(), 0);
}

TEST(DifferencePicture, PicturesTooShortForTheSizeShowNoDifference) {
    std::vector<uint8_t> difference;
    MakeDifferencePicture(Flat(1, 2, 3), std::vector<uint8_t>(10, 0), kSize, difference);
    EXPECT_EQ(difference, std::vector<uint8_t>(static_cast<size_t>(kSize.frameSize()),
                                               static_cast<uint8_t>(kDifferenceZero)));
    // A plane that can't be measured gives 0, the same value as equal planes, so 0 alone doesn't
    // tell the two apart.
    const PlanePsnr none = PicturePsnr(Flat(1, 2, 3), {}, kSize);
    EXPECT_EQ(none.y, 0.0F);
}

}  // namespace
