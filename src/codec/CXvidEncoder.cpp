#include "codec/CXvidEncoder.h"

#include <algorithm>

#include "codec/CodedPictureType.h"

namespace {

// The library writes a coded picture without regard to the room it is told of, so the
// buffer must hold the longest picture it can write. A macroblock, also one the picture's
// edge cuts, takes at most six blocks of 64 coefficients in 30-bit escape codes (11,520
// bits) and its own header with up to four motion vectors (a few hundred bits): under 1,536
// bytes. The first picture adds the stream headers, about 50 bytes, which the floor holds
// together with 42 such macroblocks.
constexpr int64_t kFloorBytes = 65536;
constexpr int64_t kWorstMacroblockBytes = 1536;

int64_t Macroblocks(int32_t samples) {
    return (int64_t{samples} + 15) / 16;
}

}  // namespace

int32_t EncoderOutputBytes(FrameGeometry geometry) {
    if (geometry.width <= 0 || geometry.height <= 0) {
        return 0;
    }
    const int64_t worst =
        Macroblocks(geometry.width) * Macroblocks(geometry.height) * kWorstMacroblockBytes;
    return static_cast<int32_t>(std::min<int64_t>(std::max(kFloorBytes, worst), INT32_MAX));
}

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
    const int32_t result = filter_->EncodeFrame(input->data, output->data, Capacity(), &info);
    TakeResult(result, info, *output);
    return Ok;
}

ProcessStatus CXvidEncoder::Drain(MediaSample* output) {
    if (output == nullptr || output->data == nullptr) {
        return InvalidSample;
    }
    if (!open_ || drained_) {
        output->length = 0;
        failure_ = 0;
        return Ok;
    }
    EncodedPictureInfo info;
    int32_t result = filter_->EncodeFrame(nullptr, output->data, Capacity(), &info);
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
    failure_ = std::min(result, 0);
    answeredLength_ = info.length;
    if (result < 0) {
        lastFrameType_ = 0;
        return;
    }
    filter_->AddEncoderPsnr(info.sseY, info.sseU, info.sseV);
    // With B-pictures the library reports a reference picture's statistics with the next
    // reference picture's bytes, so the type comes from the bytes themselves.
    lastFrameType_ = result > 0 ? CodedPictureType(output.data, result) : 0;
}

int32_t CXvidEncoder::Capacity() const {
    if (outputCapacity_) {
        return *outputCapacity_;
    }
    const XvidEncoderParams& p = filter_->EncoderParams();
    return EncoderOutputBytes(FrameGeometry{p.width, p.height});
}

std::string CXvidEncoder::FailureText() const {
    if (failure_ == 0) {
        return {};
    }
    if (failure_ == kEncodedBeyondCapacity) {
        return "the codec answered " + std::to_string(answeredLength_) +
               " bytes, more than its output buffer of " + std::to_string(Capacity()) + " bytes";
    }
    return "the codec reported error " + std::to_string(failure_);
}

bool CXvidEncoder::Start(int32_t /*argument*/) {
    Close();
    drained_ = false;
    failure_ = 0;
    answeredLength_ = 0;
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
