#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// A copy of a video object layer header that announces low delay. The decoder library
// follows the low_delay bit of the latest header it was given and holds reference
// pictures back only while it is clear; handing it this copy before a picture makes it
// output every picture as soon as it is decoded, with the same pixels.
//
// vol holds the header from its start code up to (not including) the next start code.
// Answers nothing when the bytes are no such header or end too early.
std::optional<std::vector<uint8_t>> MakeLowDelayVol(const uint8_t* vol, int32_t length);
