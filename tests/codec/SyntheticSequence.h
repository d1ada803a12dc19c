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

// A scene as a camera would film it, the same at every picture size (motion and texture
// scale with the picture, as in a clip scaled up): a textured background that the camera
// pans over, and six textured objects crossing it at their own speeds and directions,
// some overlapping, which uncovers background behind them from picture to picture. A
// little sensor noise changes from picture to picture.
std::vector<uint8_t> MakeSceneSequence(FrameGeometry geometry, int32_t pictures);
