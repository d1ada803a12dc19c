/*
 * Hands each libFuzzer input to the motion reader's check and drops the summary.
 */
#include <cstddef>
#include <cstdint>

#include "MotionReaderFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ReadMotionOfAnyBytes(data, size);
    return 0;
}
