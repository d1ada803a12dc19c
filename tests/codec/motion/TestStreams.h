#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Small synthetic pictures and the streams the tests make from them.

inline constexpr int kTestWidth = 176;
inline constexpr int kTestHeight = 144;

// `count` planar 4:2:0 pictures of a textured background panning at a sub-sample speed,
// with a textured square crossing it on its own path and a still strip at the top, so that
// motion search finds varied vectors, 4-vector, intra and not coded macroblocks.
std::vector<uint8_t> MakeMovingPictures(int count, int width = kTestWidth,
                                        int height = kTestHeight);

struct XvidOptions {
    int volFlags = 0;     // XVID_VOL_*
    int vopFlags = 0;     // XVID_VOP_*
    int motionFlags = 0;  // XVID_ME_*
    int maxBFrames = 0;
    int quant = 4;
    // Bits per second for the library's single-pass rate control; 0 codes at `quant`.
    int bitrate = 0;
    int globalFlags = 0;  // XVID_GLOBAL_*
    // Own quantiser matrices in the layer header (with XVID_VOL_MPEGQUANT).
    bool customMatrices = false;
    // Ticks a second, the layer's vop_time_increment_resolution; one tick a picture.
    int timeBase = 25;
};

// Encodes planar pictures with xvidcore through its plain interface; empty on failure.
std::vector<uint8_t> EncodeWithXvid(const std::vector<uint8_t>& pictures, int width, int height,
                                    const XvidOptions& options);

// Encodes planar pictures with the ffmpeg command's mpeg4 encoder and the given options
// (for example "-flags +mv4 -bf 2"); empty on failure, with the reason in `error`.
std::vector<uint8_t> EncodeWithFfmpeg(const std::vector<uint8_t>& pictures, int width, int height,
                                      const std::string& options, std::string& error);

bool FfmpegAvailable();

// The whole content of a file; empty when it cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::string& path);
