#pragma once

#include <cstdint>

// How a document describes its pictures.
struct SequenceFormat {
    static constexpr int32_t kYuv420 = 2;

    int32_t formatCode = kYuv420;
    int32_t width = 0;
    int32_t height = 0;
    int32_t headerBytes = 0;
};
