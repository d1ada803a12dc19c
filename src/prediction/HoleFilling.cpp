// Giving a value to every sample of the predicted picture that no block reached.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "prediction/PredictionEngine.h"
#include "prediction/ZeroRuns.h"

namespace {

// The vertical short-gap pass weighs this many columns side by side, in vectors of the
// compiler's own that every x86-64 and ARM processor holds in a register.
constexpr int32_t kColumnsAtOnce = 16;
using Lanes = uint8_t __attribute__((vector_size(kColumnsAtOnce)));

Lanes LoadLanes(const uint8_t* samples) {
    Lanes lanes;
    std::memcpy(&lanes, samples, sizeof lanes);
    return lanes;
}

void StoreLanes(uint8_t* samples, Lanes lanes) {
    std::memcpy(samples, &lanes, sizeof lanes);
}

// A comparison's lanes (all ones where it holds) as bytes.
template <typename Comparison>
Lanes Mask(Comparison comparison) {
    return std::bit_cast<Lanes>(comparison);
}

Lanes LanesBefore(int32_t count) {
    Lanes lanes{};
    for (int32_t lane = 0; lane < count; ++lane) {
        lanes[lane] = 0xFF;
    }
    return lanes;
}

bool None(Lanes lanes) {
    uint64_t halves[2];
    std::memcpy(halves, &lanes, sizeof halves);
    return (halves[0] | halves[1]) == 0;
}

Lanes Select(Lanes mask, Lanes chosen, Lanes otherwise) {
    return (mask & chosen) | (~mask & otherwise);
}

// (a + b + 1) >> 1 in every lane, without widening.
Lanes RoundedMean(Lanes a, Lanes b) {
    return (a | b) - ((a ^ b) >> 1);
}

// Closes the gaps of one or two rows that row r ends in the lanes from column c on that
// closeOne and closeTwo mark, with the rounded mean of the sample above the gap (row r's
// when the gap starts at the top) and row r's.
void CloseShortColumnGaps(PaddedPlane& predicted, PaddedPlane& filled, int32_t r, int32_t c,
                          Lanes closeOne, Lanes closeTwo) {
    const Lanes down = LoadLanes(predicted.Row(r) + c);
    const Lanes upOne = r >= 2 ? LoadLanes(predicted.Row(r - 2) + c) : down;
    const Lanes upTwo = r >= 3 ? LoadLanes(predicted.Row(r - 3) + c) : down;
    const Lanes valueOne = RoundedMean(upOne, down);
    const Lanes valueTwo = RoundedMean(upTwo, down);
    const Lanes ones = Lanes{} + 1;
    uint8_t* above = predicted.Row(r - 1) + c;
    uint8_t* aboveFilled = filled.Row(r - 1) + c;
    StoreLanes(above, Select(closeOne, valueOne, Select(closeTwo, valueTwo, LoadLanes(above))));
    StoreLanes(aboveFilled, Select(closeOne | closeTwo, ones, LoadLanes(aboveFilled)));
    if (!None(closeTwo)) {
        uint8_t* twoAbove = predicted.Row(r - 2) + c;
        uint8_t* twoAboveFilled = filled.Row(r - 2) + c;
        StoreLanes(twoAbove, Select(closeTwo, valueTwo, LoadLanes(twoAbove)));
        StoreLanes(twoAboveFilled, Select(closeTwo, ones, LoadLanes(twoAboveFilled)));
    }
}

// Sets bits first to last of the bit row at groups.
void MarkGroups(uint64_t* groups, uint32_t first, uint32_t last) {
    for (uint32_t word = first / 64; word <= last / 64; ++word) {
        const uint32_t low = std::max(first, 64 * word) % 64;
        const uint32_t high = std::min(last, 64 * word + 63) % 64;
        groups[word] |= (~uint64_t{0} >> (63 - (high - low))) << low;
    }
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
    const int32_t h = predicted.areaHeight();
    std::fill_n(holeGroups_.begin(), static_cast<size_t>(h) * holeGroupWords_, 0);
    for (int32_t r = 0; r < h; ++r) {
        uint8_t* p = predicted.Row(r);
        uint8_t* f = filled.Row(r);
        uint64_t* groups = &holeGroups_[static_cast<size_t>(r) * holeGroupWords_];
        ForEachZeroRun(f, w, [p, f, w, groups](int32_t c, int32_t n) {
            if (n <= 2) {
                const int32_t left = c > 0 ? p[c - 1] : p[c + n];
                const int32_t right = c + n < w ? p[c + n] : left;
                // The gap's first and last sample, which are one when n is 1.
                p[c] = p[c + n - 1] = Mean(left, right);
                f[c] = f[c + n - 1] = 1;
                return;
            }
            MarkGroups(groups, static_cast<uint32_t>(c) / kColumnsAtOnce,
                       static_cast<uint32_t>(c + n - 1) / kColumnsAtOnce);
        });
    }
}

// Each column is walked from the top on its own, and a fill only writes samples the
// walk has passed, so sweeping all columns row by row gives the same result with the
// rows read in memory order, kColumnsAtOnce columns at a time. A gap's length is all a
// column needs to remember: its fill takes the sample above it and the one that ends it.
void PredictionEngine::FillShortColumnGaps(int32_t plane) {
    PaddedPlane& predicted = predicted_.plane(plane);
    PaddedPlane& filled = filled_.plane(plane);
    const int32_t w = predicted.areaWidth();
    const int32_t h = predicted.areaHeight();
    // 0 where no gap is open, else the rows it has so far; 3 stands for any longer gap.
    // The lanes beyond the area stay 0.
    uint8_t* gapLength = columnGapLength_.data();
    std::fill_n(gapLength, w + kColumnsAtOnce, 0);
    // The columns a row's last group has beyond the area read the margin and write it
    // back unchanged.
    const int32_t whole = w - w % kColumnsAtOnce;
    const Lanes tail = LanesBefore(w - whole);
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* f = filled.Row(r);
        const auto sweep = [&](int32_t c, Lanes inside) {
            const Lanes unfilled = Mask(LoadLanes(f + c) == 0) & inside;
            const Lanes length = LoadLanes(gapLength + c);
            if (None(unfilled | length)) {
                return;
            }
            const Lanes closeOne = ~unfilled & Mask(length == 1);
            const Lanes closeTwo = ~unfilled & Mask(length == 2);
            if (!None(closeOne | closeTwo)) {
                CloseShortColumnGaps(predicted, filled, r, c, closeOne, closeTwo);
            }
            // One row more, staying at 3; adding the all-ones mask takes one away.
            StoreLanes(gapLength + c, unfilled & (length + 1 + Mask(length == 3)));
        };
        // A group holds a gap only where this row or the one above has a hole; the row
        // pass left none elsewhere, and this pass only fills.
        const uint64_t* here = &holeGroups_[static_cast<size_t>(r) * holeGroupWords_];
        const uint64_t* above = r > 0 ? here - holeGroupWords_ : here;
        for (size_t word = 0; word < holeGroupWords_; ++word) {
            for (uint64_t due = here[word] | above[word]; due != 0; due &= due - 1) {
                const auto c = static_cast<int32_t>(
                    kColumnsAtOnce * (64 * word + static_cast<size_t>(std::countr_zero(due))));
                sweep(c, c < whole ? ~Lanes{} : tail);
            }
        }
    }
    for (int32_t c = 0; c < w; ++c) {
        const int32_t length = gapLength[c];
        if (length == 1 || length == 2) {
            // A gap reaching the bottom takes the sample above it, or, when it spans the
            // whole column, the one below the plane's area.
            const int32_t start = h - length;
            const uint8_t value = predicted.At(c, start > 0 ? start - 1 : h);
            for (int32_t row = start; row < h; ++row) {
                predicted.At(c, row) = value;
                filled.At(c, row) = 1;
            }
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
        return ZeroRunLength(filled.Row(row) + column, w - column);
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
    // The template: an upside-down U around the hole, each side with its corners. The
    // order changes no cost, only how soon a row of candidates is ruled out: the two sides
    // first, from the bottom up, as samples far apart tell candidates apart sooner than
    // the neighbouring samples of the top row.
    const uint8_t* topRow = predicted.Row(row - 1) + column - 1;
    const uint8_t* rightColumn = topRow + width + 1;
    const PatchSearch::Room room = patchSearch_.Start(width + 2 + 2 * (height + 1));
    size_t sample = 0;
    const auto add = [&room, &sample](uint8_t value, ptrdiff_t offset) {
        room.values[sample] = value;
        room.offsets[sample] = offset;
        ++sample;
    };
    for (int32_t k = height; k >= 0; --k) {
        add(topRow[k * predictedStride], k * referenceStride);
        add(rightColumn[k * predictedStride], k * referenceStride + width + 1);
    }
    for (int32_t k = 0; k <= width + 1; ++k) {
        add(topRow[k], k);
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
