/*
 * Smooths, traces and draws block motion directly on the engine's own grids and planes, one block
 * and one sample at a time. Smoothing reads the segment labels and rewrites the luma block
 * vectors; tracing resets the labels and moves luma and chroma vectors to where their blocks land;
 * copying draws the reference picture along those vectors. Tracing and copying go through the
 * labels from the highest down, so where blocks meet, the lowest label is written last and stays.
 */
#include "ReferenceBlockPreparation.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int32_t kBlock = 8;

// The labels a step can draw, as the engine's draw tables hold them.
int32_t DrawnLabels(PredictionEngine& engine) {
    // A 10x8 grid caps this at 4 * 80 + 3 = 323, so labels 0 to 322 can be drawn and blocks with
    // higher ones are passed over.
    return std::min(engine.segmentCount(), 4 * engine.mbw() * engine.mbh() + 3);
}

// The block whose area holds position 8 p + 4 moved by half the component, the picture's
// limit clamping it.
int32_t Landing(int32_t position, int32_t component, int32_t limit) {
    // The vector points back to the source, hence the minus. Position 2 with component -10 gives
    // 16 + 5 + 4 = 25, which is block 3. The shift rounds down, so -3 moves by 2 samples here,
    // while the division in Copy rounds towards zero and moves by 1.
    const int32_t centre = std::clamp(8 * position - (component >> 1) + 4, 0, limit - 1);
    return centre / 8;
}

void Copy(PredictionEngine& engine, int32_t plane, int32_t x, int32_t y, MotionVector v) {
    PaddedPlane& predicted = engine.predicted().plane(plane);
    PaddedPlane& filled = engine.filled().plane(plane);
    const PaddedPlane& reference = engine.reference().plane(plane);
    for (int32_t j = 0; j < kBlock; ++j) {
        for (int32_t i = 0; i < kBlock; ++i) {
            const int32_t tx = x - v.x / 2 + i;
            const int32_t ty = y - v.y / 2 + j;
            // Targets in the margin are drawn as well; only those beyond it are dropped. Nothing
            // asks whether a sample is already filled, so a later copy replaces an earlier one.
            if (filled.Contains(tx, ty)) {
                filled.At(tx, ty) = 1;
                predicted.At(tx, ty) = reference.At(x + i, y + j);
            }
        }
    }
}

}  // namespace

void ReferenceCentroidSmooth(PredictionEngine& engine) {
    const FramedGrid<int32_t>& labels = engine.segmentLabels();
    FramedGrid<MotionVector>& field = engine.blockMotion();
    // Results go to a copy, so that each block is judged by its neighbours' unsmoothed vectors,
    // not by ones already replaced.
    FramedGrid<MotionVector> smoothed = field;
    // The row above, then the centre before its left and right, then the row below.
    const int32_t square[9][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 0}, {0, -1},
                                  {0, 1},   {1, -1}, {1, 0},  {1, 1}};
    for (int32_t r = 0; r < field.rows(); ++r) {
        for (int32_t c = 0; c < field.columns(); ++c) {
            double sumX = 0.0;
            double sumY = 0.0;
            int32_t n = 0;
            for (const auto& [dr, dc] : square) {
                // At the border this reads the grid's frame, whose entries take part like any
                // block unless their label is -1.
                if (labels(r + dr, c + dc) != -1) {
                    sumX += field(r + dr, c + dc).x;
                    sumY += field(r + dr, c + dc).y;
                    ++n;
                }
            }
            // With no labelled member in the square there is no mean, and the block keeps its
            // vector. A block labelled -1 with a labelled neighbour does take a new one.
            if (n == 0) {
                continue;
            }
            const double meanX = sumX / n;
            const double meanY = sumY / n;
            bool found = false;
            double best = 0.0;
            for (const auto& [dr, dc] : square) {
                if (labels(r + dr, c + dc) == -1) {
                    continue;
                }
                // The result is an existing vector, not the mean itself. With eight members at (2,
                // 0) and one at (20, 0) the mean is (4, 0), and (2, 0) wins with a distance of 4
                // against 256.
                const MotionVector v = field(r + dr, c + dc);
                const double distance =
                    (v.x - meanX) * (v.x - meanX) + (v.y - meanY) * (v.y - meanY);
                // The strict comparison leaves a tie to the member that comes first in the square:
                // one in the row above beats the centre, and the centre beats its left and right.
                if (!found || distance < best) {
                    found = true;
                    best = distance;
                    smoothed(r, c) = v;
                }
            }
        }
    }
    field = smoothed;
}

void ReferenceTraceMotionForward(PredictionEngine& engine) {
    FramedGrid<int32_t>& labels = engine.segmentLabels();
    for (int32_t r = 0; r < labels.rows(); ++r) {
        for (int32_t c = 0; c < labels.columns(); ++c) {
            // Puts all blocks into one segment but leaves the frame alone. Only the pass for label
            // 1 then finds blocks, so where two land on the same cell, the later in row order
            // wins. With fewer than two drawable labels nothing moves.
            labels(r, c) = 1;
        }
    }
    FramedGrid<MotionVector>& blocks = engine.blockMotion();
    FramedGrid<MotionVector>& macroblocks = engine.chromaMotion();
    // Cells on which no block lands keep their old vector, because the traced grids start as
    // copies.
    FramedGrid<MotionVector> tracedBlocks = blocks;
    FramedGrid<MotionVector> tracedMacroblocks = macroblocks;
    const int32_t mbw = engine.mbw();
    const int32_t mbh = engine.mbh();
    for (int32_t label = DrawnLabels(engine) - 1; label >= 0; --label) {
        for (int32_t r = 0; r < 2 * mbh; ++r) {
            for (int32_t c = 0; c < 2 * mbw; ++c) {
                if (labels(r, c) == label) {
                    const MotionVector v = blocks(r, c);
                    tracedBlocks(Landing(r, v.y, 16 * mbh), Landing(c, v.x, 16 * mbw)) = v;
                }
            }
        }
        for (int32_t r = 0; r < mbh; ++r) {
            for (int32_t c = 0; c < mbw; ++c) {
                // A macroblock goes by the label of its upper left luma block.
                if (labels(2 * r, 2 * c) == label) {
                    const MotionVector v = macroblocks(r, c);
                    // Chroma has 8 samples per macroblock each way, so these limits are half the
                    // luma ones and the landing is a macroblock position.
                    tracedMacroblocks(Landing(r, v.y, 8 * mbh), Landing(c, v.x, 8 * mbw)) = v;
                }
            }
        }
    }
    blocks = tracedBlocks;
    macroblocks = tracedMacroblocks;
}

// Needs the labels and both vector grids in their final state. Blocks labelled -1 are never
// reached, so their target stays as it was unless another block covers it.
void ReferenceCopyBlocks(PredictionEngine& engine) {
    const int32_t mbw = engine.mbw();
    const int32_t mbh = engine.mbh();
    for (int32_t label = DrawnLabels(engine) - 1; label >= 0; --label) {
        for (int32_t r = 0; r < 2 * mbh; ++r) {
            for (int32_t c = 0; c < 2 * mbw; ++c) {
                if (engine.segmentLabels()(r, c) == label) {
                    Copy(engine, 0, kBlock * c, kBlock * r, engine.blockMotion()(r, c));
                }
            }
        }
        for (int32_t r = 0; r < mbh; ++r) {
            for (int32_t c = 0; c < mbw; ++c) {
                if (engine.segmentLabels()(2 * r, 2 * c) == label) {
                    // One 8x8 chroma block covers the whole macroblock, and both chroma planes
                    // move by the same vector.
                    const MotionVector v = engine.chromaMotion()(r, c);
                    Copy(engine, 1, kBlock * c, kBlock * r, v);
                    Copy(engine, 2, kBlock * c, kBlock * r, v);
                }
            }
        }
    }
}
