#pragma once

#include <cstdint>
#include <string_view>

// Text to a signed 32-bit number as the dialogs and option readers convert it: decimal, or
// hexadecimal when the text holds "0x"; the smallest 32-bit value when nothing is read.
int32_t ParseIntegerText(std::string_view text);
