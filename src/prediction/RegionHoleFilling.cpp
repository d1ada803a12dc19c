// Region mode's own hole filling: short gaps closed by their ends, every larger luma
// hole copied as a whole from the reference at the displacement that best matches the
// samples around it, chroma closed along rows and columns.
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "prediction/PredictionEngine.h"
#include "prediction/ZeroRuns.h"

namespace {

constexpr int32_t kSearchRange = 16;

uint8_t Mean(int32_t a, int32_t b) {
    return static_cast<uint8_t>((a + b + 1) >> 1);
}

// Filled entries are 0 or 1, so up to 255 words of eight add up bytewise without a carry;
// their bytes are then summed in 16-bit lanes.
int64_t UnfilledSamples(const PaddedPlane& filled) {
    constexpr uint64_t kEvenBytes = 0x00FF00FF00FF00FFULL;
    const int32_t w = filled.areaWidth();
    int64_t set = 0;
    for (int32_t y = 0; y < filled.areaHeight(); ++y) {
        const uint8_t* f = filled.Row(y);
        int32_t x = 0;
        while (x + 8 <= w) {
            const int32_t words = std::min(255, (w - x) / 8);
            uint64_t bytes = 0;
            for (int32_t k = 0; k < words; ++k) {
                uint64_t chunk = 0;
                std::memcpy(&chunk, f + x + 8 * k, sizeof chunk);
                bytes += chunk;
            }
            x += 8 * words;
            const uint64_t lanes = (bytes & kEvenBytes) + ((bytes >> 8) & kEvenBytes);
            set += static_cast<int64_t>((lanes * 0x0001000100010001ULL) >> 48);
        }
        for (; x < w; ++x) {
            set += f[x];
        }
    }
    return int64_t{w} * filled.areaHeight() - set;
}

// Squared differences between the boundary's samples and the reference displaced by
// displacement, added up until they reach limit.
template <typename BoundarySample>
int64_t BoundaryCost(const std::vector<BoundarySample>& boundary, const uint8_t* reference,
                     int32_t displacement, int64_t limit) {
    int64_t cost = 0;
    size_t k = 0;
    // Checking the limit every eight samples keeps the loop short without changing the
    // outcome: a partial sum only grows.
    for (; k + 8 <= boundary.size(); k += 8) {
        int32_t part = 0;
        for (size_t j = k; j < k + 8; ++j) {
            const int32_t d = boundary[j].value - reference[boundary[j].index + displacement];
            part += d * d;
        }
        cost += part;
        if (cost >= limit) {
            return cost;
        }
    }
    for (; k < boundary.size(); ++k) {
        const int32_t d = boundary[k].value - reference[boundary[k].index + displacement];
        cost += d * d;
    }
    return cost;
}

}  // namespace

void PredictionEngine::FillRegionHoles() {
    if (regionVisited_.empty()) {
        const PaddedPlane& y = filled_.y;
        const auto samples =
            static_cast<size_t>(y.areaWidth()) * static_cast<size_t>(y.areaHeight());
        // Every unfilled sample joins a hole once, and its seed once more.
        regionHole_.reserve(samples + 1);
        regionBoundary_.reserve(samples);
        regionVisited_.assign(static_cast<size_t>(y.stride()) * static_cast<size_t>(y.rows()), 0);
        regionRunStart_.resize(static_cast<size_t>(filled_.u.areaWidth()));
    }
    // The passes close gaps of one or two samples, and each can shorten the gaps the
    // other meets; rounds of both repeat until a round fills nothing. A pass sees only
    // which samples are filled, so once a pass after the first fills nothing, the other
    // would meet what it met last time and fill nothing either: the rounds end there.
    if (int64_t unfilled = UnfilledSamples(filled_.y); unfilled > 0) {
        FillShortRowGaps(0);
        unfilled = UnfilledSamples(filled_.y);
        for (bool columns = true;; columns = !columns) {
            if (columns) {
                FillShortColumnGaps(0);
            } else {
                FillShortRowGaps(0);
            }
            const int64_t left = UnfilledSamples(filled_.y);
            if (left == unfilled) {
                break;
            }
            unfilled = left;
        }
    }
    PaddedPlane& filled = filled_.y;
    const int32_t w = filled.areaWidth();
    for (int32_t y = 0; y < filled.areaHeight(); ++y) {
        const uint8_t* f = filled.Row(y);
        for (int32_t x = 0; x < w; ++x) {
            const void* gap = std::memchr(f + x, 0, static_cast<size_t>(w - x));
            if (gap == nullptr) {
                break;
            }
            x = static_cast<int32_t>(static_cast<const uint8_t*>(gap) - f);
            FillRegionHoleFrom(x, y);
        }
    }
    FillShortChromaRowGaps();
    FillChromaColumns();
}

void PredictionEngine::FillRegionHoleFrom(int32_t seedX, int32_t seedY) {
    const PaddedPlane& reference = reference_.y;
    PaddedPlane& predicted = predicted_.y;
    PaddedPlane& filled = filled_.y;
    const int32_t stride = filled.stride();
    const int32_t margin = filled.margin();
    const auto index = [&](int32_t x, int32_t y) { return (y + margin) * stride + x + margin; };
    uint8_t* visited = regionVisited_.data();
    const uint8_t* f = filled.Row(-margin) - margin;
    const SamplePosition steps[4] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
    // Up, left, right and down, inside the displayed picture.
    const auto forNeighbours = [&](SamplePosition at, const auto& visit) {
        for (const SamplePosition step : steps) {
            const SamplePosition n{at.x + step.x, at.y + step.y};
            if (n.x >= 0 && n.x < width_ && n.y >= 0 && n.y < height_) {
                visit(n, index(n.x, n.y));
            }
        }
    };

    // The seed is left unmarked, so a neighbour lists it once more; filling in list order
    // keeps that second visit, which can be the last to write a chroma sample.
    regionHole_.clear();
    regionHole_.push_back({seedX, seedY});
    for (size_t k = 0; k < regionHole_.size(); ++k) {
        forNeighbours(regionHole_[k], [&](SamplePosition n, int32_t i) {
            if (f[i] == 0 && visited[i] == 0) {
                visited[i] = 1;
                regionHole_.push_back(n);
            }
        });
    }
    regionBoundary_.clear();
    int32_t minX = width_ - 1;
    int32_t maxX = 0;
    int32_t minY = height_ - 1;
    int32_t maxY = 0;
    const uint8_t* p = predicted.Row(-margin) - margin;
    for (const SamplePosition at : regionHole_) {
        forNeighbours(at, [&](SamplePosition n, int32_t i) {
            if (f[i] != 0 && visited[i] == 0) {
                visited[i] = 1;
                regionBoundary_.push_back({i, p[i]});
                minX = std::min(minX, n.x);
                maxX = std::max(maxX, n.x);
                minY = std::min(minY, n.y);
                maxY = std::max(maxY, n.y);
            }
        });
    }

    const int32_t lowX = std::max(-kSearchRange, -minX);
    const int32_t highX = std::min(kSearchRange, width_ - 1 - maxX);
    const int32_t lowY = std::max(-kSearchRange, -minY);
    const int32_t highY = std::min(kSearchRange, height_ - 1 - maxY);
    // The displacement of least cost, the first in scan order among equals. (0, 0) lies
    // in every window and is often near the best, so it is weighed first: the costs of
    // the others then stop early. Costs are 64-bit: a boundary can hold nearly every
    // sample of the picture.
    const uint8_t* r = reference.Row(-margin) - margin;
    const int32_t columns = highX - lowX + 1;
    const auto scanIndex = [&](int32_t dx, int32_t dy) {
        return (dy - lowY) * columns + dx - lowX;
    };
    // Until a candidate is kept, costs must be below the starting best itself.
    int64_t best = INT32_MAX;
    int32_t bestIndex = -1;
    SamplePosition shift{0, 0};
    const auto weigh = [&](int32_t dx, int32_t dy) {
        const int32_t candidate = scanIndex(dx, dy);
        // An earlier candidate also wins a tie.
        const int64_t limit = candidate < bestIndex ? best + 1 : best;
        const int64_t cost = BoundaryCost(regionBoundary_, r, dy * stride + dx, limit);
        if (cost < limit) {
            best = cost;
            bestIndex = candidate;
            shift = {dx, dy};
        }
    };
    weigh(0, 0);
    for (int32_t dy = lowY; dy <= highY; ++dy) {
        for (int32_t dx = lowX; dx <= highX; ++dx) {
            if (dx != 0 || dy != 0) {
                weigh(dx, dy);
            }
        }
    }

    for (const SamplePosition at : regionHole_) {
        const int32_t sx = at.x + shift.x;
        const int32_t sy = at.y + shift.y;
        predicted.At(at.x, at.y) = reference.At(sx, sy);
        filled.At(at.x, at.y) = 1;
        for (int32_t plane = 1; plane < 3; ++plane) {
            predicted_.plane(plane).At(at.x / 2, at.y / 2) =
                reference_.plane(plane).At(sx / 2, sy / 2);
            filled_.plane(plane).At(at.x / 2, at.y / 2) = 1;
        }
    }
    for (const SamplePosition at : regionHole_) {
        visited[index(at.x, at.y)] = 0;
    }
    for (const BoundarySample b : regionBoundary_) {
        visited[b.index] = 0;
    }
}

void PredictionEngine::FillShortChromaRowGaps() {
    PaddedPlane& mask = filled_.u;
    const int32_t w = mask.areaWidth();
    for (int32_t r = 0; r < mask.areaHeight(); ++r) {
        uint8_t* f = mask.Row(r);
        ForEachZeroRun(f, w, [this, f, w, r](int32_t c, int32_t n) {
            if (n <= 3) {
                for (int32_t plane = 1; plane < 3; ++plane) {
                    uint8_t* p = predicted_.plane(plane).Row(r);
                    const uint8_t value = c == 0       ? p[c + n]
                                          : c + n == w ? p[c - 1]
                                                       : Mean(p[c - 1], p[c + n]);
                    std::memset(p + c, value, static_cast<size_t>(n));
                }
                std::memset(f + c, 1, static_cast<size_t>(n));
            }
        });
    }
}

// Each column is walked on its own from the top; walking all of them row by row, with the
// start of each column's open run kept, reads the mask in memory order.
void PredictionEngine::FillChromaColumns() {
    PaddedPlane& mask = filled_.u;
    const int32_t w = mask.areaWidth();
    const int32_t h = mask.areaHeight();
    int32_t* runStart = regionRunStart_.data();
    std::fill_n(runStart, w, -1);
    int32_t open = 0;
    const auto close = [&](int32_t c, int32_t end) {
        const int32_t start = runStart[c];
        runStart[c] = -1;
        --open;
        for (int32_t plane = 1; plane < 3; ++plane) {
            PaddedPlane& p = predicted_.plane(plane);
            const PaddedPlane& reference = reference_.plane(plane);
            const bool alone = start == 0 && end == h;
            const int32_t above = start > 0 ? p.At(c, start - 1) : (end < h ? p.At(c, end) : 0);
            const int32_t below = end < h ? p.At(c, end) : above;
            for (int32_t k = start; k < end; ++k) {
                // Nothing above or below: the co-located reference samples.
                p.At(c, k) = alone ? reference.At(c, k) : Mean(above, below);
            }
        }
        for (int32_t k = start; k < end; ++k) {
            mask.At(c, k) = 1;
        }
    };
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* f = mask.Row(r);
        for (int32_t c = 0; c < w; ++c) {
            if (open == 0) {
                const void* gap = std::memchr(f + c, 0, static_cast<size_t>(w - c));
                if (gap == nullptr) {
                    break;
                }
                c = static_cast<int32_t>(static_cast<const uint8_t*>(gap) - f);
            }
            if (f[c] == 0) {
                if (runStart[c] < 0) {
                    runStart[c] = r;
                    ++open;
                }
            } else if (runStart[c] >= 0) {
                close(c, r);
            }
        }
    }
    for (int32_t c = 0; c < w && open > 0; ++c) {
        if (runStart[c] >= 0) {
            close(c, h);
        }
    }
}
