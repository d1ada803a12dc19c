#pragma once

#include <cstdint>

#include "media/MediaSample.h"
#include "media/ProcessStatus.h"

// Base of every algorithm a job can run. The order of the virtual operations is part of
// the interface and must not change.
class CMediaProcessor {
public:
    CMediaProcessor() = default;
    CMediaProcessor(const CMediaProcessor&) = delete;
    CMediaProcessor& operator=(const CMediaProcessor&) = delete;

    virtual void Close() {}
    virtual void Spare() {}
    virtual ~CMediaProcessor() = default;
    virtual ProcessStatus Transform(MediaSample* input, MediaSample* output, int32_t first,
                                    int32_t second);
    virtual ProcessStatus Process(MediaSample* input, MediaSample* output, MediaSample* auxiliary);
    virtual ProcessStatus Decode(MediaSample* input, MediaSample* output, int32_t first,
                                 int32_t second);
    virtual bool Query(int32_t what, int32_t* answer);
    virtual bool Start(int32_t argument);
    virtual int32_t* LastFrameType() { return nullptr; }
};
