// Giving a value to every sample of the predicted picture that no block reached.
#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>

#include "prediction/PredictionEngine.h"
#include "prediction/ZeroRuns.h"

namespace {

// The rectangle search weighs sixteen candidate columns side by side, in vectors of the
// compiler's own; its loops over them would otherwise stay scalar. The vectors are 16
// bytes wide, as every x86-64 and ARM processor's are, so that they stay in registers,
// and lanes are widened by masks and shifts alone.
constexpr int32_t kPatchCandidates = 16;
using Bytes = uint8_t __attribute__((vector_size(16)));
using Words = uint16_t __attribute__((vector_size(16)));
using Sums = uint32_t __attribute__((vector_size(16)));

// The costs of sixteen candidates: candidate i in lane i / 4 of Part(i % 4). The squares
// of the even candidates arrive two to a 32-bit lane, candidate 4j in the lower half and
// 4j + 2 in the upper, and likewise the odd ones. Each pair is added whole, and the upper
// halves once more on their own: the lower halves' sum is then the difference, exact as
// it stays below 2³², and no lane needs to be split before adding.
struct CandidateCosts {
    Sums packed[2] = {};
    Sums upper[2] = {};
    // What every candidate's cost starts from.
    Sums offset[4] = {};

    // The least cost and the first candidate that has it. A cost is at most 3 · 8192
    // squares of 65025, below 2³¹, so a lane set aside never has it.
    std::pair<int32_t, int32_t> Lowest() const {
        const Sums parts[4] = {Part(0), Part(1), Part(2), Part(3)};
        const Sums pairs = Least(Least(parts[0], parts[1]), Least(parts[2], parts[3]));
        const uint32_t lowest = std::min({pairs[0], pairs[1], pairs[2], pairs[3]});
        int32_t candidate = 0;
        while (parts[candidate % 4][candidate / 4] != lowest) {
            ++candidate;
        }
        return {static_cast<int32_t>(lowest), candidate};
    }
    // Whether any of the sixteen, the lanes set aside included, costs less than bar.
    bool AnyBelow(uint32_t bar) const {
        const Sums below = (Part(0) < bar) | (Part(1) < bar) | (Part(2) < bar) | (Part(3) < bar);
        return (below[0] | below[1] | below[2] | below[3]) != 0;
    }

private:
    static Sums Least(Sums a, Sums b) { return a < b ? a : b; }
    Sums Part(int32_t part) const {
        return part < 2 ? offset[part] + packed[part] - (upper[part] << 16)
                        : offset[part] + upper[part - 2];
    }
};

// Adds (t - s)² to the costs of the sixteen candidates whose samples start at s. A
// difference lies in -255..255, so its square (at most 65025) is exact in 16 bits,
// whatever the subtraction's wrap-around.
void AddSquaredDifferences(CandidateCosts& cost, uint8_t t, const uint8_t* s) {
    Bytes samples;
    std::memcpy(&samples, s, sizeof samples);
    const auto words = std::bit_cast<Words>(samples);
    const Words evenDifferences = Words{} + t - (words & 0xFF);  // candidates 0, 2, … 14
    const Words oddDifferences = Words{} + t - (words >> 8);     // candidates 1, 3, … 15
    const auto even = std::bit_cast<Sums>(evenDifferences * evenDifferences);
    const auto odd = std::bit_cast<Sums>(oddDifferences * oddDifferences);
    cost.packed[0] += even;
    cost.packed[1] += odd;
    cost.upper[0] += even >> 16;
    cost.upper[1] += odd >> 16;
}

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
                                                              int32_t height) const {
    const PaddedPlane& predicted = predicted_.plane(plane);
    const PaddedPlane& reference = reference_.plane(plane);
    const ptrdiff_t predictedStride = predicted.stride();
    std::pair<int32_t, int32_t> source{column, row};
    // Candidates lie 8 before to 7 after the hole's corner in each direction, and must
    // keep the template inside the picture.
    const int32_t firstX = column - 8;
    const int32_t lowX = std::max(firstX, 0);
    const int32_t highX = std::min(column + 7, predicted.areaWidth() - width - 2);
    const int32_t lowY = std::max(row - 8, 0);
    const int32_t highY = std::min(row + 7, predicted.areaHeight() - height - 1);
    if (lowX > highX || lowY > highY) {
        return source;
    }
    // The template: an upside-down U around the hole, each side with its corners.
    const uint8_t* leftColumn = predicted.Row(row - 1) + column - 1;
    const uint8_t* topRow = leftColumn;
    const uint8_t* rightColumn = predicted.Row(row - 1) + column + width;
    // All sixteen candidates of a row at once, lane i at column firstX + i. Lanes outside
    // the valid range read the plane's margin and are never chosen; they start at 2³¹, a
    // cost no valid lane reaches, so that they cannot keep a row from being given up.
    CandidateCosts start;
    for (int32_t lane = 0; lane < kPatchCandidates; ++lane) {
        if (firstX + lane < lowX || firstX + lane > highX) {
            start.offset[lane % 4][lane / 4] = 1U << 31;
        }
    }
    int32_t best = INT32_MAX;
    for (int32_t ty = lowY; ty <= highY && best > 0; ++ty) {
        // Costs only grow as samples are added and a candidate must cost less than the
        // best so far, so a row is given up as soon as none of its candidates can.
        CandidateCosts cost = start;
        const uint8_t* candidates = reference.Row(ty) + firstX;
        for (int32_t k = 0; k <= width + 1; ++k) {
            AddSquaredDifferences(cost, topRow[k], candidates + k);
        }
        const auto bar = static_cast<uint32_t>(best);
        bool hopeless = !cost.AnyBelow(bar);
        for (int32_t k = 0; k <= height && !hopeless; ++k) {
            const uint8_t* samples = reference.Row(ty + k) + firstX;
            AddSquaredDifferences(cost, leftColumn[k * predictedStride], samples);
            AddSquaredDifferences(cost, rightColumn[k * predictedStride], samples + width + 1);
            hopeless = (k & 3) == 3 && !cost.AnyBelow(bar);
        }
        if (hopeless) {
            continue;
        }
        // Ties keep the earliest candidate in scan order.
        const auto [lowest, lane] = cost.Lowest();
        if (lowest < best) {
            best = lowest;
            source = {firstX + lane + 1, ty + 1};
        }
    }
    return source;
}
