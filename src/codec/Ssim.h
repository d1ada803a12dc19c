#pragma once

#include <cstdint>
#include <vector>

#include "codec/SsimBlockSums.h"
#include "media/FrameGeometry.h"

// Structural similarity of one 4:2:0 picture against another, per plane, and the planes
// weighted by their sample counts into one figure (4:1:1 for 4:2:0), as ffmpeg's ssim filter
// reports it as "All".
struct PictureSsim {
    double y = 0.0;
    double u = 0.0;
    double v = 0.0;
    double all = 0.0;
};

// The planes of one picture weighted by their sample counts.
double WeightedSsim(double y, double u, double v, FrameGeometry geometry);

// Sums of the per-picture SSIM of a run, of the pictures whose SSIM is defined.
struct SsimSums {
    double sumY = 0.0;
    double sumAll = 0.0;
    int32_t pictures = 0;

    void Add(const PictureSsim& ssim);
};

// Structural similarity (Wang, Bovik, Sheikh and Simoncelli, 2004) with K1 0.01, K2 0.03
// and L 255, over the windows ffmpeg's ssim filter uses (and x264 before it): unweighted
// 8 x 8 windows every 4 samples across and down, not the paper's 11 x 11 Gaussian, so that
// the figures are those researchers compare with ffmpeg's. Each window's value is taken in
// the filter's integer and single-precision arithmetic; a plane's value is the mean over its
// windows, NaN for a plane too small to hold one. The meter keeps its working rows, so
// measuring pictures of one size allocates nothing after the first.
class SsimMeter {
public:
    double Plane(const uint8_t* a, int32_t aStride, const uint8_t* b, int32_t bStride,
                 int32_t width, int32_t height);
    // Both pictures planar Y, U, V with rows without gaps.
    PictureSsim Picture(const uint8_t* a, const uint8_t* b, FrameGeometry geometry);

private:
    // The values of the windows over the upper and lower block rows, into out.
    void WindowValues(int32_t windows, float* out) const;

    SsimBlockRow upper_;
    SsimBlockRow lower_;
    SsimBlockRow scratch_;
    // The values of all windows of the plane, a row of windows after the other.
    std::vector<float> values_;
};
