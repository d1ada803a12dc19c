/*
 * Converts planar 4:2:0 pictures to 5:6:5 pixels through precomputed tables. BuildConversionTables
 * fills them beforehand; ConvertToRgb565 then only reads them, adding each pixel's luma term to
 * the chroma terms of its pair and clamping the sums by lookup. A default-constructed set of
 * tables is all zero and would turn every picture black.
 */
#include "viewer/ConversionTables.h"

#include <cstddef>

namespace {

std::array<int32_t, 256> ScaledTable(int32_t factor, int32_t zero) {
    std::array<int32_t, 256> table{};
    for (int32_t i = 0; i < 256; ++i) {
        table[static_cast<size_t>(i)] = factor * (i - zero);
    }
    return table;
}

// Each channel must be 0..255: a larger green or blue would spill into the bits of the field above
// it.
uint16_t PackRgb565(uint32_t red, uint32_t green, uint32_t blue) {
    return static_cast<uint16_t>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
}

}  // namespace

ConversionTables BuildConversionTables() {
    ConversionTables tables;
    tables.luma = ScaledTable(76309, 16);
    tables.crToRed = ScaledTable(104597, 128);
    tables.cbToBlue = ScaledTable(132201, 128);
    tables.cbToGreen = ScaledTable(25675, 128);
    tables.crToGreen = ScaledTable(53279, 128);
    for (size_t i = 0; i < tables.clamp.size(); ++i) {
        // Index 384 holds 0 and index 639 holds 255; the entries below repeat 0 and those above
        // repeat 255.
        const int value = static_cast<int>(i) - ConversionTables::kClampOrigin;
        tables.clamp[i] = static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
    }
    return tables;
}

void ConvertToRgb565(const ConversionTables& tables, const uint8_t* yPlane, const uint8_t* uPlane,
                     const uint8_t* vPlane, int32_t width, int32_t height, uint16_t* display) {
    const size_t rowPixels = static_cast<size_t>(width);
    const size_t chromaRowPixels = rowPixels / 2;
    // Sums are shifted arithmetically (floored), then looked up around the clamp origin.
    const uint8_t* clamp = tables.clamp.data() + ConversionTables::kClampOrigin;
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* luma = yPlane + static_cast<size_t>(row) * rowPixels;
        // Two luma rows share one chroma row: rows 6 and 7 both read chroma row 3.
        const size_t chromaRow = static_cast<size_t>(row / 2) * chromaRowPixels;
        const uint8_t* cb = uPlane + chromaRow;
        const uint8_t* cr = vPlane + chromaRow;
        uint16_t* out = display + static_cast<size_t>(height - 1 - row) * rowPixels;
        for (size_t pair = 0; pair < chromaRowPixels; ++pair) {
            const int32_t redTerm = tables.crToRed[cr[pair]];
            const int32_t greenTerm = tables.cbToGreen[cb[pair]] + tables.crToGreen[cr[pair]];
            const int32_t blueTerm = tables.cbToBlue[cb[pair]];
            for (size_t half = 0; half < 2; ++half) {
                // Luma 235 with both chroma samples 128 gives 76309 * 219 >> 16 = 254 in each
                // channel, which packs to 0xFFFF.
                const int32_t scaled = tables.luma[luma[2 * pair + half]];
                out[2 * pair + half] =
                    PackRgb565(clamp[(scaled + redTerm) >> 16], clamp[(scaled - greenTerm) >> 16],
                               clamp[(scaled + blueTerm) >> 16]);
            }
        }
    }
}
