#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The coded size of each picture a decoder brings out, told from the stream bytes it
// consumed: a picture's bytes run from the headers ahead of its VOP (or the VOP's own start
// code) to the next headers or VOP. A decoder of a stream with B-VOPs brings a reference
// picture out only once it has read the next one, so the bytes read just before a picture
// comes out are not always its own: a B-VOP is the latest read, a reference picture the
// earliest read and not yet brought out.
class CodedPictureBytes {
public:
    CodedPictureBytes() { read_.reserve(kMostWaiting + 1); }

    // The next bytes of the stream, in stream order, as the decoder consumed them, and the
    // bytes behind them that it has not consumed yet: those before the next start code end
    // the VOP read last, though the decoder may read them only with the next one.
    void Consumed(const uint8_t* bytes, size_t count, const uint8_t* ahead, size_t aheadCount);
    // The bytes of the picture just brought out, by its type letter ('B' or another); 0 when
    // no picture read is left for it.
    int64_t TakeFor(char type);
    void Reset();

private:
    struct Picture {
        bool b = false;
        bool taken = false;
        int64_t bytes = 0;
    };
    void StartCode(uint8_t code);

    // More pictures read and not brought out than any decoder holds back: a stream the
    // decoder skips pictures of must not make the list grow.
    static constexpr size_t kMostWaiting = 8;
    // Pictures read, in decoding order; the last may still be taking bytes.
    std::vector<Picture> read_;
    // Bytes of headers read ahead of the next VOP.
    int64_t leading_ = 0;
    // Bytes ahead already counted to the VOP read last, to pass over when consumed.
    size_t counted_ = 0;
    // The last three bytes, in which a start code prefix shows.
    uint32_t window_ = 0xFFFFFF;
    bool inVop_ = false;
    bool codeNext_ = false;
    bool typeNext_ = false;
};
