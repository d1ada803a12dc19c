/*
 * Walks a stream with one CCodedMotionReader, copies each VOP it reports into a record that owns
 * its data, and filters the P-VOPs out of such a list.
 */
#include "StreamMotion.h"

std::vector<VopRecord> ReadStreamMotion(const std::vector<uint8_t>& stream) {
    std::vector<VopRecord> vops;
    CCodedMotionReader reader;
    size_t position = 0;
    while (position < stream.size()) {
        const CodedMotionResult result =
            reader.Read(stream.data() + position, stream.size() - position);
        // The next Read starts right behind the bytes this one used. A result without a VOP ends
        // the walk, even if bytes remain.
        position += result.consumed;
        if (!result.hasVop) {
            break;
        }
        vops.push_back({result.vopType,
                        result.mbWidth,
                        result.mbHeight,
                        {result.motion.begin(), result.motion.end()},
                        {result.packetStarts.begin(), result.packetStarts.end()},
                        result.skipReason});
    }
    return vops;
}

std::vector<VopRecord> PictureVops(const std::vector<VopRecord>& vops) {
    std::vector<VopRecord> pictures;
    for (const VopRecord& vop : vops) {
        if (vop.type == VopType::P) {
            pictures.push_back(vop);
        }
    }
    return pictures;
}
