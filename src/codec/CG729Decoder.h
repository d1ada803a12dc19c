/*
 * A media processor that owns one signal processor and has it fill the caller's output sample.
 * Start resets the read position and raises the open flag, which reports state and does not gate
 * Decode.
 */
#pragma once

#include <memory>

#include "codec/CG729Dsp.h"
#include "codec/G729SettingsBlock.h"
#include "media/CMediaProcessor.h"

class CG729Decoder final : public CMediaProcessor {
public:
    CG729Decoder();
    ~CG729Decoder() override;
    ProcessStatus Decode(MediaSample* input, MediaSample* output, int32_t first,
                         int32_t second) override;
    bool Query(int32_t what, int32_t* answer) override;
    bool Start(int32_t argument) override;

    G729SettingsBlock GetSettingsBlock() const { return settings_; }
    bool IsOpen() const { return open_; }

private:
    std::unique_ptr<CG729Dsp> dsp_;
    bool open_ = false;
    G729SettingsBlock settings_{};
};
