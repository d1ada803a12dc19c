#pragma once

#include <cstdint>

// PSNR accumulator of one codec instance: per-plane sums of per-picture PSNR values in dB.
// The average of a plane is its sum over frames, so an empty accumulator averages to NaN.
struct CodecStats {
    float sumY = 0.0F;
    float sumU = 0.0F;
    float sumV = 0.0F;
    int32_t frames = 0;
};

// Per-plane averages handed out by the codec instances.
struct PlanePsnr {
    float y = 0.0F;
    float u = 0.0F;
    float v = 0.0F;
};
