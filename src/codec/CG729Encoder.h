/*
 * A media processor that owns one signal processor and fills the caller's output sample with
 * encoded frames. Start raises the open flag, Close and destruction lower it; the signal processor
 * lives until destruction.
 */
#pragma once

#include <memory>

#include "codec/CG729Dsp.h"
#include "codec/G729SettingsBlock.h"
#include "media/CMediaProcessor.h"

class CG729Encoder final : public CMediaProcessor {
public:
    CG729Encoder();
    void Close() override;
    ~CG729Encoder() override;
    ProcessStatus Process(MediaSample* input, MediaSample* output, MediaSample* auxiliary) override;
    bool Start(int32_t argument) override;

    G729SettingsBlock GetSettingsBlock() const { return settings_; }
    bool IsOpen() const { return open_; }

private:
    std::unique_ptr<CG729Dsp> dsp_;
    bool open_ = false;
    G729SettingsBlock settings_{};
};
