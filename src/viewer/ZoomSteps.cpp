/*
 * Steps through the ascending zoom table and computes the zoom that fits a picture into an area.
 */
#include "viewer/ZoomSteps.h"

#include <algorithm>

double ZoomInFrom(double percent) {
    for (double step : kZoomSteps) {
        if (step > percent) {
            return step;
        }
    }
    return kZoomSteps.back();
}

double ZoomOutFrom(double percent) {
    for (auto step = kZoomSteps.rbegin(); step != kZoomSteps.rend(); ++step) {
        if (*step < percent) {
            return *step;
        }
    }
    return kZoomSteps.front();
}

// A 352 x 288 picture in 800 x 600 gives min(2.27, 2.08), about 208 %. An empty side gives 100,
// which also avoids dividing by zero.
double FitZoom(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight) {
    if (pictureWidth <= 0 || pictureHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) {
        return 100;
    }
    const double fit = 100.0 * std::min(static_cast<double>(areaWidth) / pictureWidth,
                                        static_cast<double>(areaHeight) / pictureHeight);
    return std::clamp(fit, kZoomSteps.front(), kZoomSteps.back());
}
