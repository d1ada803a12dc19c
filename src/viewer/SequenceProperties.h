#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "media/FrameGeometry.h"
#include "media/SequenceLayout.h"
#include "media/Y4mHeader.h"

// The rows of a sequence's Property dialog, name then value, in the order shown: path,
// size, picture count, file size, the bytes left over after the last whole picture and,
// for a .y4m file (y4m not null), its header's fields.
std::vector<std::pair<std::string, std::string>> SequenceProperties(const std::string& path,
                                                                    FrameGeometry size,
                                                                    int64_t fileLength,
                                                                    const SequenceLayout& layout,
                                                                    const Y4mHeader* y4m);
