#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "codec/motion/ChromaVector.h"
#include "codec/motion/PictureMotionParser.h"
#include "codec/motion/StreamHeaders.h"
#include "prediction/MacroblockMotion.h"

// What one call of CCodedMotionReader::Read found.
struct CodedMotionResult {
    // Bytes of the chunk taken: through the end of its first VOP (up to the next start
    // code or the chunk's end), or the whole chunk when it holds no VOP. Positive whenever
    // a VOP was found, so reading a stream chunk after chunk always progresses.
    size_t consumed = 0;
    // A video object layer header was read (the grid below follows it).
    bool layerRead = false;
    bool hasVop = false;
    // Where the VOP's start code begins, from the chunk's start.
    size_t vopOffset = 0;
    VopType vopType = VopType::I;
    // The VOP's time stamp, when its header was read whole.
    std::optional<VopTimeStamp> vopStamp;
    // The time code of a group of VOP header before the VOP, in seconds.
    std::optional<int32_t> groupSeconds;
    // Macroblock columns and rows of the current layer; 0 before any layer header.
    int32_t mbWidth = 0;
    int32_t mbHeight = 0;
    // For a P-VOP whose motion was read: mbWidth * mbHeight records in raster order, valid
    // until the next Read. Empty for other VOPs and for P-VOPs that could not be read.
    std::span<const MacroblockMotion> motion;
    // With that motion: the first macroblock of each video packet after the VOP's first.
    std::span<const int32_t> packetStarts;
    // Why a P-VOP's motion could not be read; empty otherwise.
    std::string skipReason;
};

// Reads the coded motion of every P-VOP (coding type P, not S) of an MPEG-4 Visual
// elementary stream without decoding pictures: vectors as the decoder reconstructs them,
// the chroma vector as the decoder derives it. It keeps the stream state (the video object
// layer, the encoder build named in user data) from call to call, so it can be handed the
// same byte chunks as the decoder, in the same order.
//
// Each P-VOP macroblock gets the record the decoder keeps: the mode as the codec numbers
// it, four luma vectors (one vector repeated four times unless it codes four, zero when
// intra or not coded) and the chroma vector. A field-predicted macroblock of an interlaced
// stream records the rounded average of its two field vectors, which the decoder also
// uses when predicting its neighbours' vectors, and the chroma vector derived from that
// average as for a one-vector macroblock.
//
// Any bytes are safe: reading never leaves the chunk given, and a damaged or unsupported
// VOP yields a skip reason and no motion, after which reading resumes at the next start
// code. A VOP cut by the end of a chunk is read as far as it goes and counts as damaged.
class CCodedMotionReader {
public:
    // Reads the headers at the start of the chunk and its first VOP.
    CodedMotionResult Read(const uint8_t* data, size_t length);

    // Forgets the stream state, as for a new stream.
    void Reset();

    // The encoder build the stream's user data names, kUnknownEncoderBuild when none.
    int32_t EncoderBuild() const { return encoderBuild_; }
    bool HasLayer() const { return hasLayer_; }
    const VideoObjectLayer& Layer() const { return layer_; }

private:
    void ReadVop(const uint8_t* payload, size_t length, CodedMotionResult& result);
    // Why P-VOP motion of the current layer cannot be read at all; empty when it can.
    std::string LayerRefusal() const;

    int32_t visualObjectVerId_ = 1;
    int32_t encoderBuild_ = kUnknownEncoderBuild;
    bool hasLayer_ = false;
    VideoObjectLayer layer_;
    CPictureMotionParser parser_;
    std::vector<MacroblockMotion> motion_;
    std::vector<int32_t> packetStarts_;
};
