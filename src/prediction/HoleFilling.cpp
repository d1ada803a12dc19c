// Giving a value to every sample of the predicted picture that no block reached.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "prediction/PredictionEngine.h"
#include "prediction/ZeroRuns.h"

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
        ForEachZeroRun(f, w, [p, f, w](int32_t c, int32_t n) {
            if (n <= 2) {
                const int32_t left = c > 0 ? p[c - 1] : p[c + n];
                const int32_t right = c + n < w ? p[c + n] : left;
                std::memset(p + c, Mean(left, right), static_cast<size_t>(n));
                std::memset(f + c, 1, static_cast<size_t>(n));
            }
        });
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
    // Which columns have a gap open (1) or not (0), and how many have one.
    uint8_t* open = columnGapOpen_.data();
    std::fill_n(open, w, 0);
    int32_t openTotal = 0;
    constexpr uint64_t kAllFilled = 0x0101010101010101ULL;
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* f = filled.Row(r);
        int32_t c = 0;
        while (c < w) {
            if (openTotal == 0) {
                // With no gap open, only an unfilled sample changes anything.
                const void* gap = std::memchr(f + c, 0, static_cast<size_t>(w - c));
                if (gap == nullptr) {
                    break;
                }
                c = static_cast<int32_t>(static_cast<const uint8_t*>(gap) - f);
            } else if ((c & 7) == 0 && c + 8 <= w) {
                // Eight columns change nothing when each is unfilled exactly where its gap
                // is open: filled bytes are 0 or 1, so flipping them gives the open ones.
                uint64_t chunk = 0;
                uint64_t opened = 0;
                std::memcpy(&chunk, f + c, sizeof chunk);
                std::memcpy(&opened, open + c, sizeof opened);
                if ((chunk ^ kAllFilled) == opened) {
                    c += 8;
                    continue;
                }
            }
            if (f[c] == 0) {
                if (open[c] == 0) {
                    gapStart[c] = r;
                    open[c] = 1;
                    ++openTotal;
                }
            } else if (open[c] != 0) {
                closeGap(c, r);
                open[c] = 0;
                --openTotal;
            }
            ++c;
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
                                                              int32_t height) {
    const PaddedPlane& predicted = predicted_.plane(plane);
    const PaddedPlane& reference = reference_.plane(plane);
    const ptrdiff_t predictedStride = predicted.stride();
    const ptrdiff_t referenceStride = reference.stride();
    // Candidates lie 8 before to 7 after the hole's corner in each direction, and must
    // keep the template inside the picture.
    const int32_t firstX = column - 8;
    const int32_t lowX = std::max(firstX, 0);
    const int32_t highX = std::min(column + 7, predicted.areaWidth() - width - 2);
    const int32_t lowY = std::max(row - 8, 0);
    const int32_t highY = std::min(row + 7, predicted.areaHeight() - height - 1);
    if (lowX > highX || lowY > highY) {
        return {column, row};
    }
    // The template: an upside-down U around the hole, each side with its corners, the top
    // row first, as it is the likeliest to rule a row of candidates out early.
    const uint8_t* topRow = predicted.Row(row - 1) + column - 1;
    const uint8_t* rightColumn = topRow + width + 1;
    patchSearch_.Start();
    for (int32_t k = 0; k <= width + 1; ++k) {
        patchSearch_.Add(topRow[k], k);
    }
    for (int32_t k = 0; k <= height; ++k) {
        patchSearch_.Add(topRow[k * predictedStride], k * referenceStride);
        patchSearch_.Add(rightColumn[k * predictedStride], k * referenceStride + width + 1);
    }
    // Lane i of a row of candidates starts at column firstX + i; lanes outside the valid
    // range read the plane's margin and are never chosen.
    const PatchSearch::Match match =
        patchSearch_.Best(reference.Row(lowY) + firstX, referenceStride, highY - lowY + 1,
                          lowX - firstX, highX - firstX);
    if (!match.found) {
        return {column, row};
    }
    return {firstX + match.lane + 1, lowY + match.row + 1};
}
