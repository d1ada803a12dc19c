/*
 * Cuts the visible part out of a zoomed picture, for 8, 16 and 32 bits a pixel without building
 * the whole zoomed image. ScaledPart asks the mapping for the source column and row of each target
 * pixel, then picks the copy loop by pixel depth. Working out the indices beforehand keeps the
 * mapping out of the inner loop.
 */
#include "viewer/NearestScaling.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Pixel must be as wide as the picture's depth and part must have the picture's format, since
// pixels are copied raw.
template <typename Pixel>
void Scale(const QImage& picture, const std::vector<int32_t>& columns,
           const std::vector<int32_t>& rows, QImage& part) {
    for (size_t row = 0; row < rows.size(); ++row) {
        const auto* source = reinterpret_cast<const Pixel*>(picture.constScanLine(rows[row]));
        auto* target = reinterpret_cast<Pixel*>(part.scanLine(static_cast<int>(row)));
        // A run of equal rows, as every row above 100 % repeats, is copied whole.
        if (row > 0 && rows[row] == rows[row - 1]) {
            std::copy_n(
                reinterpret_cast<const Pixel*>(part.constScanLine(static_cast<int>(row) - 1)),
                columns.size(), target);
            continue;
        }
        for (size_t column = 0; column < columns.size(); ++column) {
            target[column] = source[columns[column]];
        }
    }
}

// samples must be at least 1 for the clamp to be valid, which the null check in ScaledPart
// ensures.
std::vector<int32_t> Indices(const ViewMapping& mapping, int32_t first, int32_t count,
                             int32_t samples) {
    std::vector<int32_t> indices(static_cast<size_t>(std::max(0, count)));
    for (int32_t i = 0; i < count; ++i) {
        indices[static_cast<size_t>(i)] =
            std::clamp(mapping.SampleIndex(first + i), 0, samples - 1);
    }
    return indices;
}

}  // namespace

QImage ScaledPart(const QImage& picture, const ViewMapping& mapping, const QRect& area) {
    if (picture.isNull() || area.isEmpty()) {
        return {};
    }
    QImage part(area.size(), picture.format());
    const std::vector<int32_t> columns =
        Indices(mapping, area.left(), area.width(), picture.width());
    const std::vector<int32_t> rows = Indices(mapping, area.top(), area.height(), picture.height());
    switch (picture.depth()) {
        case 8:
            Scale<uint8_t>(picture, columns, rows, part);
            break;
        case 16:
            Scale<uint16_t>(picture, columns, rows, part);
            break;
        case 32:
            Scale<uint32_t>(picture, columns, rows, part);
            break;
        default:
            // Qt scales the whole picture here before the part is cut out, so the memory needed
            // grows with the zoom.
            return picture.scaled(mapping.canvasWidth(), mapping.canvasHeight()).copy(area);
    }
    return part;
}
