#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codec/CodecStats.h"
#include "codec/XvidEncoderParams.h"
#include "codec/XvidSettings.h"
#include "media/FrameGeometry.h"
#include "media/ReferenceSequence.h"
#include "media/SourceFile.h"
#include "prediction/RegionModeReport.h"

struct EncodedStream {
    std::vector<uint8_t> bytes;
    // Picture types as LastFrameType reported them, one per written picture.
    std::vector<int32_t> writtenTypes;
    int32_t processCalls = 0;
    int32_t drainedPictures = 0;
    // Calls that answered a negative length.
    int32_t failedCalls = 0;
    PlanePsnr psnr;
    bool started = false;
};

struct DecodedStream {
    std::vector<uint8_t> pictures;
    int32_t count = 0;
    FrameGeometry geometry;
    int32_t drainedPictures = 0;
    // What the decoder told about region mode at the end.
    std::vector<std::string> regionProblems;
    RegionModeReport region;
};

// Encodes every picture of sequence with CXvidEncoder and drains it. With outputBytes, the
// output buffer holds exactly that many bytes and the encoder is told so; else it holds 1 MiB.
EncodedStream EncodeSequence(const XvidEncoderParams& params, const std::vector<uint8_t>& sequence,
                             int32_t outputBytes = 0);

// Decodes a whole stream with CXvidDecoder: Process until no input is left, then Drain.
// With settings, the decoder runs with them (sizes and handle aside), and stops after
// mostPictures pictures.
DecodedStream DecodeStream(const std::vector<uint8_t>& stream,
                           const XvidSettings* settings = nullptr,
                           int32_t mostPictures = INT32_MAX);

// A reference sequence written to a file of its own in the temporary folder (named after
// `name` and the process, so that suites running at once never share one) and mapped, as a
// decoding run measures against it; the file's name is gone once it is mapped. Null when
// either fails.
struct MappedReference {
    SourceFile file;
    std::optional<ReferenceSequence> sequence;
    const ReferenceSequence* get() const { return sequence ? &*sequence : nullptr; }
};
std::unique_ptr<MappedReference> MapReference(const std::vector<uint8_t>& bytes,
                                              const std::string& name);

// Parameters for a picture size with every switch at its default.
XvidEncoderParams ParamsFor(FrameGeometry geometry);

// PSNR over all samples of the pictures two sequences share (or over their luma only);
// infinite for identical sequences.
double SequencePsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                    FrameGeometry geometry, bool lumaOnly = false);

// The sequence with the two chroma planes of every picture exchanged (I420 <-> YV12).
std::vector<uint8_t> SwapChromaPlanes(const std::vector<uint8_t>& sequence, FrameGeometry geometry);
