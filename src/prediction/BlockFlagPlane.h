#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "prediction/ShortOverlapRuns.h"

// One flag per sample of a plane's area, kept as one BlockFlags word per 8x8 block in
// raster order. The overlap flags belong to the blocks that set them, at the blocks' own
// places, so a block's flags are read, tested and cleared as one word, and the flags of a
// 1080p picture take half a megabyte instead of passing through the caches as a plane of
// bytes.
class BlockFlagPlane {
public:
    BlockFlagPlane() = default;
    // The area is cut to whole blocks.
    BlockFlagPlane(int32_t areaWidth, int32_t areaHeight);

    int32_t areaWidth() const { return 8 * columns_; }
    int32_t areaHeight() const { return 8 * rows_; }

    // The flags of the block whose top-left sample is (x, y), both multiples of 8.
    BlockFlags& Block(int32_t x, int32_t y) { return words_[Index(x, y)]; }
    BlockFlags Block(int32_t x, int32_t y) const { return words_[Index(x, y)]; }

    bool At(int32_t x, int32_t y) const { return ((words_[Index(x, y)] >> Bit(x, y)) & 1) != 0; }
    void Set(int32_t x, int32_t y, bool flag) {
        BlockFlags& word = words_[Index(x, y)];
        const BlockFlags bit = BlockFlags{1} << Bit(x, y);
        word = flag ? word | bit : word & ~bit;
    }

    // Clears the flags of the first columns samples of the first rows rows of the block
    // whose top-left sample is (x, y).
    void ClearInBlock(int32_t x, int32_t y, int32_t columns, int32_t rows);
    // Clears the flags of the width x height samples from the area's top-left corner.
    void Clear(int32_t width, int32_t height);

private:
    size_t Index(int32_t x, int32_t y) const {
        return static_cast<size_t>(y >> 3) * static_cast<size_t>(columns_) +
               static_cast<size_t>(x >> 3);
    }
    static int32_t Bit(int32_t x, int32_t y) { return 8 * (y & 7) + (x & 7); }

    int32_t columns_ = 0;
    int32_t rows_ = 0;
    std::vector<BlockFlags> words_;
};

// The flags of a picture's Y, U and V planes: chroma planes are half the luma area.
struct BlockFlagPicture {
    BlockFlagPicture() = default;
    BlockFlagPicture(int32_t lumaWidth, int32_t lumaHeight);

    BlockFlagPlane& plane(int32_t index) { return index == 0 ? y : (index == 1 ? u : v); }
    const BlockFlagPlane& plane(int32_t index) const {
        return index == 0 ? y : (index == 1 ? u : v);
    }

    BlockFlagPlane y;
    BlockFlagPlane u;
    BlockFlagPlane v;
};
