/*
 * Pulls pictures out of an MPEG-4 stream through one CMP4Filter and, when PSNR is switched on and
 * a reference sequence is set, compares them with it. Process and Decode both go through Pull;
 * Process and Drain then pass the picture to Measure, which feeds the PSNR, SSIM and frame-repeat
 * sums. A refusal noted in Pull stays in force until Start clears it. The settings live both here
 * and in the filter, so Pull copies the picture size back and SetSettings pushes changes down.
 * Start resets the picture count and reference positions, PrepareRun the sums.
 */
#include "codec/CXvidDecoder.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "codec/Psnr.h"

CXvidDecoder::CXvidDecoder() : filter_(std::make_unique<CMP4Filter>()) {
    filter_->SetSettings(settings_);
}

CXvidDecoder::~CXvidDecoder() {
    if (open_) {
        filter_->CloseDecoder();
        open_ = false;
    }
}

ProcessStatus CXvidDecoder::Process(MediaSample* input, MediaSample* output,
                                    MediaSample* /*auxiliary*/) {
    if (input == nullptr || output == nullptr || output->data == nullptr) {
        return InvalidSample;
    }
    // Read before Pull, which may overwrite the length with the size of the picture.
    const int64_t room = outputCapacity_ > 0 ? outputCapacity_ : output->length;
    // The filter holds the reference only during this call, so Decode and Drain run without it.
    filter_->SetReference(MeasuringPrediction() ? reference_ : nullptr);
    const bool pulled = Pull(*input, *output);
    filter_->SetReference(nullptr);
    ForgetLastMeasurement();
    lastPlacement_ = pulled && lastPictureType_ > 0 ? filter_->LastPlacement() : PicturePlacement{};
    // A call that only consumed bytes (an end code, padding) leaves the previous picture in
    // the buffer, which was measured when it came out.
    if (pulled && lastPictureType_ > 0) {
        // Counted before Measure, which takes picturesOut_ - 1 as the position when no placement
        // is known: the first picture then meets reference picture 0.
        ++picturesOut_;
        Measure(*output, room, lastPlacement_);
    }
    return Ok;
}

void CXvidDecoder::ForgetLastMeasurement() {
    lastMeasuredPosition_ = -1;
    lastSsim_.reset();
    lastRepeatSsim_.reset();
}

bool CXvidDecoder::MeasuringPrediction() const {
    return settings_.psnrEnabled != 0 && settings_.Prediction().PredictionRuns() &&
           reference_ != nullptr;
}

ProcessStatus CXvidDecoder::Decode(MediaSample* input, MediaSample* output, int32_t /*first*/,
                                   int32_t /*second*/) {
    if (input == nullptr || output == nullptr || output->data == nullptr) {
        return InvalidSample;
    }
    // Pictures brought out here are counted but not measured, which keeps later positions right.
    if (Pull(*input, *output) && lastPictureType_ > 0) {
        ++picturesOut_;
    }
    return Ok;
}

ProcessStatus CXvidDecoder::Drain(MediaSample* output) {
    if (output == nullptr || output->data == nullptr) {
        return InvalidSample;
    }
    const int64_t room = outputCapacity_ > 0 ? outputCapacity_ : output->length;
    xvid_dec_stats_t stats{};
    // The instance never saw the headers of the new size, so what it holds back is whole.
    const bool drainable =
        refusal_ == DecoderRefusal::kNone || refusal_ == DecoderRefusal::kPictureSizeChanged;
    // A null stream of length -1 asks the library for the picture it holds back. When no call may
    // be made, XVID_ERR_END leads to the same empty output.
    const int32_t result =
        open_ && drainable ? filter_->DecodeFrame(nullptr, output->data, -1, &stats) : XVID_ERR_END;
    if (result < 0 || stats.type <= 0) {
        output->length = 0;
        return Ok;
    }
    lastPictureType_ = stats.type;
    ++picturesOut_;
    // DecodeFrame does not set the sample's length, so it comes from the size last taken over in
    // Pull.
    output->length = FrameGeometry{settings_.width, settings_.height}.frameSize();
    ForgetLastMeasurement();
    lastPlacement_ = PicturePlacement{};
    Measure(*output, room, lastPlacement_);
    return Ok;
}

bool CXvidDecoder::Pull(MediaSample& input, MediaSample& output) {
    // Once refused, no further bytes reach the library and the input does not advance.
    if (refusal_ != DecoderRefusal::kNone) {
        output.length = 0;
        return false;
    }
    const int64_t room = outputCapacity_ > 0 ? outputCapacity_ : output.length;
    const PullOutcome outcome = filter_->PullPicture(input, output, room);
    lastPictureType_ = outcome.pictureType;
    if (outcome.refused) {
        refusal_ = DecoderRefusal::kPictureExceedsBuffer;
        refusedGeometry_ = outcome.announced;
        return false;
    }
    if (outcome.sizeChanged) {
        refusal_ = DecoderRefusal::kPictureSizeChanged;
        refusedGeometry_ = outcome.announced;
        output.length = 0;
        return false;
    }
    const XvidSettings& current = filter_->Settings();
    // The filter learns the size from the stream; Measure and Drain read it from here. Both
    // refusals return earlier, so settings_ keeps the former size.
    settings_.width = current.width;
    settings_.height = current.height;
    return true;
}

void CXvidDecoder::Measure(const MediaSample& output, int64_t room, PicturePlacement placement) {
    if (settings_.psnrEnabled == 0 || reference_ == nullptr) {
        return;
    }
    const FrameGeometry geometry{settings_.width, settings_.height};
    const int32_t frame = geometry.frameSize();
    // Only a P-VOP with a known step counts as predicted; other types are left out of the
    // frame-repeat comparison.
    const bool predicted = settings_.predictionMode != 0 && lastPictureType_ == kPictureP &&
                           placement.stepPictures > 0;
    // Without prediction, and where the decoder could place no picture, pictures come out
    // in display order.
    const int64_t position = placement.standsFor >= 0 ? placement.standsFor : picturesOut_ - 1;
    const uint8_t* reference = reference_->Picture(position, geometry);
    // A frame larger than the room would make the comparison read past the output buffer. A
    // predicted picture skipped here is still counted in beyondReference.
    if (frame <= 0 || frame > room || reference == nullptr) {
        frameRepeat_.beyondReference += predicted ? 1 : 0;
        return;
    }
    lastMeasuredPosition_ = position;
    const uint8_t* decoded = output.data;
    const int32_t w = geometry.width;
    const int32_t h = geometry.height;
    const uint64_t sseY = PlaneSse(reference, decoded, w, w, h);
    // The planes lie packed in one buffer, so each chroma plane has half the luma stride and is
    // found by its offset.
    const uint64_t sseU =
        PlaneSse(reference + geometry.uOffset(), decoded + geometry.uOffset(), w / 2, w / 2, h / 2);
    const uint64_t sseV =
        PlaneSse(reference + geometry.vOffset(), decoded + geometry.vOffset(), w / 2, w / 2, h / 2);
    filter_->AddDecoderPsnr(sseY, sseU, sseV);
    const PictureSsim ssim = ssimMeter_.Picture(reference, decoded, geometry);
    ssim_.Add(ssim);
    lastSsim_ = ssim;
    if (const auto repeatSse = filter_->RepeatSseY(); predicted && repeatSse) {
        lastRepeatSsim_ = filter_->RepeatSsim();
        AddFrameRepeat(sseY, *repeatSse, geometry, placement.stepPictures, ssim,
                       filter_->RepeatSsim());
    }
    // After the reads: a page let go before them would be read in again and kept.
    reference_->ReleaseBefore(FirstPictureStillNeeded(placement), geometry);
}

// With an I-VOP at 0 and a P-VOP at 3, the first call returns 0 and the second 1, so pictures 1
// and 2 stay available for the B-VOPs between them. A B-VOP moves neither reference.
int64_t CXvidDecoder::FirstPictureStillNeeded(PicturePlacement placement) {
    if (placement.position < 0) {
        // In display order every picture to come lies after this one.
        return picturesOut_;
    }
    // The B-VOPs still to come lie after the reference shown before the latest one, and
    // every other VOP after the latest; a picture released early is only read again.
    if (lastPictureType_ != kPictureB) {
        olderReference_ = std::exchange(latestReference_, placement.position);
    }
    return olderReference_ + 1;
}

void CXvidDecoder::AddFrameRepeat(uint64_t predictedSseY, uint64_t repeatSseY,
                                  FrameGeometry geometry, int64_t stepPictures,
                                  const PictureSsim& predicted, const PictureSsim& repeated) {
    // A picture equal to its reference has no finite PSNR, and one such value would spoil the sum.
    // Both sides are skipped together so that the two averages cover the same pictures.
    if (predictedSseY == 0 || repeatSseY == 0) {
        return;
    }
    frameRepeat_.sumPredictedY += PsnrFromSse(predictedSseY, geometry.width, geometry.height);
    frameRepeat_.sumRepeatY += PsnrFromSse(repeatSseY, geometry.width, geometry.height);
    frameRepeat_.pictures += 1;
    ++measuredSteps_[stepPictures];
    // One NaN would turn the sums into NaN for the rest of the run, so SSIM keeps its own picture
    // count, which can be lower than pictures.
    if (!std::isnan(predicted.all) && !std::isnan(repeated.all)) {
        frameRepeat_.sumPredictedSsimY += predicted.y;
        frameRepeat_.sumRepeatSsimY += repeated.y;
        frameRepeat_.sumPredictedSsimAll += predicted.all;
        frameRepeat_.sumRepeatSsimAll += repeated.all;
        frameRepeat_.ssimPictures += 1;
    }
}

bool CXvidDecoder::Query(int32_t /*what*/, int32_t* /*answer*/) {
    return true;
}

bool CXvidDecoder::Start(int32_t /*argument*/) {
    // The old instance is closed first, since OpenDecoder overwrites the handle it is known by.
    if (open_) {
        filter_->CloseDecoder();
    }
    refusal_ = DecoderRefusal::kNone;
    refusedGeometry_ = FrameGeometry{};
    lastPictureType_ = 0;
    picturesOut_ = 0;
    latestReference_ = -1;
    olderReference_ = -1;
    // OpenDecoder builds the instance from the filter's copy, so the settings must reach it first.
    filter_->SetSettings(settings_);
    open_ = filter_->OpenDecoder() == 0;
    return open_;
}

void CXvidDecoder::SetSettings(const XvidSettings& settings) {
    settings_ = settings;
    // A copy taken before the latest Start names an instance that no longer exists; the
    // filter's open instance stays in force.
    settings_.decoderHandle = filter_->Settings().decoderHandle;
    filter_->SetSettings(settings_);
}

XvidSettings CXvidDecoder::GetSettings() {
    settings_ = filter_->GetSettings();
    return settings_;
}

void CXvidDecoder::PrepareRun() {
    // Starting from the filter's copy keeps the open handle and the current size when the settings
    // are written back below.
    settings_ = filter_->GetSettings();
    settings_.psnr = CodecStats{};
    frameRepeat_ = FrameRepeatStats{};
    measuredSteps_.clear();
    ssim_ = SsimSums{};
    filter_->SetSettings(settings_);
}

std::string CXvidDecoder::RefusalText() const {
    if (refusal_ == DecoderRefusal::kNone) {
        return {};
    }
    if (refusal_ == DecoderRefusal::kPictureSizeChanged) {
        // settings_ still holds the former size here, and picturesOut_ is the number of pictures
        // brought out before the change, so it names the next one counting from 0.
        return "The stream changes its picture size from " + std::to_string(settings_.width) +
               " x " + std::to_string(settings_.height) + " to " +
               std::to_string(refusedGeometry_.width) + " x " +
               std::to_string(refusedGeometry_.height) + " at picture " +
               std::to_string(picturesOut_) + ", where the run ends";
    }
    return "The stream announces pictures of " + std::to_string(refusedGeometry_.width) + " x " +
           std::to_string(refusedGeometry_.height) +
           ", which do not fit the decoder's output buffer";
}
