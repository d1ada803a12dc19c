// Giving a value to every sample of the predicted picture that no block reached.
#include <climits>
#include <cstdint>

#include "prediction/PredictionEngine.h"

void PredictionEngine::fillHoles() {
    for (int32_t plane = 0; plane < 3; ++plane) {
        FillShortGaps(plane, true);
        FillShortGaps(plane, false);
        FillRectangles(plane);
    }
}

void PredictionEngine::FillShortGaps(int32_t plane, bool alongRows) {
    PaddedPlane& predicted = predicted_.plane(plane);
    PaddedPlane& filled = filled_.plane(plane);
    const int32_t lines = alongRows ? predicted.areaHeight() : predicted.areaWidth();
    const int32_t length = alongRows ? predicted.areaWidth() : predicted.areaHeight();
    const auto sample = [&](PaddedPlane& p, int32_t line, int32_t position) -> uint8_t& {
        return alongRows ? p.At(position, line) : p.At(line, position);
    };
    for (int32_t line = 0; line < lines; ++line) {
        int32_t position = 0;
        while (position < length) {
            if (sample(filled, line, position) == 1) {
                ++position;
                continue;
            }
            int32_t n = 0;
            while (position + n < length && sample(filled, line, position + n) == 0) {
                ++n;
            }
            if (n <= 2) {
                const int32_t before = position > 0 ? sample(predicted, line, position - 1)
                                                    : sample(predicted, line, position + n);
                const int32_t after =
                    position + n < length ? sample(predicted, line, position + n) : before;
                const auto value = static_cast<uint8_t>((before + after + 1) >> 1);
                for (int32_t k = position; k < position + n; ++k) {
                    sample(predicted, line, k) = value;
                    sample(filled, line, k) = 1;
                }
            }
            position += n;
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
        int32_t n = 0;
        while (column + n < w && filled.At(column + n, row) == 0) {
            ++n;
        }
        return n;
    };
    for (int32_t r = 0; r < h; ++r) {
        int32_t c = 0;
        while (c < w) {
            if (filled.At(c, r) != 0) {
                ++c;
                continue;
            }
            const int32_t n = holeRun(r, c);
            int32_t d = 1;
            // Column c - 1 lies in the margin for a hole starting at column 0.
            while (r + d < h && filled.At(c - 1, r + d) != 0 && holeRun(r + d, c) == n) {
                ++d;
            }
            const auto [sourceColumn, sourceRow] = BestPatchSource(plane, r, c, n, d);
            for (int32_t k = 0; k < d; ++k) {
                for (int32_t j = 0; j < n; ++j) {
                    predicted.At(c + j, r + k) = reference.At(sourceColumn + j, sourceRow + k);
                    filled.At(c + j, r + k) = 1;
                }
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
    int64_t best = INT32_MAX;
    std::pair<int32_t, int32_t> source{column, row};
    const auto squared = [](int32_t a, int32_t b) { return int64_t{(a - b) * (a - b)}; };
    for (int32_t ty = row - 8; ty <= row + 7; ++ty) {
        for (int32_t tx = column - 8; tx <= column + 7; ++tx) {
            if (tx < 0 || ty < 0 || tx + width + 1 >= w || ty + height >= h) {
                continue;
            }
            // An upside-down U around the hole: left column, top row and right column,
            // each with its corners; a partial sum already at best cannot win.
            int64_t cost = 0;
            for (int32_t k = 0; k <= height && cost < best; ++k) {
                cost += squared(predicted.At(column - 1, row - 1 + k), reference.At(tx, ty + k));
            }
            for (int32_t k = 0; k <= width + 1 && cost < best; ++k) {
                cost += squared(predicted.At(column - 1 + k, row - 1), reference.At(tx + k, ty));
            }
            for (int32_t k = 0; k <= height && cost < best; ++k) {
                cost += squared(predicted.At(column + width, row - 1 + k),
                                reference.At(tx + width + 1, ty + k));
            }
            if (cost < best) {
                best = cost;
                source = {tx + 1, ty + 1};
            }
        }
    }
    return source;
}
