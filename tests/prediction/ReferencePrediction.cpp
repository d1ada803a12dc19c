/*
 * Drives a whole prediction, one future picture per step. Each step loads the reference planes,
 * clears the planes it will write, prepares motion, places blocks by that motion and finally fills
 * the holes. State passes between the stages through the engine: labels and segment count decide
 * the drawing order, filled marks what was written, and overlap flags what collided. From the
 * second step on, the previous prediction becomes the reference, except under MvExtrapolation,
 * which keeps working from the original picture.
 */
#include "ReferencePrediction.h"

#include <cstring>

#include "ReferenceBlockPreparation.h"
#include "ReferenceHoleFilling.h"
#include "ReferenceProjection.h"
#include "ReferenceSegmentation.h"

namespace {

// Labels and count belong together: ReferenceProjectBlocks draws no label at or above the count
// set here.
void Segment(PredictionEngine& engine) {
    engine.setSegmentCount(ReferenceSegmentMotion(engine.segmentLabels(), engine.blockMotion(),
                                                  engine.validBlockCount()));
}

void PrepareMotion(PredictionEngine& engine, int32_t step,
                   std::span<const MacroblockMotion> motion) {
    const bool first = step == 1;
    switch (engine.settings().mvAlgorithm) {
        case MvExtrapolation:
            if (first) {
                engine.buildMotionField(motion);
                // The history is saved between building and extrapolating, so it is taken from the
                // field as built; the later steps start from it and pass their step number.
                engine.saveHistory();
                engine.extrapolateFirstStep();
            } else {
                engine.extrapolateFromHistory(step);
            }
            break;
        case MvCentroidSegments:
            if (first) {
                engine.buildMotionField(motion);
            } else {
                ReferenceTraceMotionForward(engine);
            }
            // Smoothing comes before segmentation, so the labels are drawn from the smoothed
            // vectors.
            ReferenceCentroidSmooth(engine);
            Segment(engine);
            engine.orderSegmentsByMotion();
            break;
        case MvSegmentMedian:
        case MvSegmentMedianUnordered:
            if (first) {
                engine.buildMotionField(motion);
            } else {
                engine.gatherProjectedCandidates();
            }
            Segment(engine);
            // The drawing order follows the label numbers, highest first, so this call can change
            // which block keeps a contested place. The unordered variant keeps the numbers Segment
            // gave.
            if (engine.settings().mvAlgorithm == MvSegmentMedian) {
                engine.orderSegmentsByMotion();
            }
            engine.gatherSegmentCandidates();
            engine.selectVectorMedians();
            break;
        case MvNeighbourMedian:
            if (first) {
                engine.buildMotionField(motion);
                engine.selectNeighbourMedians();
            } else {
                engine.gatherProjectedCandidates();
            }
            for (int32_t r = 0; r < engine.blockMotion().rows(); ++r) {
                for (int32_t c = 0; c < engine.blockMotion().columns(); ++c) {
                    // No segmentation runs here, so all blocks share label 2. With a count of 3
                    // the projection starts at label 2 and draws them in plain row order.
                    engine.segmentLabels()(r, c) = 2;
                }
            }
            engine.setSegmentCount(3);
            break;
        default:
            break;
    }
}

}  // namespace

void ReferencePredict(PredictionEngine& engine, const I420Picture& picture,
                      std::span<const MacroblockMotion> motion) {
    const int32_t w = engine.width();
    const int32_t h = engine.height();
    for (int32_t step = 1; step <= engine.settings().framesAhead; ++step) {
        for (int32_t plane = 0; plane < 3; ++plane) {
            PaddedPlane& target = engine.reference().plane(plane);
            const int32_t pw = plane == 0 ? w : w / 2;
            const int32_t ph = plane == 0 ? h : h / 2;
            // The picture holds its three planes back to back: for 176 by 144 they start at 0,
            // 25344 and 31680.
            const uint8_t* source =
                picture.samples.data() + (plane == 0 ? 0 : w * h + (plane - 1) * (w / 2) * (h / 2));
            for (int32_t y = 0; y < ph; ++y) {
                if (step == 1) {
                    std::memcpy(target.Row(y), source + y * pw, static_cast<size_t>(pw));
                } else if (engine.settings().mvAlgorithm != MvExtrapolation) {
                    const PaddedPlane& predicted = engine.predicted().plane(plane);
                    // The whole stride is copied, side margins included. This must come before the
                    // Fill below, which wipes the prediction being copied.
                    std::memcpy(target.Row(y) - target.margin(),
                                predicted.Row(y) - predicted.margin(),
                                static_cast<size_t>(target.stride()));
                }
            }
            // The edges are extended from the size in whole macroblocks, which can be larger than
            // the displayed size used for the copy.
            target.ExtendEdges(plane == 0 ? 16 * engine.mbw() : 8 * engine.mbw(),
                               plane == 0 ? 16 * engine.mbh() : 8 * engine.mbh());
            // The cleared values, 0 for luma and 128 for chroma, must match kClearedSample in the
            // projection.
            engine.predicted().plane(plane).Fill(pw, ph, plane == 0 ? 0 : 128);
            engine.filled().plane(plane).Fill(pw, ph, 0);
            engine.overlap().plane(plane).Clear(pw, ph);
        }
        if (step == 1) {
            // A label of -1 matches none that ReferenceProjectBlocks looks for, so if no motion is
            // prepared it draws no block and the hole filling has to supply the picture.
            engine.segmentLabels().FillAll(-1);
            engine.setValidBlockCount(0);
        }
        // Without a record for every macroblock no motion is prepared.
        if (motion.size() >=
            static_cast<size_t>(engine.mbw()) * static_cast<size_t>(engine.mbh())) {
            PrepareMotion(engine, step, motion);
        }
        if (engine.settings().mvAlgorithm == MvCentroidSegments) {
            ReferenceCopyBlocks(engine);
        } else {
            // Resolving depends on the flags and filled marks the projection leaves, and both must
            // be done before the hole filling, which sets filled marks of its own.
            ReferenceProjectBlocks(engine);
            ReferenceResolveOverlaps(engine);
        }
        ReferenceFillHoles(engine);
    }
}
