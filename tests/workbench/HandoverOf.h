#pragma once

#include <memory>
#include <string>

#include "media/FrameGeometry.h"
#include "media/SourceHandover.h"

// What a window that shows `path` with the given tag and size hands to a new job.
inline SourceHandover HandoverOf(const std::string& path, const std::string& tag,
                                 FrameGeometry geometry = {}) {
    SourceHandover handover;
    handover.format.width = geometry.width;
    handover.format.height = geometry.height;
    handover.path = path;
    handover.typeTag = tag;
    handover.file = std::make_shared<SourceFile>();
    handover.file->Open(path);
    return handover;
}
