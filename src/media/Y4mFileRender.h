#pragma once

#include <cstdint>
#include <functional>

#include "media/FrameGeometry.h"
#include "media/IFileOps.h"
#include "media/StreamEndpoints.h"

// Writes decoded pictures as a .y4m file: the header before the first picture, then a
// FRAME line before each. The picture size is asked for at the first picture, since a
// decoder knows it only once it has decoded one; a picture of another size is refused.
// Like the plain render it never opens or closes its destination.
class Y4mFileRender final : public AVFileWriter {
public:
    using GeometrySource = std::function<FrameGeometry()>;

    // The picture rate that the header names: what the sequence does not tell.
    static constexpr int32_t kRateNumerator = 25;
    static constexpr int32_t kRateDenominator = 1;

    Y4mFileRender(IFileOps& destination, GeometrySource geometry);
    ~Y4mFileRender() override;

    bool WriteAudio(const uint8_t*, int32_t) override { return false; }
    bool WriteVideo(const uint8_t* bytes, int32_t count) override;

private:
    bool WriteAll(const void* bytes, int32_t count);

    IFileOps& destination_;
    GeometrySource geometry_;
    FrameGeometry written_;
};
