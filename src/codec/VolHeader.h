#pragma once

#include <cstdint>
#include <optional>

#include "codec/motion/StreamHeaders.h"

// Finds the first video object layer start code (00 00 01 2x) in bytes and reads its header,
// with the version of the visual object header before it. None when there is none, when it
// is cut short, or when its shape is not rectangular.
std::optional<VideoObjectLayer> FindVolHeader(const uint8_t* bytes, int32_t length);
