#pragma once

#include <memory>
#include <string>

#include "media/SequenceFormat.h"
#include "media/SourceFile.h"

// What a sequence or stream window hands to the next processing job. The job keeps its
// own share of the open file, so closing the source window never pulls it away.
struct SourceHandover {
    SequenceFormat format;
    std::string path;
    std::string typeTag;
    std::shared_ptr<SourceFile> file;
};
