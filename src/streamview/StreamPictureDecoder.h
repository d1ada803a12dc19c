#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "codec/CMP4Filter.h"
#include "media/FrameGeometry.h"
#include "streamview/StreamPictureIndex.h"

// One picture of a stream in display order: its planes (planar Y, U, V of the stream's
// size), or why it cannot be shown.
struct StreamPicture {
    std::shared_ptr<const std::vector<uint8_t>> planes;
    std::string failure;

    bool shown() const { return planes != nullptr; }
};

// Gives the decoded picture at any display position of an indexed stream, decoding no more
// than it has to: stepping on decodes the next VOPs of the running decoder, and a jump
// starts a new decoder at the nearest I-VOP before the picture (and before both references
// of a B-VOP), so that every picture comes out as a decoder going through the whole stream
// gives it. Recent pictures are kept, so stepping back over them decodes nothing.
//
// The decoder is the one processing jobs run (CMP4Filter, plain C code, without
// prediction). Pictures of a layer of another size than size, VOPs the library refuses and
// pictures that need references before the start of the stream are not shown, each with
// the reason.
class StreamPictureDecoder {
public:
    // stream must stay valid and be followed by kDecoderInputPadding readable bytes; index
    // must be that stream's and outlive the decoder.
    StreamPictureDecoder(std::span<const uint8_t> stream, const StreamPictureIndex& index,
                         FrameGeometry size);
    StreamPictureDecoder(const StreamPictureDecoder&) = delete;
    StreamPictureDecoder& operator=(const StreamPictureDecoder&) = delete;
    ~StreamPictureDecoder();

    StreamPicture Picture(int32_t display);
    // The decoded picture of a VOP, or why there is none.
    StreamPicture PictureOfVop(int32_t vop);

    FrameGeometry size() const { return size_; }
    // VOPs handed to the library and decoders started so far: what a request cost.
    int64_t vopsDecoded() const { return vopsDecoded_; }
    int64_t decodersStarted() const { return decodersStarted_; }

private:
    struct Expected {
        int32_t vop;
        // False for a picture whose references lie before the decoder's start.
        bool whole;
    };
    struct Session {
        CMP4Filter filter;
        bool open = false;
        int32_t start = 0;
        int32_t next = 0;
        std::deque<Expected> expected;
        int32_t counted = 0;
        int32_t references = 0;
        std::optional<int32_t> held;
        int32_t lastDelivered = -1;
        bool ended = false;
        std::string broken;
    };

    void StartSession(int32_t start);
    void CloseSession();
    void FeedNext();
    // Hands bytes to the library until they are consumed; false when it refused them.
    bool Decode(const uint8_t* bytes, int64_t length, int32_t vop);
    void Deliver(int32_t libraryType);
    void Keep(int32_t vop, StreamPicture picture);
    const StreamPicture* Kept(int32_t vop);

    std::span<const uint8_t> stream_;
    const StreamPictureIndex& index_;
    FrameGeometry size_;
    size_t pictureBytes_;
    size_t capacity_;
    std::vector<uint8_t> output_;
    std::unique_ptr<Session> session_;
    std::map<int32_t, std::pair<StreamPicture, std::list<int32_t>::iterator>> kept_;
    std::list<int32_t> recency_;
    int64_t vopsDecoded_ = 0;
    int64_t decodersStarted_ = 0;
};
