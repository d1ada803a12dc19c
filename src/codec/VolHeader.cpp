/*
 * Walks the start codes in order, carrying the version from a visual object header into the
 * reading of the first layer header. That layer header ends the search even when it is unusable;
 * no later one is tried.
 */
#include "codec/VolHeader.h"

#include <cstddef>

#include "codec/motion/MotionBitReader.h"
#include "codec/motion/StartCode.h"
#include "codec/motion/StreamHeaders.h"

std::optional<VideoObjectLayer> FindVolHeader(const uint8_t* bytes, int32_t length) {
    if (bytes == nullptr || length < 4) {
        return std::nullopt;
    }
    const auto size = static_cast<size_t>(length);
    int32_t visualObjectVerId = 1;
    for (size_t at = FindStartCode(bytes, size, 0); at + 4 <= size;
         at = FindStartCode(bytes, size, at + 3)) {
        // The loop condition guarantees the four start code bytes, so this length cannot wrap
        // below zero.
        MotionBitReader bits(bytes + at + 4, size - at - 4);
        const uint8_t code = bytes[at + 3];
        if (code == kVisualObjectStart) {
            ReadVisualObject(bits, visualObjectVerId);
        } else if (code >= kVideoObjectLayerFirst && code <= kVideoObjectLayerLast) {
            VideoObjectLayer layer;
            if (!ReadVideoObjectLayer(bits, visualObjectVerId, layer) ||
                layer.shape != kShapeRectangular) {
                return std::nullopt;
            }
            return layer;
        }
    }
    return std::nullopt;
}
