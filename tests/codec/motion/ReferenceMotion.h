#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The motion an independent decoder (libavcodec) exports for one P picture.
struct ReferenceVector {
    int32_t mbColumn = 0;
    int32_t mbRow = 0;
    int32_t width = 0;   // 16 or 8
    int32_t height = 0;  // 16 or 8
    int32_t block = 0;   // 8x8 block (0 to 3) or 16x8 half (0, 1) inside the macroblock
    int32_t x = 0;       // in the stream's units
    int32_t y = 0;
};

struct ReferencePicture {
    // False when the decoder attached no vectors at all to the picture.
    bool exported = false;
    std::vector<ReferenceVector> vectors;
};

// Decodes the elementary stream with libavcodec and answers the exported vectors of its P
// pictures in decoding order; an empty list and a message in `error` when decoding fails.
std::vector<ReferencePicture> DecodeReferenceMotion(const std::vector<uint8_t>& stream,
                                                    std::string& error);
