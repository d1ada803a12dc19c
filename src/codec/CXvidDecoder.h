#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codec/CMP4Filter.h"
#include "codec/FrameRepeatStats.h"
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
    // length becomes the frameSize once the stream announces its size; auxiliary: reference
    // sequence position, advanced by one picture per picture brought out when measuring. A
    // picture is measured only when its whole reference lies in the auxiliary sample's valid
    // bytes; a call that brings out none measures nothing.
    ProcessStatus Process(MediaSample* input, MediaSample* output, MediaSample* auxiliary) override;
    ProcessStatus Decode(MediaSample* input, MediaSample* output, int32_t first,
                         int32_t second) override;
    bool Query(int32_t what, int32_t* answer) override;
    bool Start(int32_t argument) override;

    // End-of-stream flush: yields the reference picture the library still holds back in
    // streams with B-pictures, measured like Process; output.length 0 when nothing is left.
    ProcessStatus Drain(MediaSample* output, MediaSample* auxiliary);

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
    std::vector<std::string> RegionProblems() const { return filter_->RegionProblems(); }
    bool IsOpen() const { return open_; }
    // Type of the picture the latest call put into the output buffer: 1 to 4 for I, P, B, S,
    // 0 when it put none there.
    int32_t LastPictureType() const { return lastPictureType_; }
    // Size of the pictures the stream announced last, as far as the decoder took it.
    FrameGeometry Geometry() const { return {settings_.width, settings_.height}; }

private:
    // Runs the pull loop; false when nothing may be written into the output buffer.
    bool Pull(MediaSample& input, MediaSample& output);
    void Measure(const MediaSample& output, MediaSample* auxiliary, int64_t room);
    // Tells the codec where the reference of a predicted picture out of the next pull lies.
    void HandRepeatReference(const MediaSample* auxiliary);
    void AddFrameRepeat(uint64_t predictedSseY, uint64_t repeatSseY, FrameGeometry geometry);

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
    // The reference handed to the codec for the latest pull, or null.
    const uint8_t* repeatReference_ = nullptr;
};
