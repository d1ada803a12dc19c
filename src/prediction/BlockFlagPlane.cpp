/*
 * Sizes the flag planes in whole 8x8 blocks and clears flags by masking block words, the area
 * clear going through the per-block one.
 */
#include "prediction/BlockFlagPlane.h"

#include <algorithm>

BlockFlagPlane::BlockFlagPlane(int32_t areaWidth, int32_t areaHeight)
    : columns_(std::max(areaWidth, 0) / 8),
      rows_(std::max(areaHeight, 0) / 8),
      words_(static_cast<size_t>(columns_) * static_cast<size_t>(rows_), 0) {}

void BlockFlagPlane::ClearInBlock(int32_t x, int32_t y, int32_t columns, int32_t rows) {
    columns = std::clamp(columns, 0, 8);
    rows = std::clamp(rows, 0, 8);
    // With rows at 0 the shift below would be by 64, undefined for a 64-bit word.
    if (columns == 0 || rows == 0) {
        return;
    }
    const BlockFlags row = (BlockFlags{1} << columns) - 1;
    // For 3 columns and 2 rows, row is 7 and the shift by 48 keeps the low 16 bits, so bits 0-2
    // and 8-10 are cleared.
    Block(x, y) &= ~(kEveryRow * row & (~BlockFlags{0} >> (8 * (8 - rows))));
}

void BlockFlagPlane::Clear(int32_t width, int32_t height) {
    width = std::clamp(width, 0, areaWidth());
    height = std::clamp(height, 0, areaHeight());
    for (int32_t y = 0; y < height; y += 8) {
        for (int32_t x = 0; x < width; x += 8) {
            // What remains may exceed 8 and is clamped there: width 20 clears 8, 8, then 4
            // columns.
            ClearInBlock(x, y, width - x, height - y);
        }
    }
}

BlockFlagPicture::BlockFlagPicture(int32_t lumaWidth, int32_t lumaHeight)
    : y(lumaWidth, lumaHeight),
      u(lumaWidth / 2, lumaHeight / 2),
      v(lumaWidth / 2, lumaHeight / 2) {}
