/*
 * Converts between screen pixels and samples by one pixel-centre rule, used in both directions so
 * that drawing and hit testing agree. The scale must be above zero.
 */
#include "viewer/ViewMapping.h"

#include <cmath>

ViewMapping::ViewMapping(double zoomPercent, int32_t pictureWidth, int32_t pictureHeight)
    : scale_(zoomPercent / 100.0), width_(pictureWidth), height_(pictureHeight) {}

int32_t ViewMapping::canvasWidth() const {
    return Edge(width_);
}

int32_t ViewMapping::canvasHeight() const {
    return Edge(height_);
}

int32_t ViewMapping::SampleIndex(int32_t p) const {
    return static_cast<int32_t>(std::floor((p + 0.5) / scale_));
}

// At 200 %, sample 1 starts at ceil(1.5) = 2, and pixel 2 maps back to floor(1.25) = 1.
int32_t ViewMapping::Edge(int32_t i) const {
    // The smallest p with (p + 0.5) / scale >= i.
    return static_cast<int32_t>(std::ceil(i * scale_ - 0.5));
}

std::optional<ViewMapping::Sample> ViewMapping::SampleAt(int32_t x, int32_t y) const {
    // The check below tests only the upper bounds.
    if (x < 0 || y < 0) {
        return std::nullopt;
    }
    const Sample sample{SampleIndex(x), SampleIndex(y)};
    if (sample.x >= width_ || sample.y >= height_) {
        return std::nullopt;
    }
    return sample;
}
