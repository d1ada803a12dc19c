/*
 * Delivers one fixed-size frame per Decode call from the signal processor, without reading the
 * input sample.
 */
#include "codec/CG729Decoder.h"

CG729Decoder::CG729Decoder() : dsp_(std::make_unique<CG729Dsp>()) {}

CG729Decoder::~CG729Decoder() {
    open_ = false;
}

ProcessStatus CG729Decoder::Decode(MediaSample* /*input*/, MediaSample* output, int32_t /*first*/,
                                   int32_t /*second*/) {
    if (output == nullptr || output->data == nullptr ||
        output->length < CG729Dsp::kDecodedFrameBytes) {
        return InvalidSample;
    }
    dsp_->DecodeFrame(output->data);
    // On entry the length is the buffer's capacity, from here on the bytes written; 160 still
    // passes the check when the sample is reused.
    output->length = CG729Dsp::kDecodedFrameBytes;
    return Ok;
}

bool CG729Decoder::Query(int32_t /*what*/, int32_t* /*answer*/) {
    return true;
}

bool CG729Decoder::Start(int32_t /*argument*/) {
    dsp_->Open();
    open_ = true;
    return true;
}
