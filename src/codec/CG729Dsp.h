#pragma once

#include <array>
#include <cstdint>

// Stand-in for the G.729 signal processor: it produces frames of the right sizes and
// codes nothing, so their content is silence.
class CG729Dsp {
public:
    static constexpr int32_t kEncodedFrameBytes = 320;
    static constexpr int32_t kDecodedFrameBytes = 160;

    CG729Dsp() = default;
    CG729Dsp(const CG729Dsp&) = delete;
    CG729Dsp& operator=(const CG729Dsp&) = delete;
    virtual ~CG729Dsp() = default;

    void Open() { outputPosition_ = decodedFrame_.data(); }
    void EncodeFrame(uint8_t* output) const;
    void DecodeFrame(uint8_t* output) const;

private:
    std::array<uint8_t, kDecodedFrameBytes> decodedFrame_{};
    const uint8_t* outputPosition_ = decodedFrame_.data();
};
