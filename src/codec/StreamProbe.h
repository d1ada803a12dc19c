#pragma once

#include <cstdint>
#include <optional>

#include "media/FrameGeometry.h"

// Picture size announced by the first video object layer header in the stream's opening
// bytes, read without a decoder, so that buffers can be sized before a run starts. None
// when the bytes hold no complete rectangular header or announce an empty picture.
std::optional<FrameGeometry> ProbeStreamGeometry(const uint8_t* bytes, int32_t length);
