#include "codec/StreamProbe.h"

#include "codec/VolHeader.h"

std::optional<FrameGeometry> ProbeStreamGeometry(const uint8_t* bytes, int32_t length) {
    const std::optional<VideoObjectLayer> header = FindVolHeader(bytes, length);
    if (!header || header->width <= 0 || header->height <= 0) {
        return std::nullopt;
    }
    return FrameGeometry{header->width, header->height};
}
