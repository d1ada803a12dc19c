#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// Decodes an MPEG-4 elementary stream with the ffmpeg command-line tool into planar 4:2:0
// pictures. None when the tool is missing or fails.
bool FfmpegAvailable();
std::optional<std::vector<uint8_t>> DecodeWithFfmpeg(const std::vector<uint8_t>& stream);

// The per-picture SSIM (Y, U, V, All) ffmpeg's ssim filter reports for two planar 4:2:0
// sequences of the given size, as its statistics file prints them, computed by its C code.
// None when the tool is missing or fails.
std::optional<std::vector<std::array<double, 4>>> SsimWithFfmpeg(const std::vector<uint8_t>& a,
                                                                 const std::vector<uint8_t>& b,
                                                                 int32_t width, int32_t height);
