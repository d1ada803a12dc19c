/*
 * Encodes a moving test sequence into several named streams, once, on the first call; every
 * variant starts from the settings of the B-VOP stream and changes one field.
 */
#include "streamview/CodedStreams.h"

#include "codec/CodecRoundTrip.h"
#include "codec/DecoderEntry.h"
#include "codec/SyntheticSequence.h"

CodedStream Encode(const std::string& name, XvidEncoderParams params, int32_t pictures) {
    const EncodedStream encoded = EncodeSequence(params, MakeMovingSequence(kStreamSize, pictures));
    CodedStream stream{name, encoded.bytes, encoded.bytes.size()};
    // length was taken before this resize, so it still ends at the coded data while bytes grows by
    // zeroed padding.
    stream.bytes.resize(stream.length + kDecoderInputPadding);
    return stream;
}

const std::vector<CodedStream>& CodedStreams() {
    static const std::vector<CodedStream> streams = [] {
        XvidEncoderParams bFrames = ParamsFor(kStreamSize);
        bFrames.maxBFrames = 2;
        bFrames.maxKeyInterval = 10;
        XvidEncoderParams packed = bFrames;
        packed.packed = 1;
        XvidEncoderParams closed = bFrames;
        closed.closedGop = 1;
        XvidEncoderParams noB = bFrames;
        noB.maxBFrames = 0;
        return std::vector<CodedStream>{Encode("b_vops", bFrames), Encode("packed", packed),
                                        Encode("closed_gop", closed), Encode("no_b_vops", noB)};
    }();
    return streams;
}
