#pragma once

#include "media/SourceHandover.h"

// What a sequence or stream view needs from the application to start a processing job on
// its document: the record the job reads its source from, and the command that opens it.
class IProcessingHost {
public:
    IProcessingHost() = default;
    IProcessingHost(const IProcessingHost&) = delete;
    IProcessingHost& operator=(const IProcessingHost&) = delete;
    virtual ~IProcessingHost() = default;

    virtual SourceHandover& Handover() = 0;
    virtual void OnMultiMediaProcessing() = 0;
};
