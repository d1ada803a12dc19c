/*
 * Copies the rows in reverse order into a new QImage that owns its pixels, so the source buffer
 * may be reused afterwards.
 */
#include "viewer/Rgb565Image.h"

#include <cstring>

QImage Rgb565Image(const uint16_t* bottomUp, int32_t width, int32_t height) {
    QImage image(width, height, QImage::Format_RGB16);
    const auto rowPixels = static_cast<size_t>(width);
    for (int32_t row = 0; row < height; ++row) {
        const uint16_t* stored = bottomUp + static_cast<size_t>(height - 1 - row) * rowPixels;
        std::memcpy(image.scanLine(row), stored, rowPixels * sizeof(uint16_t));
    }
    return image;
}
