// Moving the reference blocks to where their motion takes them, and settling the samples
// that two blocks reach.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "prediction/PredictionEngine.h"

namespace {

constexpr int32_t kBlock = 8;
constexpr uint64_t kAllOnes = 0x0101010101010101ULL;

// Groups the indices whose label lies in [0, top) by label, highest first, keeping their
// order within a label. end doubles as the write cursor.
template <typename LabelOf>
void GroupByLabel(int32_t count, int32_t top, const LabelOf& labelOf, std::vector<int32_t>& order,
                  std::vector<int32_t>& start, std::vector<int32_t>& end) {
    std::fill_n(end.begin(), top, 0);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t label = labelOf(i);
        if (label >= 0 && label < top) {
            ++end[static_cast<size_t>(label)];
        }
    }
    int32_t position = 0;
    for (int32_t label = top - 1; label >= 0; --label) {
        const auto index = static_cast<size_t>(label);
        start[index] = position;
        position += end[index];
        end[index] = start[index];
    }
    for (int32_t i = 0; i < count; ++i) {
        const int32_t label = labelOf(i);
        if (label >= 0 && label < top) {
            order[static_cast<size_t>(end[static_cast<size_t>(label)]++)] = i;
        }
    }
}

}  // namespace

PredictionEngine::BlockPlacement PredictionEngine::ShiftedPlacement(int32_t plane, int32_t x,
                                                                    int32_t y,
                                                                    MotionVector v) const {
    return {plane, x, y, x - (v.x >> 1), y - (v.y >> 1)};
}

void PredictionEngine::SortForDrawing() {
    const int32_t top = std::min(segmentCount_, static_cast<int32_t>(drawStart_.size()));
    if (top <= 0) {
        return;
    }
    const int32_t blockColumns = 2 * mbw_;
    GroupByLabel(
        4 * mbw_ * mbh_, top,
        [&](int32_t i) { return segmentLabels_(i / blockColumns, i % blockColumns); }, drawOrder_,
        drawStart_, drawEnd_);
    GroupByLabel(
        mbw_ * mbh_, top, [&](int32_t i) { return segmentLabels_(2 * (i / mbw_), 2 * (i % mbw_)); },
        chromaDrawOrder_, chromaDrawStart_, chromaDrawEnd_);
}

template <typename Draw>
void PredictionEngine::DrawInSegmentOrder(const Draw& draw) {
    const int32_t top = std::min(segmentCount_, static_cast<int32_t>(drawStart_.size()));
    SortForDrawing();
    const int32_t blockColumns = 2 * mbw_;
    for (int32_t label = top - 1; label >= 0; --label) {
        const auto index = static_cast<size_t>(label);
        for (int32_t k = drawStart_[index]; k < drawEnd_[index]; ++k) {
            const int32_t block = drawOrder_[static_cast<size_t>(k)];
            const int32_t r = block / blockColumns;
            const int32_t c = block % blockColumns;
            draw(0, kBlock * c, kBlock * r, blockMotion_(r, c));
        }
        for (int32_t k = chromaDrawStart_[index]; k < chromaDrawEnd_[index]; ++k) {
            const int32_t macroblock = chromaDrawOrder_[static_cast<size_t>(k)];
            const int32_t r = macroblock / mbw_;
            const int32_t c = macroblock % mbw_;
            draw(1, kBlock * c, kBlock * r, chromaMotion_(r, c));
            draw(2, kBlock * c, kBlock * r, chromaMotion_(r, c));
        }
    }
}

void PredictionEngine::projectBlocks() {
    DrawInSegmentOrder([this](int32_t plane, int32_t x, int32_t y, MotionVector v) {
        const BlockPlacement block = ShiftedPlacement(plane, x, y, v);
        if (PlaceBlock(block)) {
            BlendOverlapRuns(block);
        }
    });
}

void PredictionEngine::copyBlocks() {
    DrawInSegmentOrder([this](int32_t plane, int32_t x, int32_t y, MotionVector v) {
        // Halved with truncation toward zero, unlike the projection's shift.
        CopyBlock({plane, x, y, x - v.x / 2, y - v.y / 2});
    });
}

bool PredictionEngine::PlaceBlock(const BlockPlacement& block) {
    PaddedPlane& predicted = predicted_.plane(block.plane);
    PaddedPlane& filled = filled_.plane(block.plane);
    PaddedPlane& overlap = overlap_.plane(block.plane);
    const PaddedPlane& reference = reference_.plane(block.plane);
    bool anyTaken = false;
    if (filled.Contains(block.targetX, block.targetY) &&
        filled.Contains(block.targetX + kBlock - 1, block.targetY + kBlock - 1)) {
        // Row pointers and strides are taken once: every byte store could otherwise alias
        // the planes' own fields, which would then be read again for every row.
        uint8_t* taken = filled.Row(block.targetY) + block.targetX;
        uint8_t* target = predicted.Row(block.targetY) + block.targetX;
        uint8_t* flags = overlap.Row(block.sourceY) + block.sourceX;
        const uint8_t* source = reference.Row(block.sourceY) + block.sourceX;
        const ptrdiff_t takenStride = filled.stride();
        const ptrdiff_t targetStride = predicted.stride();
        const ptrdiff_t flagStride = overlap.stride();
        const ptrdiff_t sourceStride = reference.stride();
        uint64_t anyWasTaken = 0;
        for (int32_t j = 0; j < kBlock; ++j) {
            // Eight samples at once: taken places (flag bytes 0 or 1) keep their value and
            // are flagged, the others take the source sample.
            uint64_t wasTaken = 0;
            uint64_t kept = 0;
            uint64_t offered = 0;
            std::memcpy(&wasTaken, taken, sizeof wasTaken);
            std::memcpy(&kept, target, sizeof kept);
            std::memcpy(&offered, source, sizeof offered);
            const uint64_t keepMask = wasTaken * 0xFF;
            const uint64_t placed = (kept & keepMask) | (offered & ~keepMask);
            std::memcpy(flags, &wasTaken, sizeof wasTaken);
            std::memcpy(target, &placed, sizeof placed);
            std::memcpy(taken, &kAllOnes, sizeof kAllOnes);
            anyWasTaken |= wasTaken;
            taken += takenStride;
            target += targetStride;
            flags += flagStride;
            source += sourceStride;
        }
        return anyWasTaken != 0;
    }
    for (int32_t j = 0; j < kBlock; ++j) {
        for (int32_t i = 0; i < kBlock; ++i) {
            const int32_t tx = block.targetX + i;
            const int32_t ty = block.targetY + j;
            uint8_t& flag = overlap.At(block.sourceX + i, block.sourceY + j);
            if (!filled.Contains(tx, ty)) {
                flag = 0;  // beyond the margins: the sample is dropped
            } else if (filled.At(tx, ty) == 1) {
                flag = 1;
                anyTaken = true;
            } else {
                flag = 0;
                filled.At(tx, ty) = 1;
                predicted.At(tx, ty) = reference.At(block.sourceX + i, block.sourceY + j);
            }
        }
    }
    return anyTaken;
}

void PredictionEngine::BlendOverlapRuns(const BlockPlacement& block) {
    PaddedPlane& predicted = predicted_.plane(block.plane);
    PaddedPlane& overlap = overlap_.plane(block.plane);
    const PaddedPlane& reference = reference_.plane(block.plane);
    const ptrdiff_t predictedStride = predicted.stride();
    const ptrdiff_t overlapStride = overlap.stride();
    const ptrdiff_t referenceStride = reference.stride();
    uint8_t* flags = overlap.Row(block.sourceY) + block.sourceX;
    const uint8_t* source = reference.Row(block.sourceY) + block.sourceX;
    // Flagged samples always landed inside the plane.
    uint8_t* target = predicted.Row(block.targetY) + block.targetX;
    // One line of the block: a row (step 1 between samples) or a column (step a
    // stride). A run of one or two flagged samples is blended; a longer run is left for
    // boundary matching and keeps counting to the end of its line.
    const auto walk = [&](ptrdiff_t flagStep, ptrdiff_t sourceStep, ptrdiff_t targetStep,
                          uint8_t* lineFlags, const uint8_t* lineSource, uint8_t* lineTarget) {
        const auto blend = [&](int32_t first, int32_t n) {
            for (int32_t p = first; p < first + n; ++p) {
                uint8_t& t = lineTarget[p * targetStep];
                t = static_cast<uint8_t>((lineSource[p * sourceStep] + t + 1) >> 1);
                lineFlags[p * flagStep] = 0;
            }
        };
        int32_t n = 0;
        int32_t first = -1;
        for (int32_t p = 0; p < kBlock; ++p) {
            if (lineFlags[p * flagStep] == 1) {
                ++n;
                if (first < 0) {
                    first = p;
                }
                if (p == kBlock - 1 && n <= 2) {
                    blend(first, n);
                }
            } else if (n >= 1 && n <= 2) {
                blend(first, n);
                first = -1;
                n = 0;
            }
        }
    };
    // A line whose every sample is flagged holds one long run: nothing to blend.
    uint64_t remaining = 0;
    uint64_t everywhere = kAllOnes;
    for (int32_t j = 0; j < kBlock; ++j) {
        uint64_t row = 0;
        std::memcpy(&row, flags + j * overlapStride, sizeof row);
        if (row != 0 && row != kAllOnes) {
            walk(1, 1, 1, flags + j * overlapStride, source + j * referenceStride,
                 target + j * predictedStride);
            std::memcpy(&row, flags + j * overlapStride, sizeof row);
        }
        remaining |= row;
        everywhere &= row;
    }
    // Byte i of the rows' union and intersection tells whether column i holds a flag
    // still, and whether it holds nothing else.
    uint8_t columnFlagged[kBlock] = {};
    uint8_t columnFull[kBlock] = {};
    std::memcpy(columnFlagged, &remaining, sizeof columnFlagged);
    std::memcpy(columnFull, &everywhere, sizeof columnFull);
    for (int32_t i = 0; i < kBlock; ++i) {
        if (columnFlagged[i] != 0 && columnFull[i] == 0) {
            walk(overlapStride, referenceStride, predictedStride, flags + i, source + i,
                 target + i);
        }
    }
}

void PredictionEngine::CopyBlock(const BlockPlacement& block) {
    PaddedPlane& predicted = predicted_.plane(block.plane);
    PaddedPlane& filled = filled_.plane(block.plane);
    const PaddedPlane& reference = reference_.plane(block.plane);
    if (filled.Contains(block.targetX, block.targetY) &&
        filled.Contains(block.targetX + kBlock - 1, block.targetY + kBlock - 1)) {
        for (int32_t j = 0; j < kBlock; ++j) {
            std::memcpy(predicted.Row(block.targetY + j) + block.targetX,
                        reference.Row(block.sourceY + j) + block.sourceX, kBlock);
            std::memcpy(filled.Row(block.targetY + j) + block.targetX, &kAllOnes, kBlock);
        }
        return;
    }
    for (int32_t j = 0; j < kBlock; ++j) {
        for (int32_t i = 0; i < kBlock; ++i) {
            const int32_t tx = block.targetX + i;
            const int32_t ty = block.targetY + j;
            if (filled.Contains(tx, ty)) {
                filled.At(tx, ty) = 1;
                predicted.At(tx, ty) = reference.At(block.sourceX + i, block.sourceY + j);
            }
        }
    }
}

void PredictionEngine::resolveOverlaps() {
    const auto eachBlock = [this](const auto& visit) {
        for (int32_t r = 0; r < mbh_; ++r) {
            for (int32_t c = 0; c < mbw_; ++c) {
                for (int32_t b = 0; b < 4; ++b) {
                    const int32_t br = 2 * r + b / 2;
                    const int32_t bc = 2 * c + b % 2;
                    visit(ShiftedPlacement(0, kBlock * bc, kBlock * br, blockMotion_(br, bc)));
                }
                visit(ShiftedPlacement(1, kBlock * c, kBlock * r, chromaMotion_(r, c)));
                visit(ShiftedPlacement(2, kBlock * c, kBlock * r, chromaMotion_(r, c)));
            }
        }
    };
    if (width_ < 16 * mbw_ || height_ < 16 * mbh_) {
        eachBlock([this](const BlockPlacement& block) { RestoreClearedTargets(block); });
    }
    eachBlock([this](const BlockPlacement& block) { ResolveBlock(block); });
}

// The overlap flags beyond the displayed area are never cleared, so a block reaching past
// it may carry flags of an earlier step, whose landing places no block may have reached
// in this one. Their resolution weighs the value such a sample had when every step cleared
// the predicted picture, and so it must find that value there.
void PredictionEngine::RestoreClearedTargets(const BlockPlacement& block) {
    const int32_t shownWidth = block.plane == 0 ? width_ : width_ / 2;
    const int32_t shownHeight = block.plane == 0 ? height_ : height_ / 2;
    if (block.sourceX + kBlock <= shownWidth && block.sourceY + kBlock <= shownHeight) {
        return;
    }
    PaddedPlane& predicted = predicted_.plane(block.plane);
    const PaddedPlane& filled = filled_.plane(block.plane);
    const PaddedPlane& overlap = overlap_.plane(block.plane);
    for (int32_t j = 0; j < kBlock; ++j) {
        for (int32_t i = 0; i < kBlock; ++i) {
            const int32_t tx = block.targetX + i;
            const int32_t ty = block.targetY + j;
            if (overlap.At(block.sourceX + i, block.sourceY + j) == 1 && tx >= 0 &&
                tx < shownWidth && ty >= 0 && ty < shownHeight && filled.At(tx, ty) == 0) {
                predicted.At(tx, ty) = kClearedSample[block.plane];
            }
        }
    }
}

void PredictionEngine::ResolveBlock(const BlockPlacement& block) {
    const PaddedPlane& overlap = overlap_.plane(block.plane);
    const uint8_t* flags = overlap.Row(block.sourceY) + block.sourceX;
    uint64_t anyFlag = 0;
    for (int32_t j = 0; j < kBlock; ++j) {
        uint64_t row = 0;
        std::memcpy(&row, flags + static_cast<ptrdiff_t>(j) * overlap.stride(), sizeof row);
        anyFlag |= row;
    }
    if (anyFlag == 0) {
        return;
    }
    // When the block's landing place and the samples around it lie inside the planes, the
    // many bounds checks of the comparison are known to pass.
    const PaddedPlane& predicted = predicted_.plane(block.plane);
    if (predicted.Contains(block.targetX - 1, block.targetY - 1) &&
        predicted.Contains(block.targetX + kBlock, block.targetY + kBlock)) {
        ResolveFlaggedSamples<true>(block);
    } else {
        ResolveFlaggedSamples<false>(block);
    }
}

template <bool kInside>
void PredictionEngine::ResolveFlaggedSamples(const BlockPlacement& block) {
    PaddedPlane& predicted = predicted_.plane(block.plane);
    const PaddedPlane& filled = filled_.plane(block.plane);
    PaddedPlane& overlap = overlap_.plane(block.plane);
    const PaddedPlane& reference = reference_.plane(block.plane);
    // The block's source lies inside the planes, so its flags and samples are reached
    // from row pointers; the landing places only when kInside.
    uint8_t* flags = overlap.Row(block.sourceY) + block.sourceX;
    const uint8_t* source = reference.Row(block.sourceY) + block.sourceX;
    const ptrdiff_t flagStride = overlap.stride();
    const ptrdiff_t sourceStride = reference.stride();
    const auto contains = [&predicted](int32_t x, int32_t y) {
        return kInside || predicted.Contains(x, y);
    };
    // Landing place (i, j) of the block and its surroundings, one sample around it.
    const auto landing = [&block](auto& plane, int32_t i, int32_t j) -> decltype(auto) {
        if constexpr (kInside) {
            return plane.Row(block.targetY + j)[block.targetX + i];
        } else {
            return plane.At(block.targetX + i, block.targetY + j);
        }
    };
    // The flagged samples, at (i + 1, j + 1), in a frame of unflagged places so that a
    // neighbour needs no bounds test. A flag whose landing place lies beyond the margins
    // can only be left over from an earlier step outside the displayed area, which is
    // never cleared; it names no sample.
    uint8_t marked[kBlock + 2][kBlock + 2] = {};
    bool any = false;
    for (int32_t j = 0; j < kBlock; ++j) {
        for (int32_t i = 0; i < kBlock; ++i) {
            const bool flagged =
                flags[j * flagStride + i] == 1 && contains(block.targetX + i, block.targetY + j);
            marked[j + 1][i + 1] = flagged ? 1 : 0;
            any = any || flagged;
        }
    }
    if (!any) {
        return;
    }
    int64_t oldErr = 0;
    int64_t newErr = 0;
    for (int32_t j = 0; j < kBlock; ++j) {
        for (int32_t i = 0; i < kBlock; ++i) {
            if (marked[j + 1][i + 1] == 0) {
                continue;
            }
            const int32_t kept = landing(predicted, i, j);
            const int32_t offered = source[j * sourceStride + i];
            const int32_t neighbours[4][2] = {{i, j - 1}, {i, j + 1}, {i - 1, j}, {i + 1, j}};
            for (const auto& [ni, nj] : neighbours) {
                if (marked[nj + 1][ni + 1] != 0 ||
                    !contains(block.targetX + ni, block.targetY + nj) ||
                    landing(filled, ni, nj) != 1) {
                    continue;
                }
                const int32_t n = landing(predicted, ni, nj);
                oldErr += (kept - n) * (kept - n);
                newErr += (offered - n) * (offered - n);
            }
        }
    }
    if (newErr >= oldErr) {
        return;
    }
    for (int32_t j = 0; j < kBlock; ++j) {
        for (int32_t i = 0; i < kBlock; ++i) {
            if (marked[j + 1][i + 1] != 0) {
                landing(predicted, i, j) = source[j * sourceStride + i];
                flags[j * flagStride + i] = 0;
            }
        }
    }
}
