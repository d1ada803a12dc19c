#pragma once

#include <array>
#include <cstdint>

// Fixed-point BT.601 limited-range YCbCr to RGB terms (16 fraction bits) and a clamp
// table, so that converting a picture needs only lookups, additions and shifts.
struct ConversionTables {
    // Offset of value 0 inside the clamp table; every sum the conversion can produce
    // (-277 .. 534 after the shift) lands inside it.
    static constexpr int kClampOrigin = 384;

    std::array<int32_t, 256> luma{};
    std::array<int32_t, 256> crToRed{};
    std::array<int32_t, 256> cbToBlue{};
    std::array<int32_t, 256> cbToGreen{};
    std::array<int32_t, 256> crToGreen{};
    std::array<uint8_t, 1024> clamp{};
};

ConversionTables BuildConversionTables();

// Converts one 4:2:0 picture into 5:6:5 pixels stored bottom-up: the picture's top row
// becomes the last stored row. Chroma covers its 2 x 2 block. Width and height are even.
void ConvertToRgb565(const ConversionTables& tables, const uint8_t* yPlane, const uint8_t* uPlane,
                     const uint8_t* vPlane, int32_t width, int32_t height, uint16_t* display);
