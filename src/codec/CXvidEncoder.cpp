#include "codec/CXvidEncoder.h"

#include "codec/CodedPictureType.h"

CXvidEncoder::CXvidEncoder() : filter_(std::make_unique<CMP4Filter>()) {
    filter_->SetEncoderParams(params_);
}

void CXvidEncoder::Close() {
    if (open_) {
        filter_->CloseEncoder();
        open_ = false;
    }
}

CXvidEncoder::~CXvidEncoder() {
    Close();
}

ProcessStatus CXvidEncoder::Process(MediaSample* input, MediaSample* output,
                                    MediaSample* /*auxiliary*/) {
    if (input == nullptr || output == nullptr || input->data == nullptr ||
        output->data == nullptr) {
        return InvalidSample;
    }
    EncodedPictureInfo info;
    const int32_t result = filter_->EncodeFrame(input->data, output->data, &info);
    TakeResult(result, info, *output);
    return Ok;
}

ProcessStatus CXvidEncoder::Drain(MediaSample* output) {
    if (output == nullptr || output->data == nullptr) {
        return InvalidSample;
    }
    if (!open_ || drained_) {
        output->length = 0;
        return Ok;
    }
    EncodedPictureInfo info;
    int32_t result = filter_->EncodeFrame(nullptr, output->data, &info);
    if (result == XVID_ERR_END) {
        // With B-pictures the statistics run one call behind the bytes, so the call that
        // finds nothing left still reports the last picture; later calls repeat it.
        drained_ = true;
        result = 0;
    }
    TakeResult(result, info, *output);
    return Ok;
}

void CXvidEncoder::TakeResult(int32_t result, const EncodedPictureInfo& info, MediaSample& output) {
    output.length = result;
    filter_->AddEncoderPsnr(info.sseY, info.sseU, info.sseV);
    // With B-pictures the library reports a reference picture's statistics with the next
    // reference picture's bytes, so the type comes from the bytes themselves.
    lastFrameType_ = result > 0 ? CodedPictureType(output.data, result) : 0;
}

bool CXvidEncoder::Start(int32_t /*argument*/) {
    Close();
    drained_ = false;
    open_ = filter_->OpenEncoder() == 0;
    return open_;
}

void CXvidEncoder::SetParams(const XvidEncoderParams& params) {
    params_ = params;
    // A copy taken before the latest Start names an instance that no longer exists; the
    // filter's open instance stays in force.
    params_.encoderHandle = filter_->EncoderParams().encoderHandle;
    filter_->SetEncoderParams(params_);
}

XvidEncoderParams CXvidEncoder::GetParams() {
    params_ = filter_->GetEncoderParams();
    return params_;
}

void CXvidEncoder::PrepareCampaignStep(int32_t bitRateIndex, int32_t gopIndex) {
    params_ = filter_->GetEncoderParams();
    if (params_.singlePassMode == 2 && bitRateIndex >= 0 && bitRateIndex < kCampaignBitRates) {
        params_.bitRates[0] = params_.bitRates[static_cast<size_t>(bitRateIndex) + 1];
    }
    params_.gopPosition = 0;
    if (params_.gopMode != 0 && gopIndex >= 0 && gopIndex < kGopStoredPatterns) {
        params_.gopLength = params_.gopLengths[static_cast<size_t>(gopIndex)];
        params_.gopPattern = params_.gopPatterns[static_cast<size_t>(gopIndex)];
    }
    params_.psnr = CodecStats{};
    filter_->SetEncoderParams(params_);
}
