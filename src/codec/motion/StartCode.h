#pragma once

#include <cstddef>
#include <cstdint>

// The offset of the next start code prefix (00 00 01) at or after from, or length when
// there is none. The code byte after a prefix found here may lie beyond length.
size_t FindStartCode(const uint8_t* data, size_t length, size_t from);
