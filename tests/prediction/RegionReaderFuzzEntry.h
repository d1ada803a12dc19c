#pragma once

#include <cstddef>
#include <cstdint>

// Runs region mode over arbitrary bytes: the first three choose the picture size and the
// pictures to predict ahead, the rest serves as both side files, and pictures are
// predicted until the region file is used up. Aborts when a predicted picture is left
// with a sample that has no value.
struct RegionReadSummary {
    int32_t blocksUsed = 0;
    int32_t picturesUnpredicted = 0;
};

RegionReadSummary PredictFromAnyRegionFile(const uint8_t* data, size_t size);
