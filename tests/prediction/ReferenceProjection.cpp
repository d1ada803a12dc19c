/*
 * Moves 8 by 8 blocks of the reference along their motion into the predicted planes and settles
 * the places that several blocks claim. Projection goes from the highest label down, and the first
 * block to reach a place keeps it; later arrivals are flagged, and short runs of flags are blended
 * away at once. Resolution comes after all blocks are drawn and decides block by block whether the
 * samples still flagged replace the kept ones. Both stages work out a block's landing place from
 * its vector, so the motion must not change between them.
 */
#include "ReferenceProjection.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int32_t kBlock = 8;
// One value per plane, the same that ReferencePredict fills the predicted planes with.
constexpr uint8_t kClearedSample[3] = {0, 128, 128};

// Source coordinates are a position in the reference plane, target coordinates one in the
// predicted plane. Overlap flags are stored by source position: source blocks lie on the 8 by 8
// grid and never share a sample, while their targets can.
struct Placement {
    int32_t plane;
    int32_t sourceX;
    int32_t sourceY;
    int32_t targetX;
    int32_t targetY;
};

// A block moves against its vector by half of it, rounded down: v.x = 5 moves it 2 to the left,
// v.x = -5 moves it 3 to the right.
Placement Shifted(int32_t plane, int32_t x, int32_t y, MotionVector v) {
    return {plane, x, y, x - (v.x >> 1), y - (v.y >> 1)};
}

// Taken landing places keep their sample and flag the block's; the others take it.
bool Place(PredictionEngine& engine, const Placement& b) {
    PaddedPlane& predicted = engine.predicted().plane(b.plane);
    PaddedPlane& filled = engine.filled().plane(b.plane);
    BlockFlagPlane& overlap = engine.overlap().plane(b.plane);
    const PaddedPlane& reference = engine.reference().plane(b.plane);
    bool anyTaken = false;
    for (int32_t j = 0; j < kBlock; ++j) {
        for (int32_t i = 0; i < kBlock; ++i) {
            const int32_t tx = b.targetX + i;
            const int32_t ty = b.targetY + j;
            if (!filled.Contains(tx, ty)) {
                // The flag is written on this path too, so that no earlier flag survives for a
                // sample landing outside the plane.
                overlap.Set(b.sourceX + i, b.sourceY + j, false);
            } else if (filled.At(tx, ty) == 1) {
                overlap.Set(b.sourceX + i, b.sourceY + j, true);
                anyTaken = true;
            } else {
                overlap.Set(b.sourceX + i, b.sourceY + j, false);
                filled.At(tx, ty) = 1;
                predicted.At(tx, ty) = reference.At(b.sourceX + i, b.sourceY + j);
            }
        }
    }
    return anyTaken;
}

// Walks every row and then every column of the block; a run of one or two flagged samples
// is blended with the kept ones, and the first longer run ends the line's blending.
void BlendShortRuns(PredictionEngine& engine, const Placement& b) {
    PaddedPlane& predicted = engine.predicted().plane(b.plane);
    BlockFlagPlane& overlap = engine.overlap().plane(b.plane);
    const PaddedPlane& reference = engine.reference().plane(b.plane);
    const auto walk = [&](int32_t x, int32_t y, int32_t dx, int32_t dy) {
        const auto blend = [&](int32_t first, int32_t n) {
            for (int32_t p = first; p < first + n; ++p) {
                const int32_t i = x + p * dx;
                const int32_t j = y + p * dy;
                uint8_t& t = predicted.At(b.targetX + i, b.targetY + j);
                t = static_cast<uint8_t>((reference.At(b.sourceX + i, b.sourceY + j) + t + 1) >> 1);
                // Clearing the flag settles the sample: the column walks that follow see it as
                // unflagged, so it is not blended twice, and Resolve leaves it alone.
                overlap.Set(b.sourceX + i, b.sourceY + j, false);
            }
        };
        int32_t n = 0;
        int32_t first = -1;
        for (int32_t p = 0; p < kBlock; ++p) {
            // For flags 1 1 0 1 1 1 0 1 the first two samples are blended, the run of three ends
            // the walk at the following 0, and the last sample stays flagged.
            if (overlap.At(b.sourceX + x + p * dx, b.sourceY + y + p * dy)) {
                if (n++ == 0) {
                    first = p;
                }
            } else if (n >= 3) {
                return;
            } else if (n > 0) {
                blend(first, n);
                n = 0;
            }
        }
        // A run that touches the end of the block has no unflagged sample after it to trigger the
        // blend, so it is handled here.
        if (n > 0 && n <= 2) {
            blend(first, n);
        }
    };
    // Rows go first, and that matters: a flagged strip one wide and eight high is blended away
    // entirely as runs of one, whereas a column walk would find a run of eight and leave it.
    for (int32_t j = 0; j < kBlock; ++j) {
        walk(0, j, 1, 0);
    }
    for (int32_t i = 0; i < kBlock; ++i) {
        walk(i, 0, 0, 1);
    }
}

// Flags beyond the displayed area outlive their step; the places they name that no block
// reached in this one are weighed at the value a cleared picture holds.
void RestoreCleared(PredictionEngine& engine, const Placement& b) {
    const int32_t shownWidth = b.plane == 0 ? engine.width() : engine.width() / 2;
    const int32_t shownHeight = b.plane == 0 ? engine.height() : engine.height() / 2;
    PaddedPlane& predicted = engine.predicted().plane(b.plane);
    for (int32_t j = 0; j < kBlock; ++j) {
        for (int32_t i = 0; i < kBlock; ++i) {
            const int32_t tx = b.targetX + i;
            const int32_t ty = b.targetY + j;
            // The bounds are tested before filled is read, so places outside the displayed area
            // are never looked up.
            if (engine.overlap().plane(b.plane).At(b.sourceX + i, b.sourceY + j) && tx >= 0 &&
                tx < shownWidth && ty >= 0 && ty < shownHeight &&
                engine.filled().plane(b.plane).At(tx, ty) == 0) {
                predicted.At(tx, ty) = kClearedSample[b.plane];
            }
        }
    }
}

// The block's flagged samples replace the kept ones when that lowers the squared
// differences to their filled, unflagged neighbours.
void Resolve(PredictionEngine& engine, const Placement& b) {
    PaddedPlane& predicted = engine.predicted().plane(b.plane);
    const PaddedPlane& filled = engine.filled().plane(b.plane);
    BlockFlagPlane& overlap = engine.overlap().plane(b.plane);
    const PaddedPlane& reference = engine.reference().plane(b.plane);
    // Takes block coordinates and accepts ones outside the block, so neighbours can be passed
    // without a check of their own.
    const auto marked = [&](int32_t i, int32_t j) {
        return i >= 0 && i < kBlock && j >= 0 && j < kBlock &&
               overlap.At(b.sourceX + i, b.sourceY + j) &&
               predicted.Contains(b.targetX + i, b.targetY + j);
    };
    int64_t oldErr = 0;
    int64_t newErr = 0;
    for (int32_t j = 0; j < kBlock; ++j) {
        for (int32_t i = 0; i < kBlock; ++i) {
            if (!marked(i, j)) {
                continue;
            }
            const int64_t kept = predicted.At(b.targetX + i, b.targetY + j);
            const int64_t offered = reference.At(b.sourceX + i, b.sourceY + j);
            const int32_t neighbours[4][2] = {{i, j - 1}, {i, j + 1}, {i - 1, j}, {i + 1, j}};
            for (const auto& [ni, nj] : neighbours) {
                const int32_t nx = b.targetX + ni;
                const int32_t ny = b.targetY + nj;
                // Flagged neighbours are skipped because they would change together with this
                // sample. A neighbour outside the block counts as long as its place is filled.
                if (marked(ni, nj) || !predicted.Contains(nx, ny) || filled.At(nx, ny) != 1) {
                    continue;
                }
                const int64_t n = predicted.At(nx, ny);
                // With 100 kept, 110 offered and a neighbour of 112, the old error grows by 144
                // and the new one by 4, which speaks for replacing.
                oldErr += (kept - n) * (kept - n);
                newErr += (offered - n) * (offered - n);
            }
        }
    }
    // The choice covers the whole block at once. A tie keeps the old samples, and so does a block
    // without usable neighbours, where both sums are 0; the flags then stay set.
    if (newErr >= oldErr) {
        return;
    }
    for (int32_t j = 0; j < kBlock; ++j) {
        for (int32_t i = 0; i < kBlock; ++i) {
            if (marked(i, j)) {
                predicted.At(b.targetX + i, b.targetY + j) =
                    reference.At(b.sourceX + i, b.sourceY + j);
                overlap.Set(b.sourceX + i, b.sourceY + j, false);
            }
        }
    }
}

}  // namespace

void ReferenceProjectBlocks(PredictionEngine& engine) {
    const int32_t mbw = engine.mbw();
    const int32_t mbh = engine.mbh();
    // The cap is the number of luma blocks plus 3, for example 399 for 11 by 9 macroblocks; labels
    // at or above it are not drawn.
    const int32_t top = std::min(engine.segmentCount(), 4 * mbw * mbh + 3);
    const auto draw = [&engine](const Placement& b) {
        if (Place(engine, b)) {
            BlendShortRuns(engine, b);
        }
    };
    // Place never overwrites a filled sample, so drawing the highest label first gives it
    // precedence. Negative labels are never reached.
    for (int32_t label = top - 1; label >= 0; --label) {
        for (int32_t r = 0; r < 2 * mbh; ++r) {
            for (int32_t c = 0; c < 2 * mbw; ++c) {
                if (engine.segmentLabels()(r, c) == label) {
                    draw(Shifted(0, kBlock * c, kBlock * r, engine.blockMotion()(r, c)));
                }
            }
        }
        for (int32_t r = 0; r < mbh; ++r) {
            for (int32_t c = 0; c < mbw; ++c) {
                // Chroma blocks have no labels of their own and follow the top-left luma block of
                // their macroblock.
                if (engine.segmentLabels()(2 * r, 2 * c) == label) {
                    const MotionVector v = engine.chromaMotion()(r, c);
                    draw(Shifted(1, kBlock * c, kBlock * r, v));
                    draw(Shifted(2, kBlock * c, kBlock * r, v));
                }
            }
        }
    }
}

void ReferenceResolveOverlaps(PredictionEngine& engine) {
    // Visits macroblock by macroblock: the luma blocks top-left, top-right, bottom-left,
    // bottom-right, then the two chroma blocks. The order counts, because Resolve compares against
    // samples that earlier blocks may have replaced.
    const auto eachBlock = [&engine](const auto& visit) {
        for (int32_t r = 0; r < engine.mbh(); ++r) {
            for (int32_t c = 0; c < engine.mbw(); ++c) {
                for (int32_t b = 0; b < 4; ++b) {
                    const int32_t br = 2 * r + b / 2;
                    const int32_t bc = 2 * c + b % 2;
                    visit(Shifted(0, kBlock * bc, kBlock * br, engine.blockMotion()(br, bc)));
                }
                visit(Shifted(1, kBlock * c, kBlock * r, engine.chromaMotion()(r, c)));
                visit(Shifted(2, kBlock * c, kBlock * r, engine.chromaMotion()(r, c)));
            }
        }
    };
    // This pass must finish before the first Resolve. Resolve does not mark a place as filled, so
    // a restore coming after it could wipe a sample it had just written.
    eachBlock([&engine](const Placement& b) { RestoreCleared(engine, b); });
    eachBlock([&engine](const Placement& b) { Resolve(engine, b); });
}
