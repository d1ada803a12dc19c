#pragma once

#include <cstdint>

#include "media/FrameGeometry.h"

// A view of one planar 4:2:0 picture stored as frameSize contiguous bytes: Y, then U, then V.
struct YuvFrame {
    uint8_t* bytes = nullptr;
    FrameGeometry geometry;

    uint8_t* y() const { return bytes; }
    uint8_t* u() const { return bytes + geometry.uOffset(); }
    uint8_t* v() const { return bytes + geometry.vOffset(); }
};
