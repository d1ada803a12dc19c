// Giving a value to every sample of the predicted picture that no block reached.
#include <climits>
#include <cstdint>
#include <cstring>

#include "prediction/PredictionEngine.h"

namespace {

uint8_t Mean(int32_t a, int32_t b) {
    return static_cast<uint8_t>((a + b + 1) >> 1);
}

}  // namespace

void PredictionEngine::fillHoles() {
    for (int32_t plane = 0; plane < 3; ++plane) {
        FillShortRowGaps(plane);
        FillShortColumnGaps(plane);
        FillRectangles(plane);
    }
}

void PredictionEngine::FillShortRowGaps(int32_t plane) {
    PaddedPlane& predicted = predicted_.plane(plane);
    PaddedPlane& filled = filled_.plane(plane);
    const int32_t w = predicted.areaWidth();
    for (int32_t r = 0; r < predicted.areaHeight(); ++r) {
        uint8_t* p = predicted.Row(r);
        uint8_t* f = filled.Row(r);
        int32_t c = 0;
        while (c < w) {
            const void* gap = std::memchr(f + c, 0, static_cast<size_t>(w - c));
            if (gap == nullptr) {
                break;
            }
            c = static_cast<int32_t>(static_cast<const uint8_t*>(gap) - f);
            int32_t n = 0;
            while (c + n < w && f[c + n] == 0) {
                ++n;
            }
            if (n <= 2) {
                const int32_t left = c > 0 ? p[c - 1] : p[c + n];
                const int32_t right = c + n < w ? p[c + n] : left;
                std::memset(p + c, Mean(left, right), static_cast<size_t>(n));
                std::memset(f + c, 1, static_cast<size_t>(n));
            }
            c += n;
        }
    }
}

// Each column is walked from the top on its own, and a fill only writes samples the
// walk has passed, so sweeping all columns row by row gives the same result with the
// rows read in memory order.
void PredictionEngine::FillShortColumnGaps(int32_t plane) {
    PaddedPlane& predicted = predicted_.plane(plane);
    PaddedPlane& filled = filled_.plane(plane);
    const int32_t w = predicted.areaWidth();
    const int32_t h = predicted.areaHeight();
    int32_t* gapStart = columnGapStart_.data();
    std::fill_n(gapStart, w, -1);
    const auto closeGap = [&](int32_t c, int32_t end) {
        const int32_t start = gapStart[c];
        gapStart[c] = -1;
        if (end - start > 2) {
            return;
        }
        const int32_t up = start > 0 ? predicted.At(c, start - 1) : predicted.At(c, end);
        const int32_t down = end < h ? predicted.At(c, end) : up;
        for (int32_t r = start; r < end; ++r) {
            predicted.At(c, r) = Mean(up, down);
            filled.At(c, r) = 1;
        }
    };
    // Open gaps per group of eight columns.
    int32_t* openGaps = columnGroupGaps_.data();
    std::fill_n(openGaps, (w + 7) / 8, 0);
    constexpr uint64_t kAllFilled = 0x0101010101010101ULL;
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* f = filled.Row(r);
        for (int32_t c = 0; c < w; ++c) {
            // Eight filled samples in columns with no gap open change nothing.
            if ((c & 7) == 0 && c + 8 <= w && openGaps[c >> 3] == 0) {
                uint64_t chunk = 0;
                std::memcpy(&chunk, f + c, sizeof chunk);
                if (chunk == kAllFilled) {
                    c += 7;
                    continue;
                }
            }
            if (f[c] == 0) {
                openGaps[c >> 3] += gapStart[c] < 0 ? 1 : 0;
                if (gapStart[c] < 0) {
                    gapStart[c] = r;
                }
            } else if (gapStart[c] >= 0) {
                closeGap(c, r);
                --openGaps[c >> 3];
            }
        }
    }
    for (int32_t c = 0; c < w; ++c) {
        if (gapStart[c] >= 0) {
            closeGap(c, h);
        }
    }
}

void PredictionEngine::FillRectangles(int32_t plane) {
    PaddedPlane& predicted = predicted_.plane(plane);
    PaddedPlane& filled = filled_.plane(plane);
    const PaddedPlane& reference = reference_.plane(plane);
    const int32_t w = predicted.areaWidth();
    const int32_t h = predicted.areaHeight();
    const auto holeRun = [&](int32_t row, int32_t column) {
        const uint8_t* f = filled.Row(row);
        int32_t n = 0;
        while (column + n < w && f[column + n] == 0) {
            ++n;
        }
        return n;
    };
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* f = filled.Row(r);
        int32_t c = 0;
        while (c < w) {
            const void* hole = std::memchr(f + c, 0, static_cast<size_t>(w - c));
            if (hole == nullptr) {
                break;
            }
            c = static_cast<int32_t>(static_cast<const uint8_t*>(hole) - f);
            const int32_t n = holeRun(r, c);
            int32_t d = 1;
            // Column c - 1 lies in the margin for a hole starting at column 0.
            while (r + d < h && filled.At(c - 1, r + d) != 0 && holeRun(r + d, c) == n) {
                ++d;
            }
            const auto [sourceColumn, sourceRow] = BestPatchSource(plane, r, c, n, d);
            for (int32_t k = 0; k < d; ++k) {
                std::memcpy(predicted.Row(r + k) + c, reference.Row(sourceRow + k) + sourceColumn,
                            static_cast<size_t>(n));
                std::memset(filled.Row(r + k) + c, 1, static_cast<size_t>(n));
            }
            c += n;
        }
    }
}

std::pair<int32_t, int32_t> PredictionEngine::BestPatchSource(int32_t plane, int32_t row,
                                                              int32_t column, int32_t width,
                                                              int32_t height) const {
    const PaddedPlane& predicted = predicted_.plane(plane);
    const PaddedPlane& reference = reference_.plane(plane);
    const int32_t w = predicted.areaWidth();
    const int32_t h = predicted.areaHeight();
    const ptrdiff_t predictedStride = predicted.stride();
    const ptrdiff_t referenceStride = reference.stride();
    int64_t best = INT32_MAX;
    std::pair<int32_t, int32_t> source{column, row};
    // The template: an upside-down U around the hole, each side with its corners.
    const uint8_t* leftColumn = predicted.Row(row - 1) + column - 1;
    const uint8_t* topRow = leftColumn;
    const uint8_t* rightColumn = predicted.Row(row - 1) + column + width;
    for (int32_t ty = std::max(row - 8, 0); ty <= row + 7 && ty + height < h; ++ty) {
        for (int32_t tx = std::max(column - 8, 0); tx <= column + 7 && tx + width + 1 < w; ++tx) {
            const uint8_t* candidate = reference.Row(ty) + tx;
            int64_t cost = 0;
            const uint8_t* candidateRight = candidate + width + 1;
            for (int32_t k = 0; k <= height; ++k) {
                const int32_t left =
                    leftColumn[k * predictedStride] - candidate[k * referenceStride];
                const int32_t right =
                    rightColumn[k * predictedStride] - candidateRight[k * referenceStride];
                cost += left * left + right * right;
            }
            for (int32_t k = 0; k <= width + 1 && cost < best; ++k) {
                const int32_t d = topRow[k] - candidate[k];
                cost += d * d;
            }
            if (cost < best) {
                best = cost;
                source = {tx + 1, ty + 1};
            }
        }
    }
    return source;
}
