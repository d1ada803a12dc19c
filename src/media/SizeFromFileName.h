#pragma once

#include <optional>
#include <string_view>

#include "media/FrameGeometry.h"

// The picture size a raw sequence's file name tells: "WxH" (as in foreman_352x288.yuv or
// BQTerrace_1920x1080_60.yuv) or a size name standing on its own between separators
// (akiyo_qcif.yuv, crew_4cif.yuv, park_joy_1080p50.yuv). Only the last path component
// counts. No size is guessed when the name tells none, when it tells two that disagree,
// or when the size is odd or outside 16 to 8192 samples a side: a wrong guess would show a
// sheared picture as if it were right.
std::optional<FrameGeometry> GuessSizeFromFileName(std::string_view path);
