#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "codec/CMP4Filter.h"
#include "codec/XvidEncoderParams.h"
#include "media/CMediaProcessor.h"
#include "media/FrameGeometry.h"

// The least output buffer, in bytes, that an encoder of pictures of this size may be given:
// room for the longest picture the library can write; 0 for a size without samples.
int32_t EncoderOutputBytes(FrameGeometry geometry);

// The MPEG-4 encoder a processing job runs: one picture in, one coded picture (or nothing,
// while the library holds pictures back for B-picture ordering) out.
class CXvidEncoder final : public CMediaProcessor {
public:
    CXvidEncoder();
    void Close() override;
    ~CXvidEncoder() override;
    // Encodes the picture at input.data into output.data; output.length becomes the bytes
    // written, 0 for a held-back picture, negative on error (FailureText says which). Answers
    // Ok (InvalidSample only for missing samples).
    ProcessStatus Process(MediaSample* input, MediaSample* output, MediaSample* auxiliary) override;
    bool Start(int32_t argument) override;
    int32_t* LastFrameType() override { return &lastFrameType_; }

    // Emits one picture the library still holds back, after the last Process of a run:
    // output.length > 0 with its bytes (PSNR and picture type counted as for Process), 0
    // when nothing is left, negative on a library error. Call until the length is <= 0;
    // further calls before the next Start leave everything as it is.
    ProcessStatus Drain(MediaSample* output);

    // Room in the output buffer, in bytes. A picture the library answers longer than that is
    // an error: nothing of it is used, and output.length is kEncodedBeyondCapacity. Without
    // a capacity, the room is EncoderOutputBytes of the picture size.
    void SetOutputCapacity(int32_t bytes) { outputCapacity_ = bytes; }
    // Why the latest Process or Drain failed, as a clause ("the codec ..."); empty when it
    // did not.
    std::string FailureText() const;

    void SetParams(const XvidEncoderParams& params);
    XvidEncoderParams GetParams();
    // Installs campaign rate bitRateIndex + 1 (in bit-rate campaign mode) and, when GOP
    // forcing is on, stored pattern gopIndex; restarts the pattern and clears the PSNR.
    void PrepareCampaignStep(int32_t bitRateIndex, int32_t gopIndex);
    PlanePsnr GetPsnr() const { return filter_->GetEncoderPsnr(); }
    float GetFrameRate() const { return params_.frameRate; }
    bool IsOpen() const { return open_; }

private:
    // Output length, PSNR and picture type of one encode call.
    void TakeResult(int32_t result, const EncodedPictureInfo& info, MediaSample& output);
    int32_t Capacity() const;

    std::unique_ptr<CMP4Filter> filter_;
    int32_t lastFrameType_ = 0;
    bool open_ = false;
    XvidEncoderParams params_;
    // The library has reported that it holds nothing more back.
    bool drained_ = false;
    std::optional<int32_t> outputCapacity_;
    // The latest call's negative result, and the length the library answered with it.
    int32_t failure_ = 0;
    int32_t answeredLength_ = 0;
};
