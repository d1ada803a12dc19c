// Turning the coded macroblock motion into the block field, and the extrapolation of
// that field to later pictures.
#include <algorithm>
#include <cstdint>

#include "prediction/PredictionEngine.h"

namespace {

// Fits int32_t, so the cast after the clamp loses nothing.
constexpr int64_t kLargestScaled = int64_t{1} << 30;

// Moves a component one unit away from zero once its magnitude exceeds 1: 2 becomes 3 and -5
// becomes -6, while -1, 0 and 1 stay.
int32_t EnlargeBeyondOne(int32_t v) {
    if (v > 1) {
        return v + 1;
    }
    if (v < -1) {
        return v - 1;
    }
    return v;
}

// Only a y above 2 changes, so (5, 3) becomes (5, 4); x and negative y pass through as they are.
MotionVector FirstStepVector(MotionVector v) {
    return {v.x, v.y > 2 ? v.y + 1 : v.y};
}

}  // namespace

// Expects at least mbh_ * mbw_ entries in raster order. The first pass must label and fill the
// whole field before the second runs, because an intra block also reads neighbours to its right
// and below.
void PredictionEngine::buildMotionField(std::span<const MacroblockMotion> motion) {
    for (int32_t r = 0; r < mbh_; ++r) {
        for (int32_t c = 0; c < mbw_; ++c) {
            const MacroblockMotion& m =
                motion[static_cast<size_t>(r) * static_cast<size_t>(mbw_) + static_cast<size_t>(c)];
            const int32_t br = 2 * r;
            const int32_t bc = 2 * c;
            // Top-left, top-right, bottom-left, bottom-right.
            const int32_t rows[4] = {br, br, br + 1, br + 1};
            const int32_t columns[4] = {bc, bc + 1, bc, bc + 1};
            chromaMotion_(r, c) = {};
            const bool intra = IsIntraMode(m.mode);
            for (size_t b = 0; b < 4; ++b) {
                // Label 0 marks an intra block and 1 a valid one; a macroblock that is not coded
                // counts as valid.
                segmentLabels_(rows[b], columns[b]) = intra ? 0 : 1;
                MotionVector vector{};
                if (!intra) {
                    vector = m.mode == kModeInter4V ? m.blockMv[b] : m.blockMv[0];
                }
                blockMotion_(rows[b], columns[b]) = vector;
            }
            // The count is only added to here, so it must be zero on entry to equal the number of
            // valid blocks.
            if (!intra) {
                validBlockCount_ += 4;
                chromaMotion_(r, c) = m.chromaMv;
            }
        }
    }
    // Intra blocks borrow the mean motion of their valid neighbours; labels stay, so a
    // filled intra block never feeds another.
    for (int32_t r = 0; r < blockMotion_.rows(); ++r) {
        for (int32_t c = 0; c < blockMotion_.columns(); ++c) {
            if (segmentLabels_(r, c) != 0) {
                continue;
            }
            int64_t sumX = 0;
            int64_t sumY = 0;
            int64_t n = 0;
            for (int32_t dr = -1; dr <= 1; ++dr) {
                for (int32_t dc = -1; dc <= 1; ++dc) {
                    // At the picture's edge this reads the grid's frame, whose cells count only
                    // when labelled 1.
                    if ((dr != 0 || dc != 0) && segmentLabels_(r + dr, c + dc) == 1) {
                        sumX += blockMotion_(r + dr, c + dc).x;
                        sumY += blockMotion_(r + dr, c + dc).y;
                        ++n;
                    }
                }
            }
            // Division truncates towards zero: a sum of -7 over 2 neighbours gives -3. Without a
            // valid neighbour the vector is zero.
            blockMotion_(r, c) =
                n > 0 ? MotionVector{static_cast<int32_t>(sumX / n), static_cast<int32_t>(sumY / n)}
                      : MotionVector{};
        }
    }
}

// Copies cell by cell over this picture's size, since the shared history may be larger. It must
// already have room for this picture.
void PredictionEngine::saveHistory() {
    for (int32_t r = 0; r < blockMotion_.rows(); ++r) {
        for (int32_t c = 0; c < blockMotion_.columns(); ++c) {
            history_.blockMotion()(r, c) = blockMotion_(r, c);
        }
    }
    for (int32_t r = 0; r < chromaMotion_.rows(); ++r) {
        for (int32_t c = 0; c < chromaMotion_.columns(); ++c) {
            history_.chromaMotion()(r, c) = chromaMotion_(r, c);
        }
    }
}

void PredictionEngine::extrapolateFirstStep() {
    for (int32_t r = 0; r < blockMotion_.rows(); ++r) {
        for (int32_t c = 0; c < blockMotion_.columns(); ++c) {
            segmentLabels_(r, c) = 2;
            blockMotion_(r, c) = FirstStepVector(history_.blockMotion()(r, c));
        }
    }
    // One past the highest label: the whole field is the single segment 2.
    segmentCount_ = 3;
    for (int32_t r = 0; r < chromaMotion_.rows(); ++r) {
        for (int32_t c = 0; c < chromaMotion_.columns(); ++c) {
            chromaMotion_(r, c) = FirstStepVector(history_.chromaMotion()(r, c));
        }
    }
}

// Each call starts from the saved vectors, not from the current field, so steps do not compound.
// Enlarging comes before scaling: at step 3 a component of 2 gives 3 * 3 = 9, and 1 gives 3.
void PredictionEngine::extrapolateFromHistory(int32_t step) {
    // Saturated far beyond any plane, so that a step count out of the usual 1 to 6 cannot
    // overflow; such destinations are dropped by the projection anyway.
    const auto scale = [step](int32_t component) {
        const int64_t product = int64_t{step} * EnlargeBeyondOne(component);
        return static_cast<int32_t>(std::clamp<int64_t>(product, -kLargestScaled, kLargestScaled));
    };
    const auto scaled = [&](MotionVector v) { return MotionVector{scale(v.x), scale(v.y)}; };
    for (int32_t r = 0; r < blockMotion_.rows(); ++r) {
        for (int32_t c = 0; c < blockMotion_.columns(); ++c) {
            segmentLabels_(r, c) = 2;
            blockMotion_(r, c) = scaled(history_.blockMotion()(r, c));
        }
    }
    segmentCount_ = 3;
    for (int32_t r = 0; r < chromaMotion_.rows(); ++r) {
        for (int32_t c = 0; c < chromaMotion_.columns(); ++c) {
            chromaMotion_(r, c) = scaled(history_.chromaMotion()(r, c));
        }
    }
}
