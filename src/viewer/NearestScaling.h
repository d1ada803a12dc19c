#pragma once

#include <QImage>
#include <QRect>

#include "viewer/ViewMapping.h"

// The part area (in zoomed pixels) of picture zoomed as mapping says, each pixel the
// sample the mapping puts under it. Done here rather than by the painter's scaling, whose
// rounding at zooms that are no whole number differs from the mapping by a sample, so that
// the values reported under the mouse are always those of the sample shown there. Takes
// pictures of 8, 16 and 32 bits a pixel; area must lie inside the zoomed picture.
QImage ScaledPart(const QImage& picture, const ViewMapping& mapping, const QRect& area);
