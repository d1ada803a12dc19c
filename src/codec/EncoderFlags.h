#pragma once

#include <cstdint>
#include <optional>

#include "codec/XvidEncoderParams.h"

inline constexpr int32_t kQualityLevels = 7;

// Time base and key-picture spacing written into the stream's header.
struct FrameTiming {
    int32_t increment = 0;
    int32_t base = 0;
    int32_t keyInterval = 0;
};

// The three flag words handed to the library with every picture.
struct FrameFlags {
    int32_t vol = 0;
    int32_t vop = 0;
    int32_t motion = 0;
};

// Integral rates give increment 1; others are expressed in 1/1001 steps (29.97 -> 1001/29999).
// Rates that no 32-bit time base can express (not positive, not finite, too large) give none.
std::optional<FrameTiming> ComputeFrameTiming(float frameRate, int32_t maxKeyInterval);

int32_t ComputeGlobalFlags(const XvidEncoderParams& params);

// Flags from the preset row of params.quality and the switches; quality must lie in 0..6.
FrameFlags ComputeFrameFlags(const XvidEncoderParams& params);
