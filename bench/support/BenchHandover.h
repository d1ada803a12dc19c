#pragma once

#include <memory>
#include <string>

#include "media/FrameGeometry.h"
#include "media/SourceHandover.h"

// What a sequence window (encode) or a stream window (decode) hands to a new job over source.
inline SourceHandover BenchHandover(bool encode, const std::string& source,
                                    FrameGeometry geometry) {
    SourceHandover handover;
    handover.format.width = geometry.width;
    handover.format.height = geometry.height;
    handover.path = source;
    handover.typeTag = encode ? "VIDEO_YUV_FILE" : "VIDEO_MP4U_FILE";
    handover.file = std::make_shared<SourceFile>();
    handover.file->Open(source);
    return handover;
}
