/*
 * Checks the PSNR chain from bottom to top: squared error summed over a plane, that sum turned
 * into decibels, the three plane values added to a CodecStats, and the averages read back from it.
 * The last test runs the same chain through CMP4Filter, which keeps separate sums for the encoder
 * and the decoder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "codec/CMP4Filter.h"
#include "codec/Psnr.h"

namespace {

TEST(PsnrTest, PlaneSseCoversOnlyTheGivenColumnsOfEachRow) {
    // Two rows of stride 4, of which 3 columns count; the fourth column differs wildly.
    const std::vector<uint8_t> a = {10, 20, 30, 0, 40, 50, 60, 0};
    const std::vector<uint8_t> b = {11, 18, 30, 255, 40, 53, 56, 255};
    // The ignored fourth column would add 255 * 255 = 65025 per row, so a sum of 30 shows that the
    // stride only steps between rows.
    EXPECT_EQ(PlaneSse(a.data(), b.data(), 4, 3, 2), 1U + 4U + 0U + 0U + 9U + 16U);
    EXPECT_EQ(PlaneSse(a.data(), b.data(), 4, 3, 0), 0U);
}

TEST(PsnrTest, PlaneSseDoesNotOverflowThirtyTwoBits) {
    // 300 x 300 samples that differ by 255 sum to 5852250000, above 2^32.
    const std::vector<uint8_t> black(300 * 300, 0);
    const std::vector<uint8_t> white(300 * 300, 255);
    EXPECT_EQ(PlaneSse(black.data(), white.data(), 300, 300, 300), 5852250000ULL);
    // Nor within one row: 70000 such samples sum to 4551750000.
    const std::vector<uint8_t> wideBlack(70000, 0);
    const std::vector<uint8_t> wideWhite(70000, 255);
    // A 32-bit row sum widened only when added to the total would pass the check above, where a
    // row reaches 19507500, and fail here.
    EXPECT_EQ(PlaneSse(wideBlack.data(), wideWhite.data(), 70000, 70000, 1), 4551750000ULL);
}

TEST(PsnrTest, PsnrFromSseFollowsTheFixedConstant) {
    // 176 * 144 = 25344, so the mean error is 1 and the result is the constant itself; a hundred
    // times the error costs 20 dB.
    EXPECT_FLOAT_EQ(PsnrFromSse(25344, 176, 144), 48.131F);
    EXPECT_FLOAT_EQ(PsnrFromSse(2534400, 176, 144), 28.131F);
    // Zero error has no finite PSNR, so 0 stands in for it.
    EXPECT_FLOAT_EQ(PsnrFromSse(0, 176, 144), 0.0F);
}

TEST(PsnrTest, PictureWithAnErrorFreePlaneIsNotCounted) {
    CodecStats stats;
    // The error-free U plane rejects the whole picture: Y and V add nothing either, which keeps
    // the sums in step with frames.
    AddPicturePsnr(stats, 25344, 0, 6336, 176, 144);
    EXPECT_EQ(stats.frames, 0);
    EXPECT_EQ(stats.sumY, 0.0F);
    EXPECT_EQ(stats.sumU, 0.0F);
    EXPECT_EQ(stats.sumV, 0.0F);

    // Chroma planes are a quarter of the luma plane: 6336 is a mean error of 1.
    AddPicturePsnr(stats, 25344, 6336, 633600, 176, 144);
    EXPECT_EQ(stats.frames, 1);
    EXPECT_FLOAT_EQ(stats.sumY, 48.131F);
    EXPECT_FLOAT_EQ(stats.sumU, 48.131F);
    EXPECT_FLOAT_EQ(stats.sumV, 28.131F);
}

TEST(PsnrTest, AveragesArePerPictureMeansAndNanWhenEmpty) {
    const PlanePsnr empty = AveragePsnr(CodecStats{});
    EXPECT_TRUE(std::isnan(empty.y));
    EXPECT_TRUE(std::isnan(empty.u));
    EXPECT_TRUE(std::isnan(empty.v));

    CodecStats stats{30.0F + 40.0F, 20.0F, 10.0F, 2};
    const PlanePsnr average = AveragePsnr(stats);
    EXPECT_FLOAT_EQ(average.y, 35.0F);
    EXPECT_FLOAT_EQ(average.u, 10.0F);
    EXPECT_FLOAT_EQ(average.v, 5.0F);
}

TEST(PsnrTest, FilterAccumulatesWithItsOwnPictureSizes) {
    CMP4Filter filter;
    XvidEncoderParams params;
    params.width = 176;
    params.height = 144;
    filter.SetEncoderParams(params);
    XvidSettings settings;
    settings.width = 352;
    settings.height = 288;
    filter.SetSettings(settings);

    // Each error equals its plane's sample count, as in 352 * 288 = 101376 for the decoder, so a
    // size taken from the wrong side would miss 48.131.
    filter.AddEncoderPsnr(25344, 6336, 6336);
    filter.AddDecoderPsnr(101376, 25344, 25344);
    // The zero U error keeps this picture out, so the decoder count stays at 1.
    filter.AddDecoderPsnr(101376, 0, 25344);
    EXPECT_FLOAT_EQ(filter.GetEncoderPsnr().y, 48.131F);
    EXPECT_FLOAT_EQ(filter.GetDecoderPsnr().v, 48.131F);
    EXPECT_EQ(filter.GetSettings().psnr.frames, 1);
    EXPECT_EQ(filter.GetEncoderParams().psnr.frames, 1);
}

}  // namespace
