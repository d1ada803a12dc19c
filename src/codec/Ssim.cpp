#include "codec/Ssim.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

namespace {

// The constants of the 8 x 8 window in sums over its 64 samples: (K1 L)^2 and (K2 L)^2
// scaled as the sums are.
constexpr int32_t kC1 = static_cast<int32_t>(.01 * .01 * 255 * 255 * 64 + .5);
constexpr int32_t kC2 = static_cast<int32_t>(.03 * .03 * 255 * 255 * 64 * 63 + .5);

// One window from its sums of a, b, a^2 + b^2 and a b.
float WindowSsim(int32_t sumA, int32_t sumB, int32_t sumSquares, int32_t sumProducts) {
    const int32_t variances = sumSquares * 64 - sumA * sumA - sumB * sumB;
    const int32_t covariance = sumProducts * 64 - sumA * sumB;
    return static_cast<float>(2 * sumA * sumB + kC1) * static_cast<float>(2 * covariance + kC2) /
           (static_cast<float>(sumA * sumA + sumB * sumB + kC1) *
            static_cast<float>(variances + kC2));
}

}  // namespace

// On x86-64 built also for processors with 256-bit vectors, chosen when the program starts;
// both builds compute the same integers and floats (no fused multiply-add comes with that
// target).
#if defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
void SsimMeter::WindowValues(int32_t windows, float* out) const {
    // Each window is four blocks: this row's and the one above, each with its right
    // neighbour.
    const auto window = [](const std::vector<int32_t>& upper, const std::vector<int32_t>& lower,
                           int32_t k) {
        const auto i = static_cast<size_t>(k);
        return upper[i] + upper[i + 1] + lower[i] + lower[i + 1];
    };
    for (int32_t k = 0; k < windows; ++k) {
        out[k] = WindowSsim(window(upper_.a, lower_.a, k), window(upper_.b, lower_.b, k),
                            window(upper_.squares, lower_.squares, k),
                            window(upper_.products, lower_.products, k));
    }
}

double SsimMeter::Plane(const uint8_t* a, int32_t aStride, const uint8_t* b, int32_t bStride,
                        int32_t width, int32_t height) {
    const int32_t blocksAcross = width / 4;
    const int32_t blocksDown = height / 4;
    if (blocksAcross < 2 || blocksDown < 2) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const int32_t windows = blocksAcross - 1;
    const int32_t rows = blocksDown - 1;
    values_.resize(static_cast<size_t>(windows) * static_cast<size_t>(rows));
    SumSsimBlocks(a, aStride, b, bStride, blocksAcross, lower_, scratch_);
    for (int32_t row = 0; row < rows; ++row) {
        std::swap(upper_, lower_);
        const ptrdiff_t offset = static_cast<ptrdiff_t>(row + 1) * 4;
        SumSsimBlocks(a + offset * aStride, aStride, b + offset * bStride, bStride, blocksAcross,
                      lower_, scratch_);
        WindowValues(windows, values_.data() + static_cast<ptrdiff_t>(row) * windows);
    }
    // A row's windows are added up in order in single precision, as the filter adds them,
    // and the rows in double. Eight rows are added side by side so that no sum waits on the
    // one before it.
    constexpr int32_t kRowsTogether = 8;
    double total = 0.0;
    for (int32_t first = 0; first < rows; first += kRowsTogether) {
        const int32_t count = std::min(kRowsTogether, rows - first);
        const float* value = values_.data() + static_cast<ptrdiff_t>(first) * windows;
        float sums[kRowsTogether] = {};
        for (int32_t k = 0; k < windows; ++k) {
            for (int32_t r = 0; r < count; ++r) {
                sums[r] += value[static_cast<ptrdiff_t>(r) * windows + k];
            }
        }
        for (int32_t r = 0; r < count; ++r) {
            total += static_cast<double>(sums[r]);
        }
    }
    return total / (static_cast<double>(windows) * rows);
}

PictureSsim SsimMeter::Picture(const uint8_t* a, const uint8_t* b, FrameGeometry geometry) {
    const int32_t w = geometry.width;
    const int32_t h = geometry.height;
    const int32_t cw = geometry.chromaWidth();
    const int32_t ch = geometry.chromaHeight();
    PictureSsim ssim;
    ssim.y = Plane(a, w, b, w, w, h);
    ssim.u = Plane(a + geometry.uOffset(), cw, b + geometry.uOffset(), cw, cw, ch);
    ssim.v = Plane(a + geometry.vOffset(), cw, b + geometry.vOffset(), cw, cw, ch);
    ssim.all = WeightedSsim(ssim.y, ssim.u, ssim.v, geometry);
    return ssim;
}

double WeightedSsim(double y, double u, double v, FrameGeometry geometry) {
    const double luma = static_cast<double>(geometry.width) * geometry.height;
    const double chroma = static_cast<double>(geometry.chromaWidth()) * geometry.chromaHeight();
    return (luma * y + chroma * (u + v)) / (luma + 2 * chroma);
}

void SsimSums::Add(const PictureSsim& ssim) {
    if (std::isnan(ssim.all)) {
        return;
    }
    sumY += ssim.y;
    sumAll += ssim.all;
    pictures += 1;
}
