/*
 * Turns each picture into a FRAME line and its bytes, with written_ as the state between calls:
 * while its width is 0, no header is out yet.
 */
#include "media/Y4mFileRender.h"

#include <string>

#include "media/Y4mHeader.h"

Y4mFileRender::Y4mFileRender(IFileOps& destination, GeometrySource geometry)
    : destination_(destination), geometry_(std::move(geometry)) {
    videoRender_ = std::make_unique<VidFileRender>(this);
}

Y4mFileRender::~Y4mFileRender() = default;

bool Y4mFileRender::WriteAll(const void* bytes, int32_t count) {
    int32_t written = count;
    // Write reports its count through written, so a short write fails here even when the answer is
    // FileOk.
    return destination_.Write(bytes, &written) == FileOk && written == count;
}

bool Y4mFileRender::WriteVideo(const uint8_t* bytes, int32_t count) {
    if (written_.width == 0) {
        const FrameGeometry geometry = geometry_();
        if (geometry.width <= 0 || geometry.height <= 0 || geometry.frameSize() != count) {
            return false;
        }
        const std::string header = FormatY4mHeader(geometry, kRateNumerator, kRateDenominator);
        if (!WriteAll(header.data(), static_cast<int32_t>(header.size()))) {
            return false;
        }
        // Set only after the header is out, so a size refused at one call is asked for again at
        // the next.
        written_ = geometry;
    }
    if (count != written_.frameSize()) {
        return false;
    }
    static constexpr char kFrameLine[] = "FRAME\n";
    // The array is 7 bytes with its closing zero; 6 are written.
    return WriteAll(kFrameLine, sizeof(kFrameLine) - 1) && WriteAll(bytes, count);
}
