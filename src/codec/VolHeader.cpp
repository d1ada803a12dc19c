#include "codec/VolHeader.h"

#include <cstddef>

#include "codec/motion/MotionBitReader.h"
#include "codec/motion/StreamHeaders.h"

namespace {

constexpr uint8_t kVisualObjectCode = 0xB5;

bool IsStartCode(const uint8_t* bytes, size_t at) {
    return bytes[at] == 0 && bytes[at + 1] == 0 && bytes[at + 2] == 1;
}

VolHeader FromLayer(const VideoObjectLayer& layer) {
    VolHeader header;
    header.width = layer.width;
    header.height = layer.height;
    header.timeIncrementResolution = layer.timeIncrementResolution;
    header.fixedVopRate = layer.fixedVopRate;
    header.fixedTimeIncrement = layer.fixedTimeIncrement;
    header.interlaced = layer.interlaced;
    header.spriteEnable = layer.sprite;
    header.quantType = layer.mpegQuant ? 1 : 0;
    header.customIntraMatrix = layer.customIntraMatrix;
    header.customInterMatrix = layer.customInterMatrix;
    header.quarterSample = layer.quarterSample;
    return header;
}

}  // namespace

std::optional<VolHeader> FindVolHeader(const uint8_t* bytes, int32_t length) {
    if (bytes == nullptr || length < 4) {
        return std::nullopt;
    }
    const auto size = static_cast<size_t>(length);
    int32_t visualObjectVerId = 1;
    for (size_t at = 0; at + 4 <= size; ++at) {
        if (!IsStartCode(bytes, at)) {
            continue;
        }
        MotionBitReader bits(bytes + at + 4, size - at - 4);
        if (bytes[at + 3] == kVisualObjectCode) {
            ReadVisualObject(bits, visualObjectVerId);
        } else if ((bytes[at + 3] & 0xF0U) == 0x20U) {
            VideoObjectLayer layer;
            if (!ReadVideoObjectLayer(bits, visualObjectVerId, layer) ||
                layer.shape != kShapeRectangular) {
                return std::nullopt;
            }
            return FromLayer(layer);
        }
    }
    return std::nullopt;
}
