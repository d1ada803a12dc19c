#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One picture plane with a margin of samples on every side of its macroblock-aligned area,
// in the layout the decoder keeps its reference pictures in. Coordinates are relative to
// the top-left sample of the area, so the margin lies at negative positions and beyond
// the area's width and height. Rows may be laid out further apart than the margins need
// (stride); the samples between are outside the plane.
class PaddedPlane {
public:
    PaddedPlane() = default;
    PaddedPlane(int32_t areaWidth, int32_t areaHeight, int32_t margin);

    int32_t areaWidth() const { return areaWidth_; }
    int32_t areaHeight() const { return areaHeight_; }
    int32_t margin() const { return margin_; }
    int32_t stride() const { return stride_; }
    int32_t rows() const { return rows_; }

    bool Contains(int32_t x, int32_t y) const {
        return x >= -margin_ && x < areaWidth_ + margin_ && y >= -margin_ && y < rows_ - margin_;
    }
    uint8_t& At(int32_t x, int32_t y) { return samples_[Index(x, y)]; }
    uint8_t At(int32_t x, int32_t y) const { return samples_[Index(x, y)]; }
    // The sample at column 0 of row y; the row's margins lie before and after it.
    uint8_t* Row(int32_t y) { return samples_.data() + Index(0, y); }
    const uint8_t* Row(int32_t y) const { return samples_.data() + Index(0, y); }

    // Sets the width x height samples from the area's top-left corner.
    void Fill(int32_t width, int32_t height, uint8_t value);
    // Fill with stores that pass the cache by, where the processor has them: a plane too
    // large to stay in the cache would otherwise have every line read from memory only to
    // be overwritten.
    void FillPastCache(int32_t width, int32_t height, uint8_t value);
    void FillAll(uint8_t value);

    // Whether the plane, margins included, is too large to stay in the cache from one
    // picture to the next while the decoder works between them: at 720p and 1080p it does
    // not, at CIF it largely does.
    bool OutgrowsCache() const { return int64_t{stride_} * rows_ >= kCachedSamples; }

    // Repeats the outermost samples of the width x height area from the top-left corner
    // into the whole margin: left and right of every row first, then the top and bottom
    // rows, corners included, over the full stride.
    void ExtendEdges(int32_t width, int32_t height);

private:
    static constexpr int64_t kCachedSamples = int64_t{1} << 20;

    size_t Index(int32_t x, int32_t y) const {
        return static_cast<size_t>((static_cast<ptrdiff_t>(y) + margin_) * stride_ + x + margin_);
    }

    int32_t areaWidth_ = 0;
    int32_t areaHeight_ = 0;
    int32_t margin_ = 0;
    int32_t stride_ = 0;
    int32_t rows_ = 0;
    std::vector<uint8_t> samples_;
};

// The Y, U and V planes of one picture: chroma planes are half the luma area with half
// its margin.
struct PaddedPicture {
    PaddedPicture() = default;
    PaddedPicture(int32_t lumaWidth, int32_t lumaHeight, int32_t lumaMargin);

    PaddedPlane& plane(int32_t index) { return index == 0 ? y : (index == 1 ? u : v); }
    const PaddedPlane& plane(int32_t index) const { return index == 0 ? y : (index == 1 ? u : v); }

    PaddedPlane y;
    PaddedPlane u;
    PaddedPlane v;
};
