#pragma once

#include <QImage>
#include <cstdint>

// A 5:6:5 picture stored bottom row first, as the conversion writes it, in the toolkit's
// top-down layout.
QImage Rgb565Image(const uint16_t* bottomUp, int32_t width, int32_t height);
