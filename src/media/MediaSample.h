#pragma once

#include <cstdint>

// Descriptor of a run of bytes handed between readers, processors and renders.
// It never owns the bytes it points at; the run that set it up owns them.
struct MediaSample {
    int32_t reserved = 0;
    uint8_t* data = nullptr;
    // In encoding runs this holds the reader's answer, so -1 marks a failed read.
    int32_t length = 0;
};

inline bool IsValidSample(const MediaSample& sample) {
    return sample.data != nullptr && sample.length != 0;
}
