// Moving the reference blocks to where their motion takes them, and settling the samples
// that two blocks reach.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "prediction/BlockLanding.h"
#include "prediction/PredictionEngine.h"
#include "prediction/ReplacementGain.h"
#include "prediction/ShortOverlapRuns.h"

namespace {

constexpr int32_t kBlock = 8;
constexpr uint64_t kAllOnes = 0x0101010101010101ULL;
// How many blocks of a label's run ahead of the one being drawn have their rows fetched
// into the cache, for planes that outgrow it (PaddedPlane::OutgrowsCache): the 24 rows a
// luma block reads and writes are more streams than the processor's own prefetching
// follows, and the projection takes a fifth less time at 720p and 1080p. Planes that stay
// in the cache, as at CIF, would only pay for the prefetches.
constexpr int32_t kFetchAhead = 16;

// A block's or macroblock's place in the draw tables: its row above its column. A grid has
// at most 2 kMaxMacroblocks block rows and columns, so both fit in 16 bits.
constexpr int32_t kColumnBits = 16;
constexpr int32_t kColumnMask = (1 << kColumnBits) - 1;
static_assert(2 * PredictionEngine::kMaxMacroblocks <= kColumnMask);

int32_t PackedPlace(int32_t r, int32_t c) {
    return (r << kColumnBits) | c;
}

// Groups the places of a rows x columns grid whose label lies in [0, top) by label,
// highest first, in raster order within a label. labelRow(r) gives row r's labels, step
// entries apart. end doubles as the write cursor. Labels come in runs along a row, and
// both sweeps keep the count or cursor of the current run in a register: stepping it in
// the table would make every block wait for the previous block's store.
template <typename LabelRow>
void GroupByLabel(int32_t rows, int32_t columns, int32_t top, const LabelRow& labelRow,
                  int32_t step, std::vector<int32_t>& order, std::vector<int32_t>& start,
                  std::vector<int32_t>& end) {
    // One unsigned comparison tests both ends of the range.
    const auto drawn = [top](int32_t label) {
        return static_cast<uint32_t>(label) < static_cast<uint32_t>(top);
    };
    std::fill_n(end.begin(), top, 0);
    int32_t runLabel = -1;
    int32_t runLength = 0;
    const auto countRun = [&] {
        if (drawn(runLabel)) {
            end[static_cast<size_t>(runLabel)] += runLength;
        }
    };
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t* const labels = labelRow(r);
        for (int32_t c = 0; c < columns; ++c) {
            const int32_t label = labels[static_cast<ptrdiff_t>(c) * step];
            if (label != runLabel) {
                countRun();
                runLabel = label;
                runLength = 0;
            }
            ++runLength;
        }
    }
    countRun();
    int32_t position = 0;
    for (int32_t label = top - 1; label >= 0; --label) {
        const auto index = static_cast<size_t>(label);
        start[index] = position;
        position += end[index];
        end[index] = start[index];
    }
    runLabel = -1;
    int32_t cursor = 0;
    const auto endRun = [&] {
        if (drawn(runLabel)) {
            end[static_cast<size_t>(runLabel)] = cursor;
        }
    };
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t* const labels = labelRow(r);
        for (int32_t c = 0; c < columns; ++c) {
            const int32_t label = labels[static_cast<ptrdiff_t>(c) * step];
            if (label != runLabel) {
                endRun();
                runLabel = label;
                cursor = drawn(label) ? end[static_cast<size_t>(label)] : 0;
            }
            if (drawn(label)) {
                order[static_cast<size_t>(cursor++)] = PackedPlace(r, c);
            }
        }
    }
    endRun();
}

// One plane's samples and flags as the landing of a whole block needs them, copied out of
// the planes once per projection: the landing's byte stores could otherwise change the
// planes' layout as far as the compiler knows, and it would look that up again for every
// block.
struct LandingFrame {
    LandingFrame(PaddedPlane& filledPlane, PaddedPlane& predictedPlane,
                 const PaddedPlane& referencePlane, BlockFlagPlane& overlapPlane)
        : filled(filledPlane.Row(0)),
          predicted(predictedPlane.Row(0)),
          reference(referencePlane.Row(0)),
          stride(filledPlane.stride()),
          flags(&overlapPlane.Block(0, 0)),
          flagColumns(overlapPlane.areaWidth() / kBlock),
          lowest(-filledPlane.margin()),
          farthestX(filledPlane.areaWidth() + filledPlane.margin() - kBlock),
          farthestY(filledPlane.rows() - filledPlane.margin() - kBlock) {}

    // Lands the block from source (x, y) at target (tx, ty) when it lies wholly inside
    // the planes; false when it does not.
    bool LandWhole(int32_t x, int32_t y, int32_t tx, int32_t ty) const {
        if (tx < lowest || tx > farthestX || ty < lowest || ty > farthestY) {
            return false;
        }
        const ptrdiff_t target = ty * stride + tx;
        LandBlock({filled + target, stride, predicted + target, stride,
                   flags + static_cast<ptrdiff_t>(y / kBlock) * flagColumns + x / kBlock,
                   reference + y * stride + x, stride});
        return true;
    }

    // Asks for the rows that landing or copying the block from source (x, y) to target
    // (tx, ty) touches, when the whole block lies inside the planes. GCC takes a
    // function that only prefetches for one without effect and drops the calls to it
    // before it would inline them, so this one is always inlined.
    [[gnu::always_inline]] void Fetch(int32_t x, int32_t y, int32_t tx, int32_t ty) const {
        if (tx < lowest || tx > farthestX || ty < lowest || ty > farthestY) {
            return;
        }
        const uint8_t* source = reference + y * stride + x;
        const ptrdiff_t target = ty * stride + tx;
        for (int32_t j = 0; j < kBlock; ++j) {
            const ptrdiff_t row = j * stride;
            __builtin_prefetch(source + row);
            __builtin_prefetch(filled + target + row, 1);
            __builtin_prefetch(predicted + target + row, 1);
        }
    }

    // Sample (0, 0) of each plane, which share one layout.
    uint8_t* filled;
    uint8_t* predicted;
    const uint8_t* reference;
    ptrdiff_t stride;
    BlockFlags* flags;
    int32_t flagColumns;
    // The reach of a whole block's top-left corner.
    int32_t lowest;
    int32_t farthestX;
    int32_t farthestY;
};

// The frames of the Y, U and V planes, by plane number.
std::array<LandingFrame, 3> PlaneFrames(PaddedPicture& filled, PaddedPicture& predicted,
                                        const PaddedPicture& reference, BlockFlagPicture& overlap) {
    return {LandingFrame{filled.y, predicted.y, reference.y, overlap.y},
            LandingFrame{filled.u, predicted.u, reference.u, overlap.u},
            LandingFrame{filled.v, predicted.v, reference.v, overlap.v}};
}

// Flags 8 j to 8 j + 7 of flags as bytes of 0 or 1.
uint64_t RowFlagBytes(BlockFlags flags, int32_t j) {
    return ByteMask(static_cast<uint32_t>(flags >> (8 * j))) & kAllOnes;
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
    GroupByLabel(
        2 * mbh_, 2 * mbw_, top, [this](int32_t r) { return &segmentLabels_(r, 0); }, 1, drawOrder_,
        drawStart_, drawEnd_);
    // A macroblock goes with the label of its top-left block.
    GroupByLabel(
        mbh_, mbw_, top, [this](int32_t r) { return &segmentLabels_(2 * r, 0); }, 2,
        chromaDrawOrder_, chromaDrawStart_, chromaDrawEnd_);
}

template <typename Draw>
void PredictionEngine::DrawInSegmentOrder(const Draw& draw) {
    const int32_t top = std::min(segmentCount_, static_cast<int32_t>(drawStart_.size()));
    SortForDrawing();
    // each(place, ahead) draws the block or macroblock at place; ahead is the place drawn
    // kFetchAhead draws later in the same run, or null when there is none or the picture
    // is too small to fetch ahead for.
    const bool fetching = predicted_.y.OutgrowsCache();
    const auto run = [fetching](const std::vector<int32_t>& order, int32_t start, int32_t end,
                                const auto& each) {
        for (int32_t k = start; k < end; ++k) {
            const int32_t later = k + kFetchAhead;
            each(order[static_cast<size_t>(k)],
                 fetching && later < end ? &order[static_cast<size_t>(later)] : nullptr);
        }
    };
    const auto drawAt = [&draw](int32_t plane, const FramedGrid<MotionVector>& field, int32_t place,
                                const int32_t* ahead) {
        const auto at = [plane, &field](int32_t p) {
            const int32_t r = p >> kColumnBits;
            const int32_t c = p & kColumnMask;
            return DrawnBlock{plane, kBlock * c, kBlock * r, field(r, c)};
        };
        const DrawnBlock later = ahead != nullptr ? at(*ahead) : DrawnBlock{};
        draw(at(place), ahead != nullptr ? &later : nullptr);
    };
    for (int32_t label = top - 1; label >= 0; --label) {
        const auto index = static_cast<size_t>(label);
        run(drawOrder_, drawStart_[index], drawEnd_[index],
            [&](int32_t place, const int32_t* ahead) { drawAt(0, blockMotion_, place, ahead); });
        run(chromaDrawOrder_, chromaDrawStart_[index], chromaDrawEnd_[index],
            [&](int32_t place, const int32_t* ahead) {
                drawAt(1, chromaMotion_, place, ahead);
                drawAt(2, chromaMotion_, place, ahead);
            });
    }
}

void PredictionEngine::projectBlocks() {
    const std::array<LandingFrame, 3> frames =
        PlaneFrames(filled_, predicted_, reference_, overlap_);
    DrawInSegmentOrder([this, &frames](const DrawnBlock& drawn, const DrawnBlock* ahead) {
        if (ahead != nullptr) {
            const BlockPlacement later =
                ShiftedPlacement(ahead->plane, ahead->x, ahead->y, ahead->v);
            frames[static_cast<size_t>(later.plane)].Fetch(later.sourceX, later.sourceY,
                                                           later.targetX, later.targetY);
        }
        const BlockPlacement block = ShiftedPlacement(drawn.plane, drawn.x, drawn.y, drawn.v);
        if (!frames[static_cast<size_t>(block.plane)].LandWhole(block.sourceX, block.sourceY,
                                                                block.targetX, block.targetY)) {
            PlaceBlockAtEdge(block);
        }
    });
}

void PredictionEngine::copyBlocks() {
    const std::array<LandingFrame, 3> frames =
        PlaneFrames(filled_, predicted_, reference_, overlap_);
    // Halved with truncation toward zero, unlike the projection's shift.
    const auto copied = [](const DrawnBlock& drawn) {
        return BlockPlacement{drawn.plane, drawn.x, drawn.y, drawn.x - drawn.v.x / 2,
                              drawn.y - drawn.v.y / 2};
    };
    DrawInSegmentOrder([this, &frames, &copied](const DrawnBlock& drawn, const DrawnBlock* ahead) {
        if (ahead != nullptr) {
            const BlockPlacement later = copied(*ahead);
            frames[static_cast<size_t>(later.plane)].Fetch(later.sourceX, later.sourceY,
                                                           later.targetX, later.targetY);
        }
        CopyBlock(copied(drawn));
    });
}

void PredictionEngine::PlaceBlockAtEdge(const BlockPlacement& block) {
    PaddedPlane& predicted = predicted_.plane(block.plane);
    PaddedPlane& filled = filled_.plane(block.plane);
    BlockFlagPlane& overlap = overlap_.plane(block.plane);
    const PaddedPlane& reference = reference_.plane(block.plane);
    bool anyTaken = false;
    for (int32_t j = 0; j < kBlock; ++j) {
        for (int32_t i = 0; i < kBlock; ++i) {
            const int32_t tx = block.targetX + i;
            const int32_t ty = block.targetY + j;
            // Beyond the margins the sample is dropped, unflagged.
            const bool taken = filled.Contains(tx, ty) && filled.At(tx, ty) == 1;
            overlap.Set(block.sourceX + i, block.sourceY + j, taken);
            anyTaken = anyTaken || taken;
            if (filled.Contains(tx, ty) && !taken) {
                filled.At(tx, ty) = 1;
                predicted.At(tx, ty) = reference.At(block.sourceX + i, block.sourceY + j);
            }
        }
    }
    if (anyTaken) {
        BlendOverlapRuns(block);
    }
}

// Flagged samples always landed inside the plane, though not all of the block did.
void PredictionEngine::BlendOverlapRuns(const BlockPlacement& block) {
    PaddedPlane& predicted = predicted_.plane(block.plane);
    const PaddedPlane& reference = reference_.plane(block.plane);
    const uint8_t* source = reference.Row(block.sourceY) + block.sourceX;
    const BlockFlags blended =
        TakeShortOverlapRuns(overlap_.plane(block.plane).Block(block.sourceX, block.sourceY));
    for (int32_t j = 0; j < kBlock; ++j) {
        for (int32_t i = 0; i < kBlock; ++i) {
            if (((blended >> (8 * j + i)) & 1) != 0) {
                uint8_t& t = predicted.At(block.targetX + i, block.targetY + j);
                t = static_cast<uint8_t>((source[j * reference.stride() + i] + t + 1) >> 1);
            }
        }
    }
}

void PredictionEngine::CopyBlock(const BlockPlacement& block) {
    PaddedPlane& predicted = predicted_.plane(block.plane);
    PaddedPlane& filled = filled_.plane(block.plane);
    const PaddedPlane& reference = reference_.plane(block.plane);
    if (filled.Contains(block.targetX, block.targetY) &&
        filled.Contains(block.targetX + kBlock - 1, block.targetY + kBlock - 1)) {
        uint8_t* target = predicted.Row(block.targetY) + block.targetX;
        uint8_t* taken = filled.Row(block.targetY) + block.targetX;
        const uint8_t* source = reference.Row(block.sourceY) + block.sourceX;
        // Held apart from the planes, which the byte stores could otherwise change.
        const ptrdiff_t targetStride = predicted.stride();
        const ptrdiff_t takenStride = filled.stride();
        const ptrdiff_t sourceStride = reference.stride();
        for (int32_t j = 0; j < kBlock; ++j) {
            std::memcpy(target, source, kBlock);
            std::memcpy(taken, &kAllOnes, kBlock);
            target += targetStride;
            taken += takenStride;
            source += sourceStride;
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
    // The blocks of macroblock (r, c) in the order in which their resolutions see each
    // other's samples, each by plane, place and vector.
    const auto eachBlockOf = [this](int32_t r, int32_t c, const auto& visit) {
        for (int32_t b = 0; b < 4; ++b) {
            const int32_t br = 2 * r + b / 2;
            const int32_t bc = 2 * c + b % 2;
            visit(0, kBlock * bc, kBlock * br, blockMotion_(br, bc));
        }
        visit(1, kBlock * c, kBlock * r, chromaMotion_(r, c));
        visit(2, kBlock * c, kBlock * r, chromaMotion_(r, c));
    };
    ClearUndrawnFlags();
    // A restoration reads nothing another one writes, so only the macroblocks reaching
    // beyond the displayed area are visited, in any order.
    for (int32_t r = 0; r < mbh_; ++r) {
        for (int32_t c = 16 * r + 16 > height_ ? 0 : width_ / 16; c < mbw_; ++c) {
            eachBlockOf(r, c, [this](int32_t plane, int32_t x, int32_t y, const MotionVector& v) {
                RestoreClearedTargets(ShiftedPlacement(plane, x, y, v));
            });
        }
    }
    for (int32_t r = 0; r < mbh_; ++r) {
        for (int32_t c = 0; c < mbw_; ++c) {
            eachBlockOf(r, c, [this](int32_t plane, int32_t x, int32_t y, const MotionVector& v) {
                // Most blocks hold no overlap flag, and their vector is not needed.
                if (overlap_.plane(plane).Block(x, y) != 0) {
                    ResolveBlock(ShiftedPlacement(plane, x, y, v));
                }
            });
        }
    }
}

// The overlap flags are not cleared with the other planes: a drawn block sets all of its
// own, so only those of the blocks left undrawn are cleared, as far as they lie in the
// displayed area, as a clear of the whole area would have left them.
void PredictionEngine::ClearUndrawnFlags() {
    const int32_t top = std::min(segmentCount_, static_cast<int32_t>(drawStart_.size()));
    const auto drawn = [top](int32_t label) { return label >= 0 && label < top; };
    const auto clear = [this](int32_t plane, int32_t x, int32_t y) {
        overlap_.plane(plane).ClearInBlock(x, y, (plane == 0 ? width_ : width_ / 2) - x,
                                           (plane == 0 ? height_ : height_ / 2) - y);
    };
    for (int32_t r = 0; r < mbh_; ++r) {
        for (int32_t c = 0; c < mbw_; ++c) {
            for (int32_t b = 0; b < 4; ++b) {
                const int32_t br = 2 * r + b / 2;
                const int32_t bc = 2 * c + b % 2;
                if (!drawn(segmentLabels_(br, bc))) {
                    clear(0, kBlock * bc, kBlock * br);
                }
            }
            if (!drawn(segmentLabels_(2 * r, 2 * c))) {
                clear(1, kBlock * c, kBlock * r);
                clear(2, kBlock * c, kBlock * r);
            }
        }
    }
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
    const BlockFlagPlane& overlap = overlap_.plane(block.plane);
    for (int32_t j = 0; j < kBlock; ++j) {
        for (int32_t i = 0; i < kBlock; ++i) {
            const int32_t tx = block.targetX + i;
            const int32_t ty = block.targetY + j;
            if (overlap.At(block.sourceX + i, block.sourceY + j) && tx >= 0 && tx < shownWidth &&
                ty >= 0 && ty < shownHeight && filled.At(tx, ty) == 0) {
                predicted.At(tx, ty) = kClearedSample[block.plane];
            }
        }
    }
}

void PredictionEngine::ResolveBlock(const BlockPlacement& block) {
    BlockFlags& flags = overlap_.plane(block.plane).Block(block.sourceX, block.sourceY);
    PaddedPlane& predicted = predicted_.plane(block.plane);
    if (!predicted.Contains(block.targetX - 1, block.targetY - 1) ||
        !predicted.Contains(block.targetX + kBlock, block.targetY + kBlock)) {
        ResolveBlockAtEdge(block);
        return;
    }
    // The landing place and the samples around it lie inside the planes; the boundary
    // test weighs the flags as bytes.
    uint8_t marked[kBlock][kBlock] = {};
    for (int32_t j = 0; j < kBlock; ++j) {
        const uint64_t row = RowFlagBytes(flags, j);
        std::memcpy(marked[j], &row, sizeof row);
    }
    const PaddedPlane& filled = filled_.plane(block.plane);
    const PaddedPlane& reference = reference_.plane(block.plane);
    uint8_t* kept = predicted.Row(block.targetY) + block.targetX;
    const uint8_t* offered = reference.Row(block.sourceY) + block.sourceX;
    const ptrdiff_t keptStride = predicted.stride();
    const ptrdiff_t offeredStride = reference.stride();
    const OverlapWindow window{kept,
                               keptStride,
                               filled.Row(block.targetY) + block.targetX,
                               filled.stride(),
                               offered,
                               offeredStride,
                               &marked[0][0],
                               kBlock};
    if (ReplacementGain(window) <= 0) {
        return;
    }
    for (int32_t j = 0; j < kBlock; ++j) {
        const auto row = static_cast<ptrdiff_t>(j);
        uint64_t place = 0;
        uint64_t offer = 0;
        std::memcpy(&place, kept + row * keptStride, sizeof place);
        std::memcpy(&offer, offered + row * offeredStride, sizeof offer);
        const uint64_t replaced = RowFlagBytes(flags, j) * 0xFF;
        place = (offer & replaced) | (place & ~replaced);
        std::memcpy(kept + row * keptStride, &place, sizeof place);
    }
    flags = 0;
}

// A copy of the landing area and its frame stands in for the planes: places beyond the
// margins count as unfilled, and a flag whose landing place lies beyond them can only be
// left over from an earlier step outside the displayed area, which is never cleared; it
// names no sample.
void PredictionEngine::ResolveBlockAtEdge(const BlockPlacement& block) {
    PaddedPlane& predicted = predicted_.plane(block.plane);
    const PaddedPlane& filled = filled_.plane(block.plane);
    BlockFlagPlane& overlap = overlap_.plane(block.plane);
    const PaddedPlane& reference = reference_.plane(block.plane);
    constexpr int32_t kFramed = kBlock + 2;
    uint8_t kept[kFramed][kFramed] = {};
    uint8_t taken[kFramed][kFramed] = {};
    uint8_t marked[kBlock][kBlock] = {};
    for (int32_t j = -1; j <= kBlock; ++j) {
        for (int32_t i = -1; i <= kBlock; ++i) {
            const int32_t tx = block.targetX + i;
            const int32_t ty = block.targetY + j;
            if (predicted.Contains(tx, ty)) {
                kept[j + 1][i + 1] = predicted.At(tx, ty);
                taken[j + 1][i + 1] = filled.At(tx, ty);
            }
        }
    }
    for (int32_t j = 0; j < kBlock; ++j) {
        for (int32_t i = 0; i < kBlock; ++i) {
            marked[j][i] = overlap.At(block.sourceX + i, block.sourceY + j) &&
                                   predicted.Contains(block.targetX + i, block.targetY + j)
                               ? 1
                               : 0;
        }
    }
    const uint8_t* offered = reference.Row(block.sourceY) + block.sourceX;
    const OverlapWindow window{&kept[1][1],        kFramed,       &taken[1][1], kFramed, offered,
                               reference.stride(), &marked[0][0], kBlock};
    if (ReplacementGain(window) <= 0) {
        return;
    }
    for (int32_t j = 0; j < kBlock; ++j) {
        for (int32_t i = 0; i < kBlock; ++i) {
            if (marked[j][i] != 0) {
                predicted.At(block.targetX + i, block.targetY + j) =
                    offered[j * reference.stride() + i];
                overlap.Set(block.sourceX + i, block.sourceY + j, false);
            }
        }
    }
}
