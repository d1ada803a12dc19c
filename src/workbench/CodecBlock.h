#pragma once

#include <cstdint>

#include "codec/XvidEncoderParams.h"
#include "codec/XvidSettings.h"

// The job's copy of the video codec settings, with the video buffer sizes in front. The
// processors copy their settings out of and into it.
struct CodecBlock {
    int32_t frameBytes = 0;
    int32_t inputBufferBytes = 0;
    int32_t outputBufferBytes = 0;
    XvidEncoderParams encoder;
    XvidSettings decoder;
};
