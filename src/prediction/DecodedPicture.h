#pragma once

#include <cstdint>

// Where the decoder's current picture lies: each plane starts at its top-left displayed
// sample and advances by its stride from row to row. Every row must hold at least
// min(stride, aligned width) readable samples (aligned width 16 x mbw for luma, half of
// it for chroma), so both the codec's padded pictures and a plain I420 buffer qualify.
struct PlaneView {
    const uint8_t* data = nullptr;
    int32_t stride = 0;
};

struct DecodedPicture {
    PlaneView y;
    PlaneView u;
    PlaneView v;
};

// Where a picture is to be written, plane by plane, laid out like PlaneView.
struct PlaneTarget {
    uint8_t* data = nullptr;
    int32_t stride = 0;
};
