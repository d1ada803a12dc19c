#pragma once

#include <cstdint>
#include <string>

#include "media/FrameGeometry.h"

// A synthetic raw 4:2:0 sequence with real motion: a textured background that pans, with
// textured objects moving over it at their own speeds. The same index always gives the
// same picture, so runs over it are repeatable.
class SampleSequence {
public:
    explicit SampleSequence(FrameGeometry geometry) : geometry_(geometry) {}

    // Draws picture `index` into `picture`, which holds geometry.frameSize() bytes.
    void Render(int32_t index, uint8_t* picture) const;
    // Writes pictures 0 .. count-1 to a new file; false when it cannot be written whole.
    bool WriteFile(const std::string& path, int32_t count) const;

    FrameGeometry geometry() const { return geometry_; }

private:
    FrameGeometry geometry_;
};
