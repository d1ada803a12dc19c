/*
 * Closes the places a prediction step left unwritten, in each of the three planes. A sample is a
 * hole while its entry in the filled plane is 0, and every pass sets that entry to 1 as it writes,
 * so a later pass works on what the earlier ones left. Gaps of one or two samples are averaged
 * from their ends, first along rows and then along columns. What remains is cut into rectangles
 * and patched from the reference plane, so the order of the three passes is part of the result.
 */
#include "ReferenceHoleFilling.h"

#include <algorithm>
#include <cstdint>

namespace {

// Halves round up: 10 and 13 give (10 + 13 + 1) >> 1 = 12.
uint8_t Mean(int32_t a, int32_t b) {
    return static_cast<uint8_t>((a + b + 1) >> 1);
}

int32_t UnfilledRun(const PaddedPlane& filled, int32_t x, int32_t y, int32_t width) {
    int32_t n = 0;
    while (x + n < width && filled.At(x + n, y) == 0) {
        ++n;
    }
    return n;
}

// Calls take(x, y, n) for every run of n unfilled samples from (x, y), row by row, left
// to right, and goes on after the run, so take may fill it.
template <typename Take>
void EachUnfilledRun(const PaddedPlane& filled, const Take& take) {
    const int32_t w = filled.areaWidth();
    for (int32_t y = 0; y < filled.areaHeight(); ++y) {
        int32_t x = 0;
        while (x < w) {
            if (filled.At(x, y) != 0) {
                ++x;
                continue;
            }
            const int32_t n = UnfilledRun(filled, x, y, w);
            take(x, y, n);
            x += n;
        }
    }
}

// A gap at the left edge takes its right end for both sides, and one at the right edge its left
// end, so it is filled with a plain copy of the one neighbour it has.
void FillRowGaps(PaddedPlane& predicted, PaddedPlane& filled) {
    const int32_t w = predicted.areaWidth();
    EachUnfilledRun(filled, [&](int32_t x, int32_t y, int32_t n) {
        if (n <= 2) {
            const int32_t left = x > 0 ? predicted.At(x - 1, y) : predicted.At(x + n, y);
            const int32_t right = x + n < w ? predicted.At(x + n, y) : left;
            // Both ends were read before the first write, so the two samples of a gap get the same
            // value instead of a ramp.
            for (int32_t i = 0; i < n; ++i) {
                predicted.At(x + i, y) = Mean(left, right);
                filled.At(x + i, y) = 1;
            }
        }
    });
}

void FillColumnGaps(PaddedPlane& predicted, PaddedPlane& filled) {
    const int32_t h = predicted.areaHeight();
    for (int32_t x = 0; x < predicted.areaWidth(); ++x) {
        int32_t start = -1;
        // The gap covers rows start to end - 1. One longer than two samples is left for the
        // rectangle pass, but start is reset either way so that the next gap is measured afresh.
        const auto close = [&](int32_t end) {
            if (end - start <= 2) {
                const int32_t up = start > 0 ? predicted.At(x, start - 1) : predicted.At(x, end);
                const int32_t down = end < h ? predicted.At(x, end) : up;
                for (int32_t y = start; y < end; ++y) {
                    predicted.At(x, y) = Mean(up, down);
                    filled.At(x, y) = 1;
                }
            }
            start = -1;
        };
        for (int32_t y = 0; y < h; ++y) {
            if (filled.At(x, y) == 0) {
                start = start < 0 ? y : start;
            } else if (start >= 0) {
                close(y);
            }
        }
        // A gap that reaches the bottom meets no filled sample to close it in the loop above.
        if (start >= 0) {
            close(h);
        }
    }
}

// The template is the row above the hole with its corners and the columns beside it
// down to the row below; candidates lie 8 before to 7 after the hole's corner.
void FillRectangles(PaddedPlane& predicted, PaddedPlane& filled, const PaddedPlane& reference) {
    const int32_t w = predicted.areaWidth();
    const int32_t h = predicted.areaHeight();
    EachUnfilledRun(filled, [&](int32_t x, int32_t y, int32_t n) {
        // The hole grows downwards while the next row has a run with the same left end and the
        // same length. A row that differs starts a rectangle of its own later.
        int32_t d = 1;
        while (y + d < h && filled.At(x - 1, y + d) != 0 && UnfilledRun(filled, x, y + d, w) == n) {
            ++d;
        }
        // These stand when no candidate fits the plane, for instance when n exceeds w - 2: the
        // patch then comes from the hole's own position.
        int32_t sourceX = x;
        int32_t sourceY = y;
        int64_t best = INT64_MAX;
        for (int32_t ty = std::max(y - 8, 0); ty <= std::min(y + 7, h - d - 1); ++ty) {
            // Here tx is the template's left column, so the patch starts at tx + 1, and the limit
            // w - n - 2 keeps the right-hand column inside. With x = 20, n = 4 and w = 176, tx
            // runs from 12 to 27 and the patch starts at 13 to 28.
            for (int32_t tx = std::max(x - 8, 0); tx <= std::min(x + 7, w - n - 2); ++tx) {
                int64_t cost = 0;
                const auto add = [&cost](int32_t a, int32_t b) { cost += (a - b) * (a - b); };
                for (int32_t k = 0; k <= n + 1; ++k) {
                    add(predicted.At(x - 1 + k, y - 1), reference.At(tx + k, ty));
                }
                // Starting at 0 counts both upper corners a second time, after the row loop has
                // added them. The last row compared is y + d - 1, the bottom row of the hole.
                for (int32_t k = 0; k <= d; ++k) {
                    add(predicted.At(x - 1, y - 1 + k), reference.At(tx, ty + k));
                    add(predicted.At(x + n, y - 1 + k), reference.At(tx + n + 1, ty + k));
                }
                // On a tie the earlier candidate stays, so the scan order, top to bottom and then
                // left to right, is part of the result.
                if (cost < best) {
                    best = cost;
                    sourceX = tx + 1;
                    sourceY = ty + 1;
                }
            }
        }
        for (int32_t j = 0; j < d; ++j) {
            for (int32_t i = 0; i < n; ++i) {
                predicted.At(x + i, y + j) = reference.At(sourceX + i, sourceY + j);
                filled.At(x + i, y + j) = 1;
            }
        }
    });
}

}  // namespace

void ReferenceFillHoles(PredictionEngine& engine) {
    for (int32_t plane = 0; plane < 3; ++plane) {
        PaddedPlane& predicted = engine.predicted().plane(plane);
        PaddedPlane& filled = engine.filled().plane(plane);
        FillRowGaps(predicted, filled);
        FillColumnGaps(predicted, filled);
        FillRectangles(predicted, filled, engine.reference().plane(plane));
    }
}
