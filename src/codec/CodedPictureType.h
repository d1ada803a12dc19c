#pragma once

#include <cstdint>

// The coding type of the first VOP in coded bytes (1 I, 2 P, 3 B, 4 S), read from its
// header; 0 when the bytes hold no VOP header.
int32_t CodedPictureType(const uint8_t* bytes, int32_t length);
