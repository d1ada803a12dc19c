#pragma once

#include <cstdint>

#include "prediction/FramedGrid.h"
#include "prediction/MacroblockMotion.h"

// The segmentation done the plain way, the oracle the engine's segmentMotion is held
// to: every seed by a scan of the whole grid, every pass of the growth and every visit
// of the final growth over every block, every merge over every block. labels (frame
// included) and motion are the engine's; returns the segment count and leaves the labels
// as segmentMotion would.
int32_t ReferenceSegmentMotion(FramedGrid<int32_t>& labels, const FramedGrid<MotionVector>& motion,
                               int32_t validBlockCount);
