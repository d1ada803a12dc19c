#include "prediction/PredictionEngine.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

constexpr int32_t kLumaMargin = 64;

using StageClock = std::chrono::steady_clock;

double MillisecondsSince(StageClock::time_point start) {
    return std::chrono::duration<double, std::milli>(StageClock::now() - start).count();
}

void CopyRows(const PlaneView& source, PaddedPlane& destination, int32_t rows) {
    if (source.data == nullptr) {
        return;
    }
    const int32_t columns = std::min(source.stride, destination.areaWidth());
    if (columns <= 0) {
        return;
    }
    for (int32_t y = 0; y < rows; ++y) {
        std::memcpy(destination.Row(y), source.data + static_cast<ptrdiff_t>(y) * source.stride,
                    static_cast<size_t>(columns));
    }
}

void CopyDisplayed(const PaddedPlane& plane, int32_t width, int32_t height, uint8_t* out,
                   int32_t stride) {
    for (int32_t y = 0; y < height; ++y) {
        std::memcpy(out + static_cast<ptrdiff_t>(y) * stride, plane.Row(y),
                    static_cast<size_t>(width));
    }
}

// Every pass of the segmentation assigns at least one picture block, so segment numbers
// stay below 2 + the number of blocks.
constexpr int32_t SegmentNumbers(int32_t blocks) {
    return blocks + 3;
}

constexpr int32_t PatchTemplateCapacity(int32_t mbw, int32_t mbh) {
    return 16 * mbw + 2 * (16 * mbh + 1) + 2;
}
static_assert(PatchTemplateCapacity(PredictionEngine::kMaxMacroblocks,
                                    PredictionEngine::kMaxMacroblocks) <= PatchSearch::kMaxSamples);

// The label and background pictures belong to region mode alone; the other preparations
// spare their memory, about 8 MB at 1080p.
PaddedPicture RegionModePicture(const PredictionSettings& settings, int32_t mbw, int32_t mbh) {
    return settings.mvAlgorithm == MvRegionFiles ? PaddedPicture(16 * mbw, 16 * mbh, kLumaMargin)
                                                 : PaddedPicture();
}

// The candidate lists belong to the preparations that vote on gathered lists: the segment
// medians, and the neighbour medians from their second step on, as their first votes on
// each list while it gathers it. The others spare their memory, about 5.5 MB at 1080p.
FramedGrid<CandidateList> MedianCandidateGrid(const PredictionSettings& settings, int32_t rows,
                                              int32_t columns) {
    const int32_t a = settings.mvAlgorithm;
    const bool votes = a == MvSegmentMedian || a == MvSegmentMedianUnordered ||
                       (a == MvNeighbourMedian && settings.framesAhead > 1);
    return votes ? FramedGrid<CandidateList>(rows, columns) : FramedGrid<CandidateList>();
}

// 5, 6 and values outside the table select no motion preparation.
bool PreparesMotion(int32_t mvAlgorithm) {
    switch (mvAlgorithm) {
        case MvExtrapolation:
        case MvCentroidSegments:
        case MvSegmentMedian:
        case MvNeighbourMedian:
        case MvRegionFiles:
        case MvSegmentMedianUnordered:
            return true;
        default:
            return false;
    }
}

}  // namespace

PredictionEngine::PredictionEngine(int32_t mbw, int32_t mbh, int32_t width, int32_t height,
                                   const PredictionSettings& settings, MotionHistory& history)
    : mbw_(std::clamp(mbw, 1, kMaxMacroblocks)),
      mbh_(std::clamp(mbh, 1, kMaxMacroblocks)),
      width_(std::clamp(width, 0, 16 * mbw_)),
      height_(std::clamp(height, 0, 16 * mbh_)),
      settings_(settings),
      history_(history),
      predicted_(16 * mbw_, 16 * mbh_, kLumaMargin),
      reference_(16 * mbw_, 16 * mbh_, kLumaMargin),
      filled_(16 * mbw_, 16 * mbh_, kLumaMargin),
      overlap_(16 * mbw_, 16 * mbh_),
      labelPlane_(RegionModePicture(settings, mbw_, mbh_)),
      background_(RegionModePicture(settings, mbw_, mbh_)),
      blockMotion_(2 * mbh_, 2 * mbw_),
      chromaMotion_(mbh_, mbw_),
      segmentLabels_(2 * mbh_, 2 * mbw_, -1),
      blockCandidates_(MedianCandidateGrid(settings, 2 * mbh_, 2 * mbw_)),
      macroblockCandidates_(MedianCandidateGrid(settings, mbh_, mbw_)),
      blockScratch_(2 * mbh_, 2 * mbw_),
      chromaScratch_(mbh_, mbw_),
      // A hole's template spans at most the plane's width and twice its height.
      patchSearch_(PatchTemplateCapacity(mbw_, mbh_)),
      frontier_(4 * mbw_ * mbh_, SegmentNumbers(4 * mbw_ * mbh_)) {
    const size_t blocks = 4 * static_cast<size_t>(mbw_) * static_cast<size_t>(mbh_);
    const auto segments = static_cast<size_t>(SegmentNumbers(4 * mbw_ * mbh_));
    segmentStats_.resize(segments);
    adjacentPairs_.reserve(4 * blocks);
    labelCounts_.resize(segments);
    labelSumX_.resize(segments);
    labelSumY_.resize(segments);
    segmentOrder_.resize(segments);
    // Room for the column gap pass's vectors beyond the last column.
    columnGapLength_.resize(16 * static_cast<size_t>(mbw_) + 16);
    // A bit per 16 columns of a luma row, the widest.
    holeGroupWords_ = (static_cast<size_t>(mbw_) + 63) / 64;
    holeGroups_.resize(16 * static_cast<size_t>(mbh_) * holeGroupWords_);
    spreadStart_.reserve(static_cast<size_t>(kSpreadBound) + 1);
    segmentMagnitude_.resize(segments);
    drawOrder_.resize(blocks);
    drawStart_.resize(segments);
    drawEnd_.resize(segments);
    chromaDrawOrder_.resize(blocks / 4);
    chromaDrawStart_.resize(segments);
    chromaDrawEnd_.resize(segments);
    history_.Accommodate(mbw_, mbh_);
}

int32_t PredictionEngine::I420Size() const {
    return width_ * height_ + 2 * (width_ / 2) * (height_ / 2);
}

void PredictionEngine::CopyPredictedI420(std::span<uint8_t> destination) const {
    if (destination.size() < static_cast<size_t>(I420Size())) {
        return;
    }
    uint8_t* y = destination.data();
    uint8_t* u = y + static_cast<ptrdiff_t>(width_) * height_;
    uint8_t* v = u + static_cast<ptrdiff_t>(width_ / 2) * (height_ / 2);
    CopyPredictedTo({y, width_}, {u, width_ / 2}, {v, width_ / 2});
}

void PredictionEngine::CopyPredictedTo(const PlaneTarget& y, const PlaneTarget& u,
                                       const PlaneTarget& v) const {
    CopyDisplayed(predicted_.y, width_, height_, y.data, y.stride);
    CopyDisplayed(predicted_.u, width_ / 2, height_ / 2, u.data, u.stride);
    CopyDisplayed(predicted_.v, width_ / 2, height_ / 2, v.data, v.stride);
}

void PredictionEngine::Predict(const DecodedPicture& picture,
                               std::span<const MacroblockMotion> motion, PredictionTimes* times) {
    if (!settings_.PredictionRuns()) {
        return;
    }
    const StageClock::time_point start = StageClock::now();
    if (times != nullptr) {
        times->predictedFlag = 1;
    }
    runPrediction(picture, motion, times);
    if (times != nullptr) {
        times->predTotalMs = MillisecondsSince(start);
    }
}

void PredictionEngine::runPrediction(const DecodedPicture& picture,
                                     std::span<const MacroblockMotion> motion,
                                     PredictionTimes* times) {
    currentTimes_ = times;
    if (!PreparesMotion(settings_.mvAlgorithm) && HoleFillingCopiesInPlace()) {
        OutputDecodedUnchanged(picture);
        return;
    }
    const bool enoughMotion =
        motion.size() >= static_cast<size_t>(mbw_) * static_cast<size_t>(mbh_);
    for (int32_t step = 1; step <= settings_.framesAhead; ++step) {
        if (step == 1) {
            CopyIntoReference(picture);
        } else if (settings_.mvAlgorithm != MvExtrapolation) {
            // Later steps never run in region mode, the one reader of the margins.
            for (int32_t plane = 0; plane < 3; ++plane) {
                const PaddedPlane& source = predicted_.plane(plane);
                PaddedPlane& target = reference_.plane(plane);
                const int32_t rows = plane == 0 ? height_ : height_ / 2;
                for (int32_t y = 0; y < rows; ++y) {
                    std::memcpy(target.Row(y), source.Row(y),
                                static_cast<size_t>(target.areaWidth()));
                }
            }
        }
        ClearDisplayedArea();
        if (settings_.mvAlgorithm == MvRegionFiles) {
            // Region mode alone takes samples from beyond the reference's macroblock area.
            // The other preparations take every block from its own place, and the patch
            // search weighs only candidates whose template lies in the area: the lanes it
            // loads beyond are never chosen, whatever they hold.
            reference_.y.ExtendEdges(16 * mbw_, 16 * mbh_);
            reference_.u.ExtendEdges(8 * mbw_, 8 * mbh_);
            reference_.v.ExtendEdges(8 * mbw_, 8 * mbh_);
            // One step, whatever framesAhead is, and no stage time of its own.
            readRegionInfo();
            predictFromRegions();
            return;
        }

        StageClock::time_point start = StageClock::now();
        if (step == 1) {
            segmentLabels_.FillAll(-1);
            validBlockCount_ = 0;
        }
        // Without a record for every macroblock no motion is prepared: every label stays
        // -1 and the step outputs its reference.
        if (enoughMotion) {
            PrepareMotion(step, motion);
        }
        const double motionMs = MillisecondsSince(start);

        start = StageClock::now();
        if (settings_.mvAlgorithm == MvCentroidSegments) {
            copyBlocks();
        } else {
            projectBlocks();
        }
        const double projectionMs = MillisecondsSince(start);

        start = StageClock::now();
        if (settings_.mvAlgorithm != MvCentroidSegments) {
            resolveOverlaps();
        }
        const double overlapMs = MillisecondsSince(start);

        start = StageClock::now();
        fillHoles();
        const double holeFillMs = MillisecondsSince(start);

        if (currentTimes_ != nullptr) {
            currentTimes_->mvPredictionMs = motionMs;
            currentTimes_->temporalMs = projectionMs;
            currentTimes_->overlapMs = overlapMs;
            currentTimes_->holeFillMs = holeFillMs;
        }
    }
}

// Without motion every label stays -1, so no block is drawn and no sample overlaps, and
// every hole is a whole row: hole filling copies the rows of the reference in place (see
// HoleFillingCopiesInPlace), and every step outputs its reference, the decoded picture.
// Nothing reads the reference afterwards, so the picture goes straight to the output.
void PredictionEngine::OutputDecodedUnchanged(const DecodedPicture& picture) {
    segmentLabels_.FillAll(-1);
    validBlockCount_ = 0;
    CopyRows(picture.y, predicted_.y, height_);
    CopyRows(picture.u, predicted_.u, height_ / 2);
    CopyRows(picture.v, predicted_.v, height_ / 2);
    if (currentTimes_ != nullptr) {
        currentTimes_->mvPredictionMs = 0.0;
        currentTimes_->temporalMs = 0.0;
        currentTimes_->overlapMs = 0.0;
        currentTimes_->holeFillMs = 0.0;
    }
}

// Samples beyond the displayed area are filled at the first step and never cleared. A
// row's hole then spans the whole plane only when the displayed width is the macroblock
// grid's; a shorter hole lets the patch search find sources beside the row. And a column
// of at most two displayed samples is closed from the rows below the picture.
bool PredictionEngine::HoleFillingCopiesInPlace() const {
    return width_ == 16 * mbw_ && (height_ == 16 * mbh_ || height_ / 2 > 2);
}

void PredictionEngine::CopyIntoReference(const DecodedPicture& picture) {
    CopyRows(picture.y, reference_.y, height_);
    CopyRows(picture.u, reference_.u, height_ / 2);
    CopyRows(picture.v, reference_.v, height_ / 2);
}

void PredictionEngine::ClearDisplayedArea() {
    const struct {
        PaddedPicture& picture;
        uint8_t luma;
        uint8_t chroma;
    } clears[] = {
        {filled_, 0, 0},
        {predicted_, kClearedSample[0], kClearedSample[1]},
        {labelPlane_, 0, 0},
        {background_, 0, 128},
    };
    // Outside region mode every displayed sample of the predicted picture is written by
    // the projection or the hole filling before it is read, but for the flags left beyond
    // the displayed area, which resolveOverlaps settles (RestoreClearedTargets); the
    // overlap flags are cleared block by block where no block sets them
    // (ClearUndrawnFlags), and the label and background planes belong to region mode
    // alone. Each clear costs as much as a tenth of a step at HD.
    const size_t count = settings_.mvAlgorithm == MvRegionFiles ? std::size(clears) : 1;
    // Stores that pass the cache by spare a large plane the reading of every line before
    // it is overwritten; the projection fetches the lines it lands on ahead of itself.
    const auto fill = filled_.y.OutgrowsCache() ? &PaddedPlane::FillPastCache : &PaddedPlane::Fill;
    for (const auto& clear : std::span(clears).first(count)) {
        (clear.picture.y.*fill)(width_, height_, clear.luma);
        (clear.picture.u.*fill)(width_ / 2, height_ / 2, clear.chroma);
        (clear.picture.v.*fill)(width_ / 2, height_ / 2, clear.chroma);
    }
}

void PredictionEngine::PrepareMotion(int32_t step, std::span<const MacroblockMotion> motion) {
    const bool first = step == 1;
    switch (settings_.mvAlgorithm) {
        case MvExtrapolation:
            if (first) {
                buildMotionField(motion);
                saveHistory();
                extrapolateFirstStep();
            } else {
                extrapolateFromHistory(step);
            }
            break;
        case MvCentroidSegments:
            if (first) {
                buildMotionField(motion);
            } else {
                traceMotionForward();
            }
            centroidSmooth();
            segmentCount_ = segmentMotion();
            orderSegmentsByMotion();
            break;
        case MvSegmentMedian:
        case MvSegmentMedianUnordered:
            if (first) {
                buildMotionField(motion);
            } else {
                gatherProjectedCandidates();
            }
            segmentCount_ = segmentMotion();
            if (settings_.mvAlgorithm == MvSegmentMedian) {
                orderSegmentsByMotion();
            }
            gatherSegmentCandidates();
            selectVectorMedians();
            break;
        case MvNeighbourMedian:
            if (first) {
                buildMotionField(motion);
                selectNeighbourMedians();
            } else {
                gatherProjectedCandidates();
            }
            // This preparation never segments; one segment holding every picture block,
            // as extrapolation uses, lets its refined vectors be projected instead of
            // leaving the reference picture unchanged.
            SetPictureLabels(2);
            segmentCount_ = 3;
            break;
        default:
            // 5 and 6 prepare nothing; region mode prepares its own motion.
            break;
    }
}

void PredictionEngine::SetPictureLabels(int32_t label) {
    for (int32_t r = 0; r < segmentLabels_.rows(); ++r) {
        for (int32_t c = 0; c < segmentLabels_.columns(); ++c) {
            segmentLabels_(r, c) = label;
        }
    }
}
