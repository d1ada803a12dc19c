#pragma once

#include <cstdint>
#include <vector>

#include "media/FrameGeometry.h"

// A planar 4:2:0 sequence with smooth texture that pans, plus a bright square moving
// across it, so that motion search, B-pictures and rate control all have work to do.
std::vector<uint8_t> MakeMovingSequence(FrameGeometry geometry, int32_t pictures);
