/*
 * Compares two pictures of one geometry, as a viewable difference and as PSNR per plane. Both
 * functions check first that each buffer holds a whole frame and otherwise give a neutral result
 * without reading the samples. Neither keeps state between calls.
 */
#include "viewer/DifferencePicture.h"

#include <algorithm>

#include "codec/Psnr.h"

void MakeDifferencePicture(const std::vector<uint8_t>& picture,
                           const std::vector<uint8_t>& reference, FrameGeometry geometry,
                           std::vector<uint8_t>& difference) {
    const auto bytes = static_cast<size_t>(geometry.frameSize());
    difference.resize(bytes);
    if (picture.size() < bytes || reference.size() < bytes) {
        std::fill(difference.begin(), difference.end(), static_cast<uint8_t>(kDifferenceZero));
        return;
    }
    for (size_t i = 0; i < bytes; ++i) {
        // Samples 100 and 90 show as 128 + 4 * 10 = 168; 50 against 90 gives -32, which is clamped
        // to 0.
        const int32_t shown =
            kDifferenceZero + kDifferenceGain * (int32_t{picture[i]} - reference[i]);
        difference[i] = static_cast<uint8_t>(std::clamp(shown, 0, 255));
    }
}

PlanePsnr PicturePsnr(const std::vector<uint8_t>& picture, const std::vector<uint8_t>& reference,
                      FrameGeometry geometry) {
    const auto bytes = static_cast<size_t>(geometry.frameSize());
    if (picture.size() < bytes || reference.size() < bytes) {
        return {};
    }
    // One offset serves both buffers because the two pictures share one layout.
    const auto plane = [&](int32_t offset, int32_t width, int32_t height) {
        const uint64_t sse =
            PlaneSse(picture.data() + offset, reference.data() + offset, width, width, height);
        return PsnrFromSse(sse, width, height);
    };
    return {plane(0, geometry.width, geometry.height),
            plane(geometry.uOffset(), geometry.chromaWidth(), geometry.chromaHeight()),
            plane(geometry.vOffset(), geometry.chromaWidth(), geometry.chromaHeight())};
}
