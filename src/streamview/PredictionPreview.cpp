/*
 * Finds the displayed picture a prediction is measured against, computes luma PSNR, and replays
 * P-VOPs through an engine to obtain the predicted picture. In Predict, Prepare keeps or rebuilds
 * the engine, Run feeds it the P-VOPs between the last request and this one, and the result is
 * copied out and remembered. lastVop_ ties the steps together: it is the VOP up to which the
 * engine has been fed, and has to go back to -1 whenever the engine is rebuilt.
 */
#include "streamview/PredictionPreview.h"

#include <new>

#include "codec/Psnr.h"

std::optional<int32_t> PredictedDisplayPosition(const StreamPictureIndex& index, int32_t vop,
                                                int32_t ahead) {
    if (vop < 0 || static_cast<size_t>(vop) >= index.vops().size()) {
        return std::nullopt;
    }
    const IndexedVop& coded = index.vops()[static_cast<size_t>(vop)];
    if (coded.type != VopType::P || !coded.headerRead || coded.forwardDistance <= 0) {
        return std::nullopt;
    }
    // With the P-VOP at time 6, a forward distance of 3 and ahead 2, the picture at time 12 is
    // looked up. Widening ahead first keeps the product out of 32-bit arithmetic.
    return index.PictureAtTime(coded.timePosition + int64_t{ahead} * coded.forwardDistance);
}

std::optional<double> LumaPsnr(const std::vector<uint8_t>& picture,
                               const std::vector<uint8_t>& reference, FrameGeometry size) {
    const auto luma = static_cast<size_t>(size.width) * static_cast<size_t>(size.height);
    if (picture.size() < luma || reference.size() < luma) {
        return std::nullopt;
    }
    const uint64_t sse =
        PlaneSse(picture.data(), reference.data(), size.width, size.width, size.height);
    if (sse == 0) {
        return std::nullopt;
    }
    return PsnrFromSse(sse, size.width, size.height);
}

bool PredictionPreview::Prepare(FrameGeometry size, int32_t ahead, int32_t preparation) {
    // Any changed argument discards the engine, because what it has accumulated came from the old
    // settings.
    if (engine_ != nullptr && size.width == size_.width && size.height == size_.height &&
        ahead == ahead_ && preparation == preparation_) {
        return true;
    }
    // The engine was built on *history_, so it goes before history_ is replaced.
    engine_.reset();
    lastVop_ = -1;
    // Rounds up to whole macroblocks: a width of 360 gives 375 / 16 = 23, the last one partly
    // outside the picture.
    const int32_t mbw = (size.width + 15) / 16;
    const int32_t mbh = (size.height + 15) / 16;
    if (mbw > PredictionEngine::kMaxMacroblocks || mbh > PredictionEngine::kMaxMacroblocks) {
        failure_ = "the prediction engine takes no pictures of this size";
        return false;
    }
    PredictionSettings settings;
    settings.predictionMode = 1;
    settings.framesAhead = ahead;
    settings.mvAlgorithm = preparation;
    try {
        history_ = std::make_unique<MotionHistory>();
        history_->Accommodate(mbw, mbh);
        engine_ = std::make_unique<PredictionEngine>(mbw, mbh, size.width, size.height, settings,
                                                     *history_);
        intra_.assign(static_cast<size_t>(mbw) * static_cast<size_t>(mbh),
                      MacroblockMotion{kModeIntra, {}, {}});
    } catch (const std::bad_alloc&) {
        engine_.reset();
        failure_ = "there is not enough memory for the prediction engine";
        return false;
    }
    // Recorded only on success; after a failure engine_ is null, so older values here cannot pass
    // the test at the top.
    size_ = size;
    ahead_ = ahead;
    preparation_ = preparation;
    return true;
}

bool PredictionPreview::Run(const Input& input, FrameGeometry size) {
    if (!input.picture.shown()) {
        return false;
    }
    const PictureMotion& motion = input.motion;
    // Motion on another macroblock grid than the engine's counts as unread, and intra_, which has
    // the engine's grid, takes its place.
    motionRead_ =
        motion.read() && motion.mbWidth == engine_->mbw() && motion.mbHeight == engine_->mbh();
    const uint8_t* y = input.picture.planes->data();
    const DecodedPicture picture{{y, size.width},
                                 {y + size.uOffset(), size.chromaWidth()},
                                 {y + size.vOffset(), size.chromaWidth()}};
    engine_->Predict(picture,
                     motionRead_ ? std::span<const MacroblockMotion>(motion.macroblocks)
                                 : std::span<const MacroblockMotion>(intra_),
                     nullptr);
    ++predictions_;
    return true;
}

std::vector<uint8_t> PredictionPreview::Predict(const StreamPictureIndex& index, int32_t vop,
                                                FrameGeometry size, int32_t ahead,
                                                int32_t preparation, const InputSource& source) {
    failure_.clear();
    if (vop < 0 || static_cast<size_t>(vop) >= index.vops().size() ||
        index.vops()[static_cast<size_t>(vop)].type != VopType::P) {
        failure_ = "only P-VOPs are predicted";
        return {};
    }
    if (!Prepare(size, ahead, preparation)) {
        return {};
    }
    // Prepare has already set lastVop_ to -1 if the settings changed, so the remembered picture
    // cannot answer for others. A failed run left it empty and is tried again.
    if (vop == lastVop_ && !lastPredicted_.empty()) {
        // The engine has moved past this P-VOP; asked again, as when only the way the result
        // is shown changes, it gives the picture it gave.
        return lastPredicted_;
    }
    // Dropping the engine makes Prepare rebuild it instead of returning early. With lastVop_ 9 and
    // vop 6, the P-VOPs among 0 to 5 are then fed again before 6.
    if (vop <= lastVop_) {
        engine_.reset();
        if (!Prepare(size, ahead, preparation)) {
            return {};
        }
    }
    // A P-VOP whose picture could not be decoded is passed over here; only a failure of the
    // requested one is reported.
    for (int32_t k = lastVop_ + 1; k < vop; ++k) {
        if (index.vops()[static_cast<size_t>(k)].type == VopType::P) {
            Run(source(k), size);
        }
    }
    // Set before the run, so a later request goes on after this VOP even if it fails, while the
    // cleared picture keeps an older result from being returned for it.
    lastVop_ = vop;
    lastPredicted_.clear();
    const Input input = source(vop);
    if (!Run(input, size)) {
        failure_ = input.picture.failure.empty() ? "the P-VOP could not be decoded"
                                                 : input.picture.failure;
        return {};
    }
    std::vector<uint8_t> predicted(static_cast<size_t>(engine_->I420Size()));
    engine_->CopyPredictedI420(predicted);
    lastPredicted_ = predicted;
    return predicted;
}
