#pragma once

#include <cstdint>
#include <vector>

#include "codec/CodecStats.h"
#include "media/FrameGeometry.h"

// How much the difference picture amplifies: a difference of 1 shows as 4 steps away from
// mid-grey, so that coding errors of a few steps are visible, and 32 or more saturates.
inline constexpr int32_t kDifferenceGain = 4;
// The value an equal sample shows as.
inline constexpr int32_t kDifferenceZero = 128;

// The 4:2:0 picture that shows picture - reference sample by sample in every plane:
// kDifferenceZero + kDifferenceGain x difference, clamped to 0..255. Both pictures and
// the result hold geometry.frameSize() bytes.
void MakeDifferencePicture(const std::vector<uint8_t>& picture,
                           const std::vector<uint8_t>& reference, FrameGeometry geometry,
                           std::vector<uint8_t>& difference);

// The Y, U and V PSNR in dB of picture against reference; an error-free plane gives 0, as
// the codec's measurement does.
PlanePsnr PicturePsnr(const std::vector<uint8_t>& picture, const std::vector<uint8_t>& reference,
                      FrameGeometry geometry);
