#pragma once

#include <array>

// The zoom factors, in percent, that Zoom In and Zoom Out step through. Powers of two,
// so that above 100 % every sample becomes a square of whole pixels.
inline constexpr std::array<double, 8> kZoomSteps{25, 50, 100, 200, 400, 800, 1600, 3200};

// The next step above percent (which need not be a step itself, after zoom to fit); the
// largest step stays.
double ZoomInFrom(double percent);
// The next step below percent; the smallest step stays.
double ZoomOutFrom(double percent);
// The largest zoom, between the smallest and the largest step, at which a picture of
// width x height fits into an area of areaWidth x areaHeight.
double FitZoom(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight);
