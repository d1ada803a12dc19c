#pragma once

#include <cstdint>
#include <optional>

// Between a zoomed picture's pixels on screen and its samples. A screen pixel shows the
// sample its centre falls into, which is what a painter drawing the picture scaled with
// nearest-neighbour sampling shows there: pixel p shows sample floor((p + 0.5) / scale).
// Coordinates are in the zoomed picture's own pixels, scrolling already added.
class ViewMapping {
public:
    struct Sample {
        int32_t x;
        int32_t y;
    };

    ViewMapping(double zoomPercent, int32_t pictureWidth, int32_t pictureHeight);

    double scale() const { return scale_; }
    // The zoomed picture's size in screen pixels.
    int32_t canvasWidth() const;
    int32_t canvasHeight() const;
    // The sample shown at pixel (x, y); none outside the picture.
    std::optional<Sample> SampleAt(int32_t x, int32_t y) const;
    // The first screen pixel (column or row) that shows sample index i along one side;
    // Edge(i + 1) is one past its last.
    int32_t Edge(int32_t i) const;
    // The sample index along one side shown at pixel p, not bounded by the picture.
    int32_t SampleIndex(int32_t p) const;

private:
    double scale_;
    int32_t width_;
    int32_t height_;
};
