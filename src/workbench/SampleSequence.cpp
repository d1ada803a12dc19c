/*
 * Draws repeatable test pictures by formula and writes them to a raw file. Each sample is computed
 * from its position and the picture index alone, so pictures can be drawn in any order. Render
 * fills the luma plane and then the two chroma planes, using the same pan and object positions for
 * both so that colour stays on the shapes. WriteFile calls it once per picture, reusing one
 * buffer.
 */
#include "workbench/SampleSequence.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "workbench/CloseStdioFile.h"

namespace {

// A cheap repeatable hash of a position, for fine texture that motion search can lock on.
uint32_t Grain(int32_t x, int32_t y) {
    // Works in unsigned arithmetic, where overflow wraps by definition and negative positions are
    // allowed.
    auto h = static_cast<uint32_t>(x) * 374761393U + static_cast<uint32_t>(y) * 668265263U;
    h = (h ^ (h >> 13)) * 1274126177U;
    return h ^ (h >> 16);
}

// Limits the value before the cast, because converting a double outside the range of uint8_t is
// undefined. Fractions are cut off: 119.9 gives 119.
uint8_t Clamp(double value) {
    if (value < 0.0) {
        return 0;
    }
    if (value > 255.0) {
        return 255;
    }
    return static_cast<uint8_t>(value);
}

struct MovingObject {
    double startX, startY;  // centre at picture 0, in luma samples
    double speedX, speedY;  // samples per picture
    double radius;
    uint8_t u, v;  // its colour
};

// Render multiplies the start positions by the picture's width and height and the radius by its
// shorter side. At 352 x 288 the first object starts at (88, 100.8) with radius 34.56, and ten
// pictures later is at (118, 110.8).
constexpr MovingObject kObjects[] = {
    {0.25, 0.35, 3.0, 1.0, 0.12, 90, 170},
    {0.70, 0.60, -2.0, -1.5, 0.10, 180, 80},
    {0.50, 0.20, 1.0, 2.5, 0.08, 60, 110},
};

// Background luma at a position of the panning scene (world coordinates).
double BackgroundLuma(double wx, double wy) {
    const double waves =
        45.0 * std::sin(wx * 0.071) * std::cos(wy * 0.053) + 25.0 * std::sin((wx + wy) * 0.023);
    // Halving the integer position gives each 2 x 2 block one grain value from 0 to 23. Taking off
    // 12 below roughly centres it, and the sum stays between 38 and 201.
    const auto grain = static_cast<double>(
        Grain(static_cast<int32_t>(wx) / 2, static_cast<int32_t>(wy) / 2) % 24U);
    return 120.0 + waves + grain - 12.0;
}

}  // namespace

void SampleSequence::Render(int32_t index, uint8_t* picture) const {
    const int32_t w = geometry_.width;
    const int32_t h = geometry_.height;
    const double t = index;
    const double panX = 2.0 * t;
    const double panY = 1.0 * t;
    const double scale = std::min(w, h);

    // Luma: background, then each object with a checker texture that moves with it.
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            double value = BackgroundLuma(x + panX, y + panY);
            // Where objects overlap, the later one in kObjects wins. The chroma loop uses the same
            // order, so luma and colour agree.
            for (const MovingObject& o : kObjects) {
                const double cx = o.startX * w + o.speedX * t;
                const double cy = o.startY * h + o.speedY * t;
                const double dx = x - cx;
                const double dy = y - cy;
                if (dx * dx + dy * dy < (o.radius * scale) * (o.radius * scale)) {
                    // floor keeps all cells 6 samples wide; a plain cast would round towards zero
                    // and merge the cells on both sides of the centre. Offsets from the centre
                    // make the texture travel with the object.
                    const bool checker = ((static_cast<int32_t>(std::floor(dx / 6.0)) +
                                           static_cast<int32_t>(std::floor(dy / 6.0))) &
                                          1) != 0;
                    value = (checker ? 200.0 : 70.0) +
                            static_cast<double>(
                                Grain(static_cast<int32_t>(dx), static_cast<int32_t>(dy)) % 16U);
                }
            }
            picture[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                Clamp(value);
        }
    }
    // Chroma: a slow colour field over the scene, objects in their own colours.
    const int32_t cw = geometry_.chromaWidth();
    const int32_t ch = geometry_.chromaHeight();
    uint8_t* uPlane = picture + geometry_.uOffset();
    uint8_t* vPlane = picture + geometry_.vOffset();
    for (int32_t y = 0; y < ch; ++y) {
        for (int32_t x = 0; x < cw; ++x) {
            const double wx = 2.0 * x + panX;
            const double wy = 2.0 * y + panY;
            double u = 128.0 + 30.0 * std::sin(wx * 0.013);
            double v = 128.0 + 30.0 * std::cos(wy * 0.017);
            for (const MovingObject& o : kObjects) {
                // Chroma has half the resolution, so doubling x and y brings them to luma
                // coordinates, where the object's centre and radius are given.
                const double dx = 2.0 * x - (o.startX * w + o.speedX * t);
                const double dy = 2.0 * y - (o.startY * h + o.speedY * t);
                if (dx * dx + dy * dy < (o.radius * scale) * (o.radius * scale)) {
                    u = o.u;
                    v = o.v;
                }
            }
            const auto at =
                static_cast<size_t>(y) * static_cast<size_t>(cw) + static_cast<size_t>(x);
            uPlane[at] = Clamp(u);
            vPlane[at] = Clamp(v);
        }
    }
}

bool SampleSequence::WriteFile(const std::string& path, int32_t count) const {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    std::vector<uint8_t> picture(static_cast<size_t>(geometry_.frameSize()));
    bool written = true;
    for (int32_t i = 0; i < count && written; ++i) {
        Render(i, picture.data());
        written = std::fwrite(picture.data(), 1, picture.size(), file) == picture.size();
    }
    // Closing comes first in the condition so that the file is closed even after a failed write. A
    // count of 0 leaves an empty file.
    return CloseStdioFile(file) && written;
}
