#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codec/CMP4Filter.h"
#include "codec/FrameRepeatStats.h"
#include "codec/Ssim.h"
#include "codec/XvidSettings.h"
#include "media/CMediaProcessor.h"

// Why the decoder stopped writing pictures into the output buffer.
enum class DecoderRefusal : int32_t {
    kNone = 0,
    // The stream announced a picture larger than the output buffer (or of no size).
    kPictureExceedsBuffer = 1,
    // After pictures of one size the stream announced another: one output holds one size.
    // The pictures of the former size the library held back still come out of Drain.
    kPictureSizeChanged = 2,
};

// The MPEG-4 decoder a processing job runs: pulls one picture at a time out of the stream
// and, when measuring, compares it with the reference sequence.
class CXvidDecoder final : public CMediaProcessor {
public:
    CXvidDecoder();
    ~CXvidDecoder() override;
    // input: stream position and bytes left (both advance); output: picture buffer, whose
    // length becomes the frameSize once the stream announces its size; auxiliary: unused.
    // When measuring, each picture brought out is compared with the reference picture it
    // stands for in display order (see MeasureAgainst); a call that brings out none
    // measures nothing.
    ProcessStatus Process(MediaSample* input, MediaSample* output, MediaSample* auxiliary) override;
    ProcessStatus Decode(MediaSample* input, MediaSample* output, int32_t first,
                         int32_t second) override;
    bool Query(int32_t what, int32_t* answer) override;
    bool Start(int32_t argument) override;

    // End-of-stream flush: yields the reference picture the library still holds back in
    // streams with B-pictures, measured like Process; output.length 0 when nothing is left.
    ProcessStatus Drain(MediaSample* output);

    // The sequence pictures are measured against when "psnrEnabled" is on, or null; it must
    // outlive the run. Without prediction the n-th picture brought out is measured against
    // reference picture n. With prediction every picture is measured against the one it
    // stands for in display order, by the stream's time stamps: an I-, S-, N- or B-VOP
    // against its own position, a predicted P-VOP against the position framesAhead steps of
    // its motion later (each step the display distance back to the reference its motion
    // points to), and frame repeat against the same picture. A picture the reference does
    // not hold whole is not measured.
    void MeasureAgainst(const ReferenceSequence* reference) { reference_ = reference; }
    // Where the picture of the latest Process stands in display order, with prediction on.
    PicturePlacement LastPlacement() const { return lastPlacement_; }
    // The reference picture the latest Process or Drain measured against, -1 for none.
    int64_t LastMeasuredPosition() const { return lastMeasuredPosition_; }
    // The structural similarity of the run's measured pictures, and of the latest picture
    // measured (none when it was not).
    const SsimSums& GetSsim() const { return ssim_; }
    const std::optional<PictureSsim>& LastSsim() const { return lastSsim_; }
    // With prediction, that picture's frame repeat against the same reference picture.
    const std::optional<PictureSsim>& LastRepeatSsim() const { return lastRepeatSsim_; }
    // How many predicted pictures of the run were measured, by their step in pictures.
    const std::map<int64_t, int32_t>& MeasuredSteps() const { return measuredSteps_; }

    // Room in the output buffer, in bytes. A stream announcing a picture that needs more is
    // refused before anything is written: from then until the next Start every call leaves
    // output.length 0 and Refusal() says why. Without a capacity, the output length on
    // entry is taken as the room available.
    void SetOutputCapacity(int32_t bytes) { outputCapacity_ = bytes; }
    DecoderRefusal Refusal() const { return refusal_; }
    // Size the refused stream announced.
    FrameGeometry RefusedGeometry() const { return refusedGeometry_; }
    std::string RefusalText() const;

    void SetSettings(const XvidSettings& settings);
    XvidSettings GetSettings();
    // Clears the PSNR accumulators before a run.
    void PrepareRun();
    PlanePsnr GetPsnr() const { return filter_->GetDecoderPsnr(); }
    PredictionTimes GetTimes() const { return filter_->GetTimes(); }
    // The predicted pictures of the run measured against frame repeat; empty unless
    // measuring a prediction run.
    const FrameRepeatStats& GetFrameRepeat() const { return frameRepeat_; }
    RegionModeReport RegionReport() const { return filter_->RegionReport(); }
    bool IsOpen() const { return open_; }
    // Type of the picture the latest call put into the output buffer: 1 to 4 for I, P, B, S,
    // 0 when it put none there.
    int32_t LastPictureType() const { return lastPictureType_; }
    // Size of the pictures the stream announced last, as far as the decoder took it.
    FrameGeometry Geometry() const { return {settings_.width, settings_.height}; }

private:
    // Runs the pull loop; false when nothing may be written into the output buffer.
    bool Pull(MediaSample& input, MediaSample& output);
    void Measure(const MediaSample& output, int64_t room, PicturePlacement placement);
    bool MeasuringPrediction() const;
    void ForgetLastMeasurement();
    // The first reference picture a later picture of the run may be measured against, after
    // this one (which came out of the latest call).
    int64_t FirstPictureStillNeeded(PicturePlacement placement);
    void AddFrameRepeat(uint64_t predictedSseY, uint64_t repeatSseY, FrameGeometry geometry,
                        int64_t stepPictures, const PictureSsim& predicted,
                        const PictureSsim& repeated);

    std::unique_ptr<CMP4Filter> filter_;
    XvidSettings settings_;
    bool open_ = false;
    int32_t lastPictureType_ = 0;
    // Pictures brought out since the latest Start.
    int32_t picturesOut_ = 0;
    int32_t outputCapacity_ = 0;
    DecoderRefusal refusal_ = DecoderRefusal::kNone;
    FrameGeometry refusedGeometry_;
    FrameRepeatStats frameRepeat_;
    std::map<int64_t, int32_t> measuredSteps_;
    SsimMeter ssimMeter_;
    SsimSums ssim_;
    std::optional<PictureSsim> lastSsim_;
    std::optional<PictureSsim> lastRepeatSsim_;
    const ReferenceSequence* reference_ = nullptr;
    int64_t lastMeasuredPosition_ = -1;
    PicturePlacement lastPlacement_;
    // Display positions of the latest reference VOP (I, P, S or N) brought out and the one
    // before it; -1 before there was one.
    int64_t latestReference_ = -1;
    int64_t olderReference_ = -1;
};
