#pragma once

#include <xvid.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codec/CodecStats.h"
#include "codec/Ssim.h"
#include "codec/XvidEncoderParams.h"
#include "codec/XvidSettings.h"
#include "media/FrameGeometry.h"
#include "media/MediaSample.h"
#include "media/ReferenceSequence.h"
#include "prediction/PredictionTimes.h"
#include "prediction/RegionModeReport.h"

// What the library reports about one encode call.
struct EncodedPictureInfo {
    // XVID_KEYFRAME (2) when the written picture is a key picture, else 0.
    int32_t keyFlag = 0;
    int32_t type = 0;
    int32_t quant = 0;
    int32_t length = 0;
    uint64_t sseY = 0;
    uint64_t sseU = 0;
    uint64_t sseV = 0;
};

// What EncodeFrame answers when the library reports a coded picture longer than the output
// buffer it was given; no library error has this value.
inline constexpr int32_t kEncodedBeyondCapacity = -1000;

// How a pull of one picture out of a byte stream ended.
struct PullOutcome {
    // Type of the last decode call: 0 nothing output, 1 to 4 an I, P, B or S picture.
    int32_t pictureType = 0;
    // The latest library result, negative when the library reported an error.
    int32_t libraryResult = 0;
    // Set when the stream announced a picture that does not fit the output buffer (or no
    // picture at all); then announced holds that size and nothing was decoded into the buffer.
    bool refused = false;
    // Set when, after a picture of the open instance, the stream's next headers announce
    // another picture size; then announced holds that size and the headers are left unread,
    // so the instance keeps the pictures of the former size it holds back.
    bool sizeChanged = false;
    FrameGeometry announced;
};

// Where a decoded picture stands in display order, and the picture it stands for: its own,
// or for a prediction the one framesAhead steps of stepPictures later. -1 where not known.
struct PicturePlacement {
    int64_t position = -1;
    int64_t standsFor = -1;
    int64_t stepPictures = 0;
};

// Bytes one decoded picture of this size occupies in the output buffer at the given row
// stride, for the planar colour spaces (chroma rows and columns rounded up).
int64_t DecodedPictureBytes(FrameGeometry geometry, int64_t stride);

// One MPEG-4 codec instance over the library: an encoder processor uses only the encoder
// record, a decoder processor only the decoder record.
class CMP4Filter {
public:
    CMP4Filter() = default;
    CMP4Filter(const CMP4Filter&) = delete;
    CMP4Filter& operator=(const CMP4Filter&) = delete;
    // Closes nothing: the owning processor closes what it opened.
    virtual ~CMP4Filter() = default;

    void SetEncoderParams(const XvidEncoderParams& params) { encoder_ = params; }
    XvidEncoderParams GetEncoderParams() const { return encoder_; }
    void SetSettings(const XvidSettings& settings) { decoder_ = settings; }
    XvidSettings GetSettings() const { return decoder_; }
    const XvidEncoderParams& EncoderParams() const { return encoder_; }
    const XvidSettings& Settings() const { return decoder_; }

    // 0 on success, else the library's negative error (XVID_ERR_FAIL for a frame rate no
    // time base can express, or a picture size the stream's header cannot hold).
    int32_t OpenEncoder();
    // Encodes picture (width x height planar 4:2:0) into the capacity bytes at output; a null
    // picture asks the library for pictures it still holds back. Returns the bytes written (0
    // when the picture is held back), negative on error (XVID_ERR_FAIL without an open
    // instance or for a quality outside 0..6, XVID_ERR_END when a null picture finds nothing
    // left, kEncodedBeyondCapacity when the library answers more bytes than capacity: then
    // info->length holds that answer). A forced picture type the instance cannot code is
    // replaced: P, S or B before the instance has coded a reference picture becomes I, and B
    // in an instance that codes no B-pictures is left to the library.
    int32_t EncodeFrame(const uint8_t* picture, uint8_t* output, int32_t capacity,
                        EncodedPictureInfo* info);
    int32_t CloseEncoder();
    void AddEncoderPsnr(uint64_t sseY, uint64_t sseU, uint64_t sseV);
    PlanePsnr GetEncoderPsnr() const;

    // 0 on success, else the library's negative error; clears the time accumulator.
    int32_t OpenDecoder();
    // One timed library decode of length stream bytes into output (a negative length flushes
    // the picture the library holds back). Returns the bytes consumed, negative on error.
    int32_t DecodeFrame(const uint8_t* stream, uint8_t* output, int32_t length,
                        xvid_dec_stats_t* stats);
    int32_t CloseDecoder();
    void AddDecoderPsnr(uint64_t sseY, uint64_t sseU, uint64_t sseV);
    PlanePsnr GetDecoderPsnr() const;
    PredictionTimes GetTimes() const { return decoder_.times; }
    // The reference sequence that P-VOPs predicted by the next decode calls are measured
    // against as frame repeat; null for none.
    void SetReference(const ReferenceSequence* reference) { reference_ = reference; }
    // The squared luma error of the decoded P-VOP against the reference picture its
    // prediction stands for, when the latest decode call predicted one and measured it.
    std::optional<uint64_t> RepeatSseY() const { return repeatSseY_; }
    // With it, the decoded P-VOP's structural similarity to that picture.
    const PictureSsim& RepeatSsim() const { return repeatSsim_; }
    // Where the picture of the latest decode call stands in display order, with prediction on.
    PicturePlacement LastPlacement() const { return lastPlacement_; }
    // What region mode met in the open instance; see DecoderRegionReport.
    RegionModeReport RegionReport() const;

    // Decodes from input (position and bytes left) until a picture comes out, the bytes run
    // out or the library fails, and stores the new position back. With no bytes left the
    // library is not called: that ends the pull as a call without output. A stream header takes
    // its size over and sets the output length to that size's frameSize, unless the picture
    // needs more than outputCapacity bytes: then the pull stops before decoding into output.
    PullOutcome PullPicture(MediaSample& input, MediaSample& output, int64_t outputCapacity);

private:
    // The forced type to hand the library for the next picture of the open instance.
    int32_t CodableForcedType(int32_t forced) const;

    XvidEncoderParams encoder_;
    XvidSettings decoder_;
    // Whether the open decoder instance has brought out a picture.
    bool pictureDecoded_ = false;
    // Whether the open encoder instance has been handed a picture it codes as a reference.
    bool referenceCoded_ = false;
    // The B-pictures the open encoder instance was created to hold back at most.
    int32_t instanceBFrames_ = 0;
    const ReferenceSequence* reference_ = nullptr;
    std::optional<uint64_t> repeatSseY_;
    PictureSsim repeatSsim_;
    PicturePlacement lastPlacement_;
};
