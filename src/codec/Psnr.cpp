/*
 * Measures the squared error between byte planes and turns it into PSNR values that are summed per
 * plane and averaged over the pictures counted. The errors stay exact integers until PsnrFromSse,
 * and from there on all is single precision.
 */
#include "codec/Psnr.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// 255 squared times this stays below 2 to the 32.
constexpr int32_t kColumnsPer32Bits = 65536;

}  // namespace

uint64_t PlaneSse(const uint8_t* a, const uint8_t* b, int32_t stride, int32_t width, int32_t rows) {
    uint64_t sum = 0;
    for (int32_t row = 0; row < rows; ++row) {
        const ptrdiff_t start = static_cast<ptrdiff_t>(row) * stride;
        const uint8_t* rowA = a + start;
        const uint8_t* rowB = b + start;
        // 32-bit sums over at most kColumnsPer32Bits samples cannot overflow and let the
        // compiler use packed multiply-adds.
        for (int32_t from = 0; from < width; from += kColumnsPer32Bits) {
            // A row of 70000 samples is summed as 65536 and then 4464, each part being added to
            // the 64-bit total before partSum starts again at 0.
            const int32_t to = std::min(width, from + kColumnsPer32Bits);
            uint32_t partSum = 0;
            for (int32_t column = from; column < to; ++column) {
                const int32_t difference = int32_t{rowA[column]} - int32_t{rowB[column]};
                partSum += static_cast<uint32_t>(difference * difference);
            }
            sum += partSum;
        }
    }
    return sum;
}

float PsnrFromSse(uint64_t sse, int32_t width, int32_t height) {
    if (sse == 0) {
        return 0.0F;
    }
    const float mse = static_cast<float>(sse) / static_cast<float>(int64_t{width} * height);
    // 48.131 is 20 * log10(255), the peak term, so a mean squared error of 1 gives 48.131 dB and
    // one of 100 gives 28.131 dB.
    return 48.131F - 10.0F * std::log10(mse);
}

void AddPicturePsnr(CodecStats& stats, uint64_t sseY, uint64_t sseU, uint64_t sseV, int32_t width,
                    int32_t height) {
    // The picture is dropped as a whole, since the three sums share one frame count.
    if (sseY == 0 || sseU == 0 || sseV == 0) {
        return;
    }
    stats.sumY += PsnrFromSse(sseY, width, height);
    stats.sumU += PsnrFromSse(sseU, width / 2, height / 2);
    stats.sumV += PsnrFromSse(sseV, width / 2, height / 2);
    stats.frames += 1;
}

PlanePsnr AveragePsnr(const CodecStats& stats) {
    const auto frames = static_cast<float>(stats.frames);
    return {stats.sumY / frames, stats.sumU / frames, stats.sumV / frames};
}
