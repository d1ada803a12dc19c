#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codec/XvidEncoderParams.h"
#include "media/FrameGeometry.h"

inline constexpr FrameGeometry kStreamSize{176, 144};

// A stream coded from the moving test sequence, with the bytes the decoder may read past
// its end behind it.
struct CodedStream {
    std::string name;
    std::vector<uint8_t> bytes;
    // The stream without the padding.
    size_t length = 0;
};

// The streams the stream view is checked on: B-VOPs with several I-VOPs, packed B-VOPs,
// closed GOPs, and no B-VOPs; each of 30 pictures.
const std::vector<CodedStream>& CodedStreams();

CodedStream Encode(const std::string& name, XvidEncoderParams params, int32_t pictures = 30);
