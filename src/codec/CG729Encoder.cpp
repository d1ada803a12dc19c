/*
 * Produces one fixed-size frame per Process call, whatever the input and auxiliary samples hold.
 */
#include "codec/CG729Encoder.h"

CG729Encoder::CG729Encoder() : dsp_(std::make_unique<CG729Dsp>()) {}

void CG729Encoder::Close() {
    open_ = false;
}

CG729Encoder::~CG729Encoder() {
    open_ = false;
}

ProcessStatus CG729Encoder::Process(MediaSample* /*input*/, MediaSample* output,
                                    MediaSample* /*auxiliary*/) {
    // The length must arrive as the buffer's capacity, at least 320; a rejected sample is left
    // unchanged.
    if (output == nullptr || output->data == nullptr ||
        output->length < CG729Dsp::kEncodedFrameBytes) {
        return InvalidSample;
    }
    dsp_->EncodeFrame(output->data);
    output->length = CG729Dsp::kEncodedFrameBytes;
    return Ok;
}

bool CG729Encoder::Start(int32_t /*argument*/) {
    dsp_->Open();
    open_ = true;
    return true;
}
