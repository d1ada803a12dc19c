// Region mode's own hole filling: short gaps closed by their ends, every larger luma
// hole copied as a whole from the reference at the displacement that best matches the
// samples around it, chroma closed along rows and columns.
#include <algorithm>
#include <climits>
#include <cstring>

#include "prediction/PredictionEngine.h"

namespace {

constexpr int32_t kSearchRange = 16;

uint8_t Mean(int32_t a, int32_t b) {
    return static_cast<uint8_t>((a + b + 1) >> 1);
}

int64_t UnfilledSamples(const PaddedPlane& filled) {
    int64_t count = 0;
    for (int32_t y = 0; y < filled.areaHeight(); ++y) {
        const uint8_t* f = filled.Row(y);
        count += std::count(f, f + filled.areaWidth(), uint8_t{0});
    }
    return count;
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
    }
    // The passes close gaps of one or two samples; each round can shorten the gaps the
    // other direction meets, so they repeat until a round fills nothing.
    for (int64_t unfilled = UnfilledSamples(filled_.y); unfilled > 0;) {
        FillShortRowGaps(0);
        FillShortColumnGaps(0);
        const int64_t left = UnfilledSamples(filled_.y);
        if (left == unfilled) {
            break;
        }
        unfilled = left;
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
    const auto visited = [&](int32_t x, int32_t y) -> uint8_t& {
        return regionVisited_[static_cast<size_t>((y + margin) * stride + x + margin)];
    };
    const SamplePosition steps[4] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
    // Up, left, right and down, inside the displayed picture.
    const auto forNeighbours = [&](SamplePosition at, const auto& visit) {
        for (const SamplePosition step : steps) {
            const SamplePosition n{at.x + step.x, at.y + step.y};
            if (n.x >= 0 && n.x < width_ && n.y >= 0 && n.y < height_) {
                visit(n);
            }
        }
    };

    // The seed is left unmarked, so a neighbour lists it once more; filling in list order
    // keeps that second visit, which can be the last to write a chroma sample.
    regionHole_.clear();
    regionHole_.push_back({seedX, seedY});
    for (size_t k = 0; k < regionHole_.size(); ++k) {
        forNeighbours(regionHole_[k], [&](SamplePosition n) {
            if (filled.At(n.x, n.y) == 0 && visited(n.x, n.y) == 0) {
                visited(n.x, n.y) = 1;
                regionHole_.push_back(n);
            }
        });
    }
    regionBoundary_.clear();
    int32_t minX = width_ - 1;
    int32_t maxX = 0;
    int32_t minY = height_ - 1;
    int32_t maxY = 0;
    for (const SamplePosition at : regionHole_) {
        forNeighbours(at, [&](SamplePosition n) {
            if (filled.At(n.x, n.y) != 0 && visited(n.x, n.y) == 0) {
                visited(n.x, n.y) = 1;
                regionBoundary_.push_back(n);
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
    int64_t best = INT32_MAX;
    SamplePosition shift{0, 0};
    for (int32_t dy = lowY; dy <= highY; ++dy) {
        for (int32_t dx = lowX; dx <= highX; ++dx) {
            int64_t cost = 0;
            for (const SamplePosition at : regionBoundary_) {
                const int32_t d = predicted.At(at.x, at.y) - reference.At(at.x + dx, at.y + dy);
                cost += d * d;
                if (cost >= best) {
                    break;
                }
            }
            if (cost < best) {
                best = cost;
                shift = {dx, dy};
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
        visited(at.x, at.y) = 0;
    }
    for (const SamplePosition at : regionBoundary_) {
        visited(at.x, at.y) = 0;
    }
}

void PredictionEngine::FillShortChromaRowGaps() {
    PaddedPlane& mask = filled_.u;
    const int32_t w = mask.areaWidth();
    for (int32_t r = 0; r < mask.areaHeight(); ++r) {
        uint8_t* f = mask.Row(r);
        int32_t c = 0;
        while (c < w) {
            if (f[c] != 0) {
                ++c;
                continue;
            }
            int32_t n = 0;
            while (c + n < w && f[c + n] == 0) {
                ++n;
            }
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
            c += n;
        }
    }
}

void PredictionEngine::FillChromaColumns() {
    PaddedPlane& mask = filled_.u;
    const int32_t h = mask.areaHeight();
    for (int32_t c = 0; c < mask.areaWidth(); ++c) {
        int32_t r = 0;
        while (r < h) {
            if (mask.At(c, r) != 0) {
                ++r;
                continue;
            }
            int32_t n = 0;
            while (r + n < h && mask.At(c, r + n) == 0) {
                ++n;
            }
            for (int32_t plane = 1; plane < 3; ++plane) {
                PaddedPlane& p = predicted_.plane(plane);
                const PaddedPlane& reference = reference_.plane(plane);
                for (int32_t k = r; k < r + n; ++k) {
                    if (r == 0 && r + n == h) {
                        // Nothing above or below: the co-located reference samples.
                        p.At(c, k) = reference.At(c, k);
                        continue;
                    }
                    const int32_t above = r > 0 ? p.At(c, r - 1) : p.At(c, r + n);
                    const int32_t below = r + n < h ? p.At(c, r + n) : above;
                    p.At(c, k) = Mean(above, below);
                }
            }
            for (int32_t k = r; k < r + n; ++k) {
                mask.At(c, k) = 1;
            }
            r += n;
        }
    }
}
