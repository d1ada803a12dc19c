#include "codec/Ssim.h"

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

// The two functions that take the time are also built for processors with 256-bit vectors,
// chosen when the program starts; both builds compute the same integers and floats (no
// fused multiply-add comes with that target).
__attribute__((target_clones("avx2", "default"))) void SsimMeter::SumBlockRow(
    const uint8_t* a, int32_t aStride, const uint8_t* b, int32_t bStride, int32_t blocks,
    BlockRow& sums) {
    // Column sums over the block row's four rows first, one kind of sum to a loop: loops
    // over whole rows with one output each, which the compiler turns into vector code.
    const auto width = static_cast<size_t>(blocks) * 4;
    const uint8_t* x[4];
    const uint8_t* y[4];
    for (int32_t row = 0; row < 4; ++row) {
        x[row] = a + static_cast<ptrdiff_t>(row) * aStride;
        y[row] = b + static_cast<ptrdiff_t>(row) * bStride;
    }
    const auto columnSums = [width, &x, &y](std::vector<int32_t>& out, auto term) {
        out.resize(width);
        int32_t* column = out.data();
        for (size_t c = 0; c < width; ++c) {
            column[c] = term(x[0][c], y[0][c]) + term(x[1][c], y[1][c]) + term(x[2][c], y[2][c]) +
                        term(x[3][c], y[3][c]);
        }
    };
    columnSums(columns_.a, [](int32_t p, int32_t) { return p; });
    columnSums(columns_.b, [](int32_t, int32_t q) { return q; });
    columnSums(columns_.squares, [](int32_t p, int32_t q) { return p * p + q * q; });
    columnSums(columns_.products, [](int32_t p, int32_t q) { return p * q; });
    const auto blockSums = [blocks](const std::vector<int32_t>& column, std::vector<int32_t>& out) {
        out.resize(static_cast<size_t>(blocks));
        for (size_t block = 0; block < out.size(); ++block) {
            const int32_t* c = column.data() + block * 4;
            out[block] = c[0] + c[1] + c[2] + c[3];
        }
    };
    blockSums(columns_.a, sums.a);
    blockSums(columns_.b, sums.b);
    blockSums(columns_.squares, sums.squares);
    blockSums(columns_.products, sums.products);
}

__attribute__((target_clones("avx2", "default"))) float SsimMeter::WindowRow(int32_t blocksAcross) {
    const auto windows = static_cast<size_t>(blocksAcross - 1);
    // Each window is four blocks: this row's and the one above, each with its right
    // neighbour.
    const auto window = [windows](const std::vector<int32_t>& upper,
                                  const std::vector<int32_t>& lower, std::vector<int32_t>& out) {
        out.resize(windows);
        for (size_t k = 0; k < windows; ++k) {
            out[k] = upper[k] + upper[k + 1] + lower[k] + lower[k + 1];
        }
    };
    window(upper_.a, lower_.a, windows_.a);
    window(upper_.b, lower_.b, windows_.b);
    window(upper_.squares, lower_.squares, windows_.squares);
    window(upper_.products, lower_.products, windows_.products);
    values_.resize(windows);
    for (size_t k = 0; k < windows; ++k) {
        values_[k] =
            WindowSsim(windows_.a[k], windows_.b[k], windows_.squares[k], windows_.products[k]);
    }
    // Added up in order in single precision, as the filter adds them.
    float row = 0.0F;
    for (const float value : values_) {
        row += value;
    }
    return row;
}

double SsimMeter::Plane(const uint8_t* a, int32_t aStride, const uint8_t* b, int32_t bStride,
                        int32_t width, int32_t height) {
    const int32_t blocksAcross = width / 4;
    const int32_t blocksDown = height / 4;
    if (blocksAcross < 2 || blocksDown < 2) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    SumBlockRow(a, aStride, b, bStride, blocksAcross, lower_);
    double total = 0.0;
    for (int32_t blockRow = 1; blockRow < blocksDown; ++blockRow) {
        std::swap(upper_, lower_);
        const ptrdiff_t offset = static_cast<ptrdiff_t>(blockRow) * 4;
        SumBlockRow(a + offset * aStride, aStride, b + offset * bStride, bStride, blocksAcross,
                    lower_);
        total += static_cast<double>(WindowRow(blocksAcross));
    }
    return total / (static_cast<double>(blocksAcross - 1) * (blocksDown - 1));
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
