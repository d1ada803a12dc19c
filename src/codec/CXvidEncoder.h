#pragma once

#include <cstdint>
#include <memory>

#include "codec/CMP4Filter.h"
#include "codec/XvidEncoderParams.h"
#include "media/CMediaProcessor.h"

// The MPEG-4 encoder a processing job runs: one picture in, one coded picture (or nothing,
// while the library holds pictures back for B-picture ordering) out.
class CXvidEncoder final : public CMediaProcessor {
public:
    CXvidEncoder();
    void Close() override;
    ~CXvidEncoder() override;
    // Encodes the picture at input.data into output.data; output.length becomes the bytes
    // written, 0 for a held-back picture, negative on error. Answers Ok (InvalidSample only
    // for missing samples).
    ProcessStatus Process(MediaSample* input, MediaSample* output, MediaSample* auxiliary) override;
    bool Start(int32_t argument) override;
    int32_t* LastFrameType() override { return &lastFrameType_; }

    // Emits one picture the library still holds back, after the last Process of a run:
    // output.length > 0 with its bytes (PSNR and picture type counted as for Process), 0
    // when nothing is left, negative on a library error. Call until the length is <= 0;
    // further calls before the next Start leave everything as it is.
    ProcessStatus Drain(MediaSample* output);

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

    std::unique_ptr<CMP4Filter> filter_;
    int32_t lastFrameType_ = 0;
    bool open_ = false;
    XvidEncoderParams params_;
    // The library has reported that it holds nothing more back.
    bool drained_ = false;
};
