#pragma once

#include <cstdint>
#include <vector>

#include "media/FrameGeometry.h"

// A planar 4:2:0 sequence with smooth texture that pans, plus a bright square moving
// across it, so that motion search, B-pictures and rate control all have work to do.
// detail adds fine grain of that amplitude that pans with the picture, and a quarter of
// it as noise that changes from picture to picture, which makes the pictures costly.
std::vector<uint8_t> MakeMovingSequence(FrameGeometry geometry, int32_t pictures,
                                        int32_t detail = 0);

// Pictures of independent samples that are each 0 or 255, fixed by seed: the content that
// costs the encoder the most bytes per macroblock. Any size, down to 2x2.
std::vector<uint8_t> MakeNoiseSequence(FrameGeometry geometry, int32_t pictures, uint32_t seed = 1);
