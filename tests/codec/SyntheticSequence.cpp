#include "codec/SyntheticSequence.h"

#include <cmath>
#include <cstddef>

namespace {

uint8_t Texture(double x, double y, double phase) {
    const double value = 128.0 + 60.0 * std::sin(x * 0.11 + phase) * std::cos(y * 0.07) +
                         30.0 * std::sin((x + y) * 0.23);
    return static_cast<uint8_t>(std::lround(value));
}

void FillPlane(uint8_t* plane, int32_t width, int32_t height, double shiftX, double shiftY,
               double phase, int32_t scale, int32_t picture) {
    const int32_t square = 24 / scale;
    const int32_t squareX = (picture * 3 / scale) % (width - square);
    const int32_t squareY = (height / 3 + picture / scale) % (height - square);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const bool inSquare =
                x >= squareX && x < squareX + square && y >= squareY && y < squareY + square;
            plane[static_cast<ptrdiff_t>(y) * width + x] =
                inSquare ? uint8_t{230}
                         : Texture((x + shiftX) * scale, (y + shiftY) * scale, phase);
        }
    }
}

}  // namespace

std::vector<uint8_t> MakeMovingSequence(FrameGeometry geometry, int32_t pictures) {
    const auto frameBytes = static_cast<size_t>(geometry.frameSize());
    std::vector<uint8_t> sequence(frameBytes * static_cast<size_t>(pictures));
    for (int32_t picture = 0; picture < pictures; ++picture) {
        uint8_t* frame = sequence.data() + frameBytes * static_cast<size_t>(picture);
        const double shift = 1.5 * picture;
        FillPlane(frame, geometry.width, geometry.height, shift, 0.5 * shift, 0.0, 1, picture);
        FillPlane(frame + geometry.uOffset(), geometry.chromaWidth(), geometry.chromaHeight(),
                  shift / 2, shift / 4, 1.0, 2, picture);
        FillPlane(frame + geometry.vOffset(), geometry.chromaWidth(), geometry.chromaHeight(),
                  shift / 2, shift / 4, 2.0, 2, picture);
    }
    return sequence;
}
