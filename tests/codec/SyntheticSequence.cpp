#include "codec/SyntheticSequence.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

int32_t Texture(double x, double y, double phase) {
    const double value = 128.0 + 60.0 * std::sin(x * 0.11 + phase) * std::cos(y * 0.07) +
                         30.0 * std::sin((x + y) * 0.23);
    return static_cast<int32_t>(std::lround(value));
}

uint32_t Hash(uint32_t x, uint32_t y, uint32_t z) {
    uint32_t h = x * 0x9E3779B1U ^ y * 0x85EBCA77U ^ z * 0xC2B2AE3DU;
    h ^= h >> 15;
    h *= 0x2C1B3C6DU;
    h ^= h >> 12;
    return h;
}

// Signed grain in -amplitude..amplitude.
int32_t Grain(uint32_t x, uint32_t y, uint32_t z, int32_t amplitude) {
    if (amplitude == 0) {
        return 0;
    }
    const auto span = static_cast<uint32_t>(2 * amplitude + 1);
    return static_cast<int32_t>(Hash(x, y, z) % span) - amplitude;
}

struct PlaneMotion {
    double shiftX;
    double shiftY;
    double phase;
    int32_t scale;
    int32_t detail;
};

void FillPlane(uint8_t* plane, int32_t width, int32_t height, const PlaneMotion& motion,
               int32_t picture) {
    const double shiftX = motion.shiftX;
    const double shiftY = motion.shiftY;
    const int32_t scale = motion.scale;
    const auto grainX = static_cast<int32_t>(shiftX);
    const auto grainY = static_cast<int32_t>(shiftY);
    const int32_t square = 24 / scale;
    const int32_t squareX = (picture * 3 / scale) % (width - square);
    const int32_t squareY = (height / 3 + picture / scale) % (height - square);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const bool inSquare =
                x >= squareX && x < squareX + square && y >= squareY && y < squareY + square;
            int32_t value =
                inSquare ? 230 : Texture((x + shiftX) * scale, (y + shiftY) * scale, motion.phase);
            value += Grain(static_cast<uint32_t>(x + grainX), static_cast<uint32_t>(y + grainY), 0,
                           motion.detail) +
                     Grain(static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                           static_cast<uint32_t>(picture) + 1, motion.detail / 4);
            plane[static_cast<ptrdiff_t>(y) * width + x] =
                static_cast<uint8_t>(std::clamp(value, 0, 255));
        }
    }
}

}  // namespace

std::vector<uint8_t> MakeMovingSequence(FrameGeometry geometry, int32_t pictures, int32_t detail) {
    const auto frameBytes = static_cast<size_t>(geometry.frameSize());
    std::vector<uint8_t> sequence(frameBytes * static_cast<size_t>(pictures));
    for (int32_t picture = 0; picture < pictures; ++picture) {
        uint8_t* frame = sequence.data() + frameBytes * static_cast<size_t>(picture);
        const double shift = 1.5 * picture;
        FillPlane(frame, geometry.width, geometry.height, {shift, 0.5 * shift, 0.0, 1, detail},
                  picture);
        FillPlane(frame + geometry.uOffset(), geometry.chromaWidth(), geometry.chromaHeight(),
                  {shift / 2, shift / 4, 1.0, 2, detail / 2}, picture);
        FillPlane(frame + geometry.vOffset(), geometry.chromaWidth(), geometry.chromaHeight(),
                  {shift / 2, shift / 4, 2.0, 2, detail / 2}, picture);
    }
    return sequence;
}

std::vector<uint8_t> MakeNoiseSequence(FrameGeometry geometry, int32_t pictures, uint32_t seed) {
    std::vector<uint8_t> sequence(static_cast<size_t>(geometry.frameSize()) *
                                  static_cast<size_t>(std::max(pictures, 0)));
    for (size_t at = 0; at < sequence.size(); ++at) {
        const uint32_t hash = Hash(static_cast<uint32_t>(at), seed, 0);
        sequence[at] = (hash & 0x100U) != 0 ? 255 : 0;
    }
    return sequence;
}
