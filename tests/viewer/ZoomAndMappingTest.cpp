/*
 * Checks the zoom arithmetic and the mapping between canvas pixels and picture samples, with plain
 * numbers and no widget. The zoom tests cover stepping and fitting; the mapping tests first pin
 * single pixels to samples and then sweep a whole canvas row, so that the edges and the sample
 * lookup cannot drift apart.
 */
#include <gtest/gtest.h>

#include "viewer/ViewMapping.h"
#include "viewer/ZoomSteps.h"

namespace {

TEST(ZoomSteps, StepFromAnyZoomToTheNextStepAndStopAtTheEnds) {
    // The steps double from 25 to 3200 percent. A zoom between two steps goes to its neighbours,
    // so 87.5 leads to 100 or 50, and an end step returns itself.
    const struct {
        double from;
        double in;
        double out;
    } cases[] = {
        {25, 50, 25},       {50, 100, 25},   {100, 200, 50},  {400, 800, 200},
        {3200, 3200, 1600}, {87.5, 100, 50}, {150, 200, 100}, {26, 50, 25},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZoomInFrom(c.from), c.in) << c.from;
        EXPECT_EQ(ZoomOutFrom(c.from), c.out) << c.from;
    }
}

TEST(ZoomSteps, FitShowsTheWholePictureWithinTheZoomRange) {
    EXPECT_DOUBLE_EQ(FitZoom(352, 288, 352, 288), 100);
    // The tighter direction decides: the width allows 200 percent, the height about 347.
    EXPECT_DOUBLE_EQ(FitZoom(352, 288, 704, 1000), 200);
    EXPECT_DOUBLE_EQ(FitZoom(1920, 1080, 960, 1080), 50);
    // A picture far too large for the area stops at the smallest step, a tiny one at the
    // largest.
    EXPECT_DOUBLE_EQ(FitZoom(4096, 2304, 100, 100), 25);
    EXPECT_DOUBLE_EQ(FitZoom(16, 16, 1000, 1000), 3200);
    // A picture without width has no ratio to fit, so the answer is 100.
    EXPECT_DOUBLE_EQ(FitZoom(0, 16, 100, 100), 100);
}

TEST(ViewMapping, ThePixelShowsTheSampleItsCentreFallsInto) {
    // The sample is floor((pixel + 0.5) * 100 / zoom). At 50 percent pixel 0 gives 0.5 * 2 = 1,
    // and at 150 percent pixel 2 gives 2.5 / 1.5 = 1.67, hence sample 1.
    const struct {
        double zoom;
        int32_t pixel;
        int32_t sample;
    } cases[] = {
        {100, 0, 0}, {100, 175, 175}, {400, 0, 0},  {400, 3, 0},   {400, 4, 1},
        {400, 7, 1}, {800, 15, 1},    {800, 16, 2}, {3200, 31, 0}, {3200, 32, 1},
        {50, 0, 1},  {50, 1, 3},      {25, 0, 2},   {25, 1, 6},    {150, 0, 0},
        {150, 1, 1}, {150, 2, 1},     {150, 3, 2},  {150, 4, 3},
    };
    for (const auto& c : cases) {
        const ViewMapping map(c.zoom, 176, 144);
        const auto sample = map.SampleAt(c.pixel, 0);
        ASSERT_TRUE(sample) << c.zoom << " " << c.pixel;
        EXPECT_EQ(sample->x, c.sample) << c.zoom << " " << c.pixel;
        EXPECT_EQ(map.SampleIndex(c.pixel), c.sample) << c.zoom << " " << c.pixel;
    }
}

TEST(ViewMapping, EdgesTileThePictureAndAgreeWithTheSampleUnderEachPixel) {
    for (double zoom : {25.0, 50.0, 87.5, 100.0, 150.0, 400.0, 3200.0}) {
        const ViewMapping map(zoom, 176, 144);
        EXPECT_EQ(map.Edge(0), 0) << zoom;
        for (int32_t pixel = 0; pixel < map.canvasWidth(); ++pixel) {
            const int32_t sample = map.SampleIndex(pixel);
            // A sample owns the pixels from its own edge up to, but not including, the next edge.
            // Below 100 percent some samples own none: at 50 percent pixel 0 shows sample 1, so
            // Edge(1) may not exceed 0.
            EXPECT_LE(map.Edge(sample), pixel) << zoom << " " << pixel;
            EXPECT_GT(map.Edge(sample + 1), pixel) << zoom << " " << pixel;
        }
        EXPECT_TRUE(map.SampleAt(map.canvasWidth() - 1, map.canvasHeight() - 1)) << zoom;
        EXPECT_FALSE(map.SampleAt(map.canvasWidth(), 0)) << zoom;
        EXPECT_FALSE(map.SampleAt(0, map.canvasHeight())) << zoom;
        EXPECT_FALSE(map.SampleAt(-1, 0)) << zoom;
    }
    EXPECT_EQ(ViewMapping(400, 176, 144).canvasWidth(), 704);
    EXPECT_EQ(ViewMapping(25, 176, 144).canvasHeight(), 36);
}

}  // namespace
