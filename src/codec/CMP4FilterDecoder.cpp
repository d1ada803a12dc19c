/*
 * Drives one instance of the MPEG-4 decoder library: it opens the instance, feeds it stream bytes,
 * adds up its timings and closes it. PullPicture is the main path: it looks ahead at the headers,
 * calls DecodeFrame until a picture comes out or the input runs dry, and moves the sample past the
 * bytes consumed. decoder_ carries the settings, the handle and the running totals from call to
 * call, while pictureDecoded_ turns on the size check once this instance has brought out a
 * picture. OpenDecoder comes before decoding, because it makes the handle the other calls pass on.
 */
#include <algorithm>
#include <optional>

#include "codec/CMP4Filter.h"
#include "codec/DecoderEntry.h"
#include "codec/MillisecondClock.h"
#include "codec/Psnr.h"
#include "codec/StreamProbe.h"
#include "codec/XvidGlobal.h"
#include "codec/motion/StartCode.h"
#include "codec/motion/StreamHeaders.h"

namespace {

// The picture size the headers at the start of bytes announce, up to the next picture;
// none when a picture comes first or the headers hold no whole layer header.
std::optional<FrameGeometry> HeadersAhead(const uint8_t* bytes, int32_t length) {
    const auto size = static_cast<size_t>(length);
    size_t end = FindStartCode(bytes, size, 0);
    // The code byte follows the three-byte prefix, so a start code counts only when four bytes lie
    // in range.
    if (end + 4 > size || bytes[end + 3] == kVopStart) {
        return std::nullopt;
    }
    do {
        // Searching from three bytes further on keeps the same prefix from being found again.
        end = FindStartCode(bytes, size, end + 3);
    } while (end + 4 <= size && bytes[end + 3] != kVopStart);
    return ProbeStreamGeometry(bytes, static_cast<int32_t>(std::min(end, size)));
}

}  // namespace

// Odd sides round the chroma planes up: a stride of 5 and 3 rows give 15 luma bytes plus two
// planes of 3 x 2, 27 in all. The 64-bit sums let a huge announced size be compared with the
// capacity instead of wrapping.
int64_t DecodedPictureBytes(FrameGeometry geometry, int64_t stride) {
    const int64_t rows = geometry.height;
    const int64_t chromaRows = (rows + 1) / 2;
    const int64_t chromaStride = (stride + 1) / 2;
    return stride * rows + 2 * chromaStride * chromaRows;
}

int32_t CMP4Filter::OpenDecoder() {
    InitialiseXvid(decoder_.useAssembly, 0);
    DecoderCreateRecord create;
    create.version = kXvidRecordVersion;
    create.predictionMode = decoder_.predictionMode;
    create.framesAhead = decoder_.framesAhead;
    create.linearInterp = decoder_.linearInterp;
    create.mvAlgorithm = decoder_.mvAlgorithm;
    create.temporalMode = decoder_.temporalMode;
    create.spatialMode = decoder_.spatialMode;
    create.textureMode = decoder_.textureMode;
    create.codingModePrediction = decoder_.codingModePrediction;
    const int result = DecoderEntry(0, XVID_DEC_CREATE, &create, nullptr);
    // A failed create leaves handle 0, and the sequence folder is handed over only to an instance
    // that exists.
    decoder_.decoderHandle = result < 0 ? 0 : create.handle;
    if (result >= 0) {
        DecoderUseSequenceFolder(decoder_.decoderHandle, decoder_.sequenceFolder);
    }
    decoder_.times = PredictionTimes{};
    pictureDecoded_ = false;
    return result;
}

int32_t CMP4Filter::DecodeFrame(const uint8_t* stream, uint8_t* output, int32_t length,
                                xvid_dec_stats_t* stats) {
    DecodeCallRecord call{};
    call.frame.version = kXvidRecordVersion;
    call.frame.general = 0;
    // The library only reads the stream.
    call.frame.bitstream = const_cast<uint8_t*>(stream);
    call.frame.length = length;
    call.frame.output.plane[0] = output;
    call.frame.output.stride[0] = decoder_.bytesPerPixel * decoder_.width;
    call.frame.output.csp = decoder_.outputCsp;
    *stats = xvid_dec_stats_t{};
    // The record was wiped just above, so the version must be set after that, and no type from an
    // earlier call survives.
    stats->version = kXvidRecordVersion;
    call.reference = reference_;

    const double start = MillisecondClock();
    const int result = DecoderEntry(decoder_.decoderHandle, XVID_DEC_DECODE, &call, stats);
    const double elapsed = MillisecondClock() - start;

    PredictionTimes& sum = decoder_.times;
    const PredictionTimes& picture = call.times;
    if (picture.predictedFlag != 0) {
        sum.predTotalMs += picture.predTotalMs;
        sum.preprocessingMs += picture.preprocessingMs;
        sum.temporalMs += picture.temporalMs;
        sum.mvPredictionMs += picture.mvPredictionMs;
        sum.holeFillMs += picture.holeFillMs;
        sum.overlapMs += picture.overlapMs;
        sum.predictedPictures += 1.0;
    }
    // Every call counts here, also one that brings out no picture: 12 ms elapsed with 5 ms of
    // prediction adds 7 ms.
    sum.stdDecoderMs += elapsed - picture.predTotalMs;
    // Left empty when nothing was measured, so an earlier picture's error is not paired with this
    // one.
    repeatSseY_ = call.repeatMeasured != 0 ? std::optional(call.repeatSseY) : std::nullopt;
    repeatSsim_ = call.repeatSsim;
    lastPlacement_ = {call.displayPosition, call.standsFor, call.stepPictures};
    return result;
}

RegionModeReport CMP4Filter::RegionReport() const {
    return DecoderRegionReport(decoder_.decoderHandle);
}

int32_t CMP4Filter::CloseDecoder() {
    const int result = DecoderEntry(decoder_.decoderHandle, XVID_DEC_DESTROY, nullptr, nullptr);
    decoder_.decoderHandle = 0;
    return result;
}

void CMP4Filter::AddDecoderPsnr(uint64_t sseY, uint64_t sseU, uint64_t sseV) {
    AddPicturePsnr(decoder_.psnr, sseY, sseU, sseV, decoder_.width, decoder_.height);
}

PlanePsnr CMP4Filter::GetDecoderPsnr() const {
    return AveragePsnr(decoder_.psnr);
}

PullOutcome CMP4Filter::PullPicture(MediaSample& input, MediaSample& output,
                                    int64_t outputCapacity) {
    PullOutcome outcome;
    uint8_t* position = input.data;
    int32_t left = input.length;
    xvid_dec_stats_t stats{};
    // The library reads a few bytes at the stream position even when told there are none.
    if (position == nullptr || left <= 0) {
        input.length = 0;
        return outcome;
    }
    do {
        // The library would resize at once and lose the pictures it holds back, or write
        // pictures of two sizes into one output.
        if (pictureDecoded_) {
            const std::optional<FrameGeometry> ahead = HeadersAhead(position, left);
            if (ahead && (ahead->width != decoder_.width || ahead->height != decoder_.height)) {
                outcome.sizeChanged = true;
                outcome.announced = *ahead;
                break;
            }
        }
        const int32_t result = DecodeFrame(position, output.data, left, &stats);
        outcome.libraryResult = result;
        // The library marks a layer header with a negative type, which is reported as 0, no
        // picture.
        outcome.pictureType = std::max(stats.type, 0);
        pictureDecoded_ = pictureDecoded_ || stats.type > 0;
        // The size arrives in a call of its own, before any pixels, so it can be checked first. At
        // one byte per pixel, 176 x 144 needs 38,016 bytes; a capacity of that size refuses 352 x
        // 288, which needs 152,064.
        if (stats.type == XVID_TYPE_VOL) {
            const FrameGeometry announced{stats.data.vol.width, stats.data.vol.height};
            const int64_t stride = int64_t{decoder_.bytesPerPixel} * announced.width;
            if (announced.width <= 0 || announced.height <= 0 || stride <= 0 ||
                DecodedPictureBytes(announced, stride) > outputCapacity) {
                outcome.refused = true;
                outcome.announced = announced;
                output.length = 0;
                break;
            }
            // The next DecodeFrame derives its output stride from this width.
            decoder_.width = announced.width;
            decoder_.height = announced.height;
            output.length = announced.frameSize();
        }
        if (result < 0) {
            // Nothing was consumed, so another call would fail the same way.
            break;
        }
        // The library may report a position a little past the bytes it was given.
        const int32_t consumed = std::min(result, left);
        position += consumed;
        left -= consumed;
        // No progress and no picture: dropping the rest tells the caller the input is finished,
        // where it would otherwise call again with the same bytes.
        if (stats.type == XVID_TYPE_NOTHING && result == 0) {
            left = 0;
            break;
        }
    } while (stats.type <= 0 && left > 1);
    // After a refusal or a size change the position still stands before the headers that caused
    // it.
    input.data = position;
    input.length = left;
    return outcome;
}
