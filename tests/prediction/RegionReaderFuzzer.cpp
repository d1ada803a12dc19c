/*
 * Hands each libFuzzer input to region mode and ignores the summary.
 */
#include <cstddef>
#include <cstdint>

#include "RegionReaderFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PredictFromAnyRegionFile(data, size);
    return 0;
}
