#pragma once

#include <cstdint>

#include "codec/CodecStats.h"

// Sum of squared differences of two byte planes that share one row stride. 64 bits wide so
// that no picture size or error can overflow it.
uint64_t PlaneSse(const uint8_t* a, const uint8_t* b, int32_t stride, int32_t width, int32_t rows);

// PSNR in dB of a plane of width x height samples, in single precision. An error-free
// plane gives 0.0, which the accumulators never count.
float PsnrFromSse(uint64_t sse, int32_t width, int32_t height);

// Adds one picture to stats unless one of its planes is free of error; chroma planes are
// taken as half the luma size in each direction.
void AddPicturePsnr(CodecStats& stats, uint64_t sseY, uint64_t sseU, uint64_t sseV, int32_t width,
                    int32_t height);

// Per-plane averages; NaN for an empty accumulator.
PlanePsnr AveragePsnr(const CodecStats& stats);
