/*
 * Walks the start codes of an MPEG-4 chunk, updating stream state from the headers it meets, and
 * stops after the first VOP. Read handles one unit at a time, from one start code to the next, and
 * hands the VOP to ReadVop, which checks that the layer and header are usable before the parser
 * fills the motion buffers. Layer, version id and encoder build persist between calls, so chunks
 * must arrive in stream order, and Reset must separate two streams. Refusals are reported as text
 * in skipReason, with the motion left empty.
 */
#include "codec/motion/CCodedMotionReader.h"

#include <cstring>

#include "codec/motion/StartCode.h"

void CCodedMotionReader::Reset() {
    visualObjectVerId_ = 1;
    encoderBuild_ = kUnknownEncoderBuild;
    hasLayer_ = false;
    layer_ = VideoObjectLayer{};
    motion_.clear();
}

CodedMotionResult CCodedMotionReader::Read(const uint8_t* data, size_t length) {
    CodedMotionResult result;
    size_t start = FindStartCode(data, length, 0);
    while (start + 4 <= length) {
        const size_t payload = start + 4;
        const size_t end = FindStartCode(data, length, payload);
        const uint8_t code = data[start + 3];
        // The reader is bounded by the next start code, so a header cut short reads zeros, not the
        // bytes of the following unit.
        MotionBitReader bits(data + payload, end - payload);
        if (code == kVopStart) {
            result.hasVop = true;
            result.vopOffset = start;
            // With start codes at bytes 10 and 50, vopOffset is 10, the payload is bytes 14 to 49
            // and consumed is 50, where the next call should begin.
            result.consumed = end;
            ReadVop(data + payload, end - payload, result);
            return result;
        }
        if (code >= kVideoObjectLayerFirst && code <= kVideoObjectLayerLast) {
            // Parsed into a local, so a header that fails to read leaves the earlier layer in
            // force.
            VideoObjectLayer layer;
            if (ReadVideoObjectLayer(bits, visualObjectVerId_, layer)) {
                layer_ = layer;
                hasLayer_ = true;
                result.layerRead = true;
            }
        } else if (code == kGroupOfVopStart) {
            result.groupSeconds = ReadGroupOfVopSeconds(bits);
        } else if (code == kVisualObjectStart) {
            ReadVisualObject(bits, visualObjectVerId_);
        } else if (code == kUserDataStart) {
            encoderBuild_ = EncoderBuildFromUserData(data + payload, end - payload, encoderBuild_);
        }
        start = end;
    }
    result.consumed = length;
    if (hasLayer_) {
        result.mbWidth = layer_.MacroblockColumns();
        result.mbHeight = layer_.MacroblockRows();
    }
    return result;
}

std::string CCodedMotionReader::LayerRefusal() const {
    // Must come first: until a header has been read, layer_ holds only defaults.
    if (!hasLayer_) {
        return "no video object layer header came before this VOP";
    }
    if (layer_.shape != kShapeRectangular) {
        return "only rectangular video object layers are supported";
    }
    if (layer_.width <= 0 || layer_.height <= 0) {
        return "the video object layer gives no picture size";
    }
    if (layer_.scalable) {
        return "scalable video object layers are not supported";
    }
    if (layer_.reversibleVlc) {
        return "reversible variable-length codes are not supported";
    }
    if (layer_.dataPartitioned) {
        return "data partitioning is not supported";
    }
    return {};
}

void CCodedMotionReader::ReadVop(const uint8_t* payload, size_t length, CodedMotionResult& result) {
    MotionBitReader bits(payload, length);
    if (hasLayer_) {
        result.mbWidth = layer_.MacroblockColumns();
        result.mbHeight = layer_.MacroblockRows();
    }
    VopHeader header;
    if (!hasLayer_) {
        // Without a layer only the coding type can be told.
        header.type = static_cast<VopType>(bits.Read(2));
    } else if (!ReadVopHeader(bits, layer_, header)) {
        result.vopType = header.type;
        // Only a P-VOP owes the caller motion, so other types with a damaged header get no reason.
        if (header.type == VopType::P) {
            result.skipReason = "the VOP header is cut short";
        }
        return;
    }
    result.vopType = header.type;
    if (hasLayer_) {
        result.vopStamp = header.stamp;
    }
    if (header.type != VopType::P) {
        return;
    }
    if (length == 0) {
        result.skipReason = "the VOP header is cut short";
        return;
    }
    // Without a layer this returns for every P-VOP, so the header fields left at their defaults
    // above never reach the parser.
    if (std::string refusal = LayerRefusal(); !refusal.empty()) {
        result.skipReason = std::move(refusal);
        return;
    }
    if (header.reducedResolution) {
        result.skipReason = "reduced resolution VOPs are not supported";
        return;
    }
    // The standard scales vector differences by 1 << (fcode - 1), so 1 is the smallest usable
    // value.
    if (header.fcodeForward < 1) {
        result.skipReason = "the VOP header gives fcode 0";
        return;
    }
    const ChromaRounding rounding{layer_.quarterSample, encoderBuild_ <= kLastLegacyChromaBuild};
    std::string failure = parser_.Parse(bits, layer_, header, rounding, motion_, packetStarts_);
    if (!failure.empty()) {
        result.skipReason = std::move(failure);
        return;
    }
    // These are views of the member buffers, set only on success, so a failed parse exposes no
    // partial motion; the next parse reuses the buffers.
    result.motion = motion_;
    result.packetStarts = packetStarts_;
}
