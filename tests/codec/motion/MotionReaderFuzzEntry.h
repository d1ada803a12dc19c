#pragma once

#include <cstddef>
#include <cstdint>

// Runs the coded motion reader over arbitrary bytes: once over the whole input and once
// over chunks whose boundaries the input itself chooses, each chunk in a buffer of its
// own so that a read past its end is caught. Aborts when the reader breaks a promise of
// its interface (progress, result sizes, modes).
void ReadMotionOfAnyBytes(const uint8_t* data, size_t size);
