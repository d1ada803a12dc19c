#pragma once

#include <cstdint>
#include <vector>

// Coding types of the VOPs in an elementary stream, in coding order, numbered as the
// library numbers picture types (1 I, 2 P, 3 B, 4 S).
std::vector<int32_t> VopCodingTypes(const std::vector<uint8_t>& stream);
