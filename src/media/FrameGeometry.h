#pragma once

#include <cstdint>

// The largest picture side taken from anywhere a size comes in (--size, a file name, a
// y4m header): the pictures of such sides, and their sizes, stay well inside 32 bits.
inline constexpr int32_t kLargestPictureSide = 8192;

// Size of one planar YUV 4:2:0 picture and the sizes derived from it. The formulas are
// applied as written, also for odd sizes, so that every component agrees on a layout.
struct FrameGeometry {
    int32_t width = 0;
    int32_t height = 0;

    constexpr int32_t lumaSize() const { return Narrow(int64_t{width} * height); }
    constexpr int32_t chromaWidth() const { return width / 2; }
    constexpr int32_t chromaHeight() const { return height / 2; }
    constexpr int32_t chromaSize() const { return Narrow(int64_t{chromaWidth()} * height / 2); }
    constexpr int32_t frameSize() const { return Narrow(int64_t{width} * height * 3 / 2); }
    constexpr int32_t uOffset() const { return lumaSize(); }
    constexpr int32_t vOffset() const { return Narrow(int64_t{lumaSize()} + chromaSize()); }

private:
    // Sizes are 32-bit by contract; a product that does not fit wraps instead of being
    // undefined, and the callers' size checks refuse such pictures.
    static constexpr int32_t Narrow(int64_t value) { return static_cast<int32_t>(value); }
};
