#pragma once

#include <QByteArray>
#include <cmath>
#include <cstdint>

#include "media/FrameGeometry.h"

// PSNR of one plane of picture `index` of `a` against picture `referenceIndex` of `b`,
// computed here from the definition, for comparing with what a run reports.
inline double PlanePsnrOf(const QByteArray& a, int index, const QByteArray& b, int referenceIndex,
                          FrameGeometry g, int plane) {
    const int64_t frame = g.frameSize();
    const int64_t offset = plane == 0 ? 0 : plane == 1 ? g.uOffset() : g.vOffset();
    const int64_t samples = plane == 0 ? g.lumaSize() : g.chromaSize();
    const auto* x = reinterpret_cast<const uint8_t*>(a.constData()) + frame * index + offset;
    const auto* y =
        reinterpret_cast<const uint8_t*>(b.constData()) + frame * referenceIndex + offset;
    double sum = 0.0;
    for (int64_t i = 0; i < samples; ++i) {
        const double d = static_cast<double>(x[i]) - static_cast<double>(y[i]);
        sum += d * d;
    }
    return 48.131 - 10.0 * std::log10(sum / static_cast<double>(samples));
}
