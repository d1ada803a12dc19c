#pragma once

#include <cstddef>
#include <cstdint>

// Runs the coded motion reader over arbitrary bytes: once over the whole input and once
// over chunks whose boundaries the input itself chooses, each chunk in a buffer of its
// own so that a read past its end is caught. Aborts when the reader breaks a promise of
// its interface (progress, result sizes, modes).
struct MotionReadSummary {
    size_t vops = 0;
    size_t picturesWithMotion = 0;
    size_t picturesSkipped = 0;
};

// The summary counts the reading of the whole input.
MotionReadSummary ReadMotionOfAnyBytes(const uint8_t* data, size_t size);
