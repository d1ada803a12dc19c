#pragma once

#include <xvid.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/Ssim.h"
#include "codec/XvidSettings.h"
#include "media/ReferenceSequence.h"
#include "prediction/MotionHistory.h"
#include "prediction/PredictionTimes.h"
#include "prediction/RegionModeReport.h"

// The API version every record carries (1.1.0); the library accepts it.
inline constexpr int32_t kXvidRecordVersion = 65792;

// Create record of our decoder: the library's, with the three prediction fields before the
// handle and five more after it. Every field is 32 bits wide.
struct DecoderCreateRecord {
    int32_t version = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t predictionMode = 0;
    int32_t framesAhead = 0;
    int32_t linearInterp = 0;
    DecoderHandle handle = 0;
    int32_t mvAlgorithm = 0;
    int32_t temporalMode = 0;
    int32_t spatialMode = 0;
    int32_t textureMode = 0;
    int32_t codingModePrediction = 0;
};
static_assert(sizeof(DecoderCreateRecord) == 12 * sizeof(int32_t));
static_assert(offsetof(DecoderCreateRecord, handle) == 6 * sizeof(int32_t));

// Decode record: the library's frame record followed directly by the stage times of this
// call, which the caller clears before every call. Behind them, with prediction on:
// - in: the reference sequence the run measures against, or null. The decoder then
//   measures a predicted P-VOP as frame repeat: repeatSseY becomes the squared error of the
//   decoded P-VOP's luma against the reference picture the prediction stands for, before
//   the prediction takes the P-VOP's place, repeatSsim its structural similarity to that
//   picture, and repeatMeasured 1 (0 when the reference holds no such picture);
// - out: where the picture put out stands in display order (from the VOP's time stamp,
//   pictures from the stream's first VOP), the picture it stands for (a predicted P-VOP's
//   lies framesAhead steps of its motion later: stepPictures each, the display distance back
//   to the reference its motion points to), or -1 for both when the call decoded no VOP
//   placed in display order; stepPictures is 0 for a picture that is not predicted.
struct DecodeCallRecord {
    xvid_dec_frame_t frame;
    PredictionTimes times;
    const ReferenceSequence* reference = nullptr;
    uint64_t repeatSseY = 0;
    PictureSsim repeatSsim;
    int32_t repeatMeasured = 0;
    int64_t displayPosition = -1;
    int64_t standsFor = -1;
    int64_t stepPictures = 0;
};

// The library's stream reader looks up to this many bytes beyond the bytes it is given, so
// stream buffers are allocated with this much room behind their last byte.
inline constexpr int32_t kDecoderInputPadding = 16;

// The one way into the MPEG-4 decoder, shaped like the library's own entry: operation
// XVID_DEC_CREATE takes a DecoderCreateRecord (handle ignored) and writes the new handle into
// it; XVID_DEC_DECODE takes a DecodeCallRecord and optionally the library's statistics
// record; XVID_DEC_DESTROY releases the handle. Results are the library's (negative on
// error; XVID_ERR_FAIL for an unknown handle or operation). With predictionMode and
// framesAhead both non-zero, each decoded P-VOP is output as the picture predicted
// framesAhead pictures later, pictures come out in decoding order, and the call's stage
// times are written into its PredictionTimes block; otherwise every call is decoded by the
// library as it stands. XVID_ERR_MEMORY from a decode call means the prediction's storage
// could not be had; the instance is released then.
int DecoderEntry(DecoderHandle handle, int operation, void* record, void* stats);

// The motion history every predicting decoder of the program shares.
MotionHistory& DecoderMotionHistory();

// Tells an instance the folder of its region side files, before its stream's first
// picture. Answers XVID_ERR_FAIL for an unknown handle.
int DecoderUseSequenceFolder(DecoderHandle handle, const std::string& sequenceFolder);

// What region mode met in the instance: the problems with its side files (empty when
// nothing went wrong) and how many P-VOPs it predicted and put out as decoded.
RegionModeReport DecoderRegionReport(DecoderHandle handle);
