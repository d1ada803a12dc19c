/*
 * Writes whole frames without a length check: callers must provide 320 bytes for encoding, 160 for
 * decoding.
 */
#include "codec/CG729Dsp.h"

#include <cstring>

void CG729Dsp::EncodeFrame(uint8_t* output) const {
    std::memset(output, 0, kEncodedFrameBytes);
}

void CG729Dsp::DecodeFrame(uint8_t* output) const {
    std::memcpy(output, outputPosition_, kDecodedFrameBytes);
}
