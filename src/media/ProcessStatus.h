/*
 * Result codes with fixed 32-bit values, where zero means success.
 */
#pragma once

#include <cstdint>

enum ProcessStatus : int32_t {
    Ok = 0,
    InvalidSample = 3,
    NotSupported = 5,
};
