#pragma once

#include <cstdint>
#include <random>
#include <span>

// Flag bytes, each 1 with odds of density in 8 and 0 otherwise.
inline void FillFlags(std::span<uint8_t> bytes, std::mt19937& random, uint32_t density) {
    for (uint8_t& b : bytes) {
        b = random() % 8 < density ? 1 : 0;
    }
}

// Samples from the whole range.
inline void FillSamples(std::span<uint8_t> bytes, std::mt19937& random) {
    for (uint8_t& b : bytes) {
        b = static_cast<uint8_t>(random());
    }
}
