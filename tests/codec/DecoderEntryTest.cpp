/*
 * Exercises the decoder's single entry function through its create, decode and destroy operations.
 * Creating writes a handle into the caller's record, and later calls pass that handle as their
 * first argument until it is destroyed. The tests cover separate instances, refused calls and a
 * full decode in which prediction is switched on but has nothing to predict.
 */
#include <gtest/gtest.h>

#include <vector>

#include "codec/CodecRoundTrip.h"
#include "codec/DecoderEntry.h"
#include "codec/SyntheticSequence.h"

namespace {

DecoderCreateRecord CreateRecord() {
    DecoderCreateRecord record;
    record.version = kXvidRecordVersion;
    // Prediction is on while no frames are ahead, the combination that the decoding test relies
    // on. The value in mvAlgorithm lets a test see that creating leaves it alone.
    record.predictionMode = 1;
    record.framesAhead = 0;
    record.mvAlgorithm = 7;
    return record;
}

TEST(DecoderEntryTest, CreatesDistinctInstancesAndReleasesEachOnce) {
    DecoderCreateRecord first = CreateRecord();
    DecoderCreateRecord second = CreateRecord();
    // No instance exists yet, so the handle argument is 0 and the new handle comes back in the
    // record.
    ASSERT_EQ(DecoderEntry(0, XVID_DEC_CREATE, &first, nullptr), 0);
    ASSERT_EQ(DecoderEntry(0, XVID_DEC_CREATE, &second, nullptr), 0);
    EXPECT_NE(first.handle, 0U);
    EXPECT_NE(second.handle, 0U);
    EXPECT_NE(first.handle, second.handle);
    // The fields around the handle are left as they were.
    EXPECT_EQ(first.mvAlgorithm, 7);
    EXPECT_EQ(first.predictionMode, 1);

    EXPECT_EQ(DecoderEntry(first.handle, XVID_DEC_DESTROY, nullptr, nullptr), 0);
    // A handle is good for one destroy. The second attempt must be reported as a failure and must
    // leave the other instance usable, which the next line confirms.
    EXPECT_EQ(DecoderEntry(first.handle, XVID_DEC_DESTROY, nullptr, nullptr), XVID_ERR_FAIL);
    EXPECT_EQ(DecoderEntry(second.handle, XVID_DEC_DESTROY, nullptr, nullptr), 0);
}

TEST(DecoderEntryTest, RefusesUnknownHandlesOperationsAndMissingRecords) {
    DecodeCallRecord call{};
    // The version is filled in properly, so that the refusals below are due to the handle and not
    // to the record.
    call.frame.version = kXvidRecordVersion;
    EXPECT_EQ(DecoderEntry(0, XVID_DEC_DECODE, &call, nullptr), XVID_ERR_FAIL);
    EXPECT_EQ(DecoderEntry(12345, XVID_DEC_DECODE, &call, nullptr), XVID_ERR_FAIL);
    EXPECT_EQ(DecoderEntry(0, XVID_DEC_CREATE, nullptr, nullptr), XVID_ERR_FAIL);
    // The operation number 9 is none of those the entry function knows.
    EXPECT_EQ(DecoderEntry(0, 9, nullptr, nullptr), XVID_ERR_FAIL);

    DecoderCreateRecord record = CreateRecord();
    // The major number sits above the lower 16 bits, so this value asks for major version 127.
    record.version = 0x7F0000;  // a major version the library does not know
    EXPECT_LT(DecoderEntry(0, XVID_DEC_CREATE, &record, nullptr), 0);
    // A failed create must leave the handle at 0, so that a caller cannot take it for an instance.
    EXPECT_EQ(record.handle, 0U);
}

TEST(DecoderEntryTest, DecodesPlainlyWhenNoPictureIsToBePredicted) {
    const FrameGeometry qcif{176, 144};
    XvidEncoderParams params = ParamsFor(qcif);
    params.maxBFrames = 0;
    std::vector<uint8_t> stream = EncodeSequence(params, MakeMovingSequence(qcif, 2)).bytes;
    // The length is taken before the padding is added, so the loop stops at the end of the real
    // data.
    const auto length = static_cast<int32_t>(stream.size());
    stream.resize(stream.size() + kDecoderInputPadding);
    std::vector<uint8_t> picture(static_cast<size_t>(qcif.frameSize()));

    // Prediction mode on with no picture ahead decodes like the plain decoder.
    DecoderCreateRecord record = CreateRecord();
    ASSERT_EQ(DecoderEntry(0, XVID_DEC_CREATE, &record, nullptr), 0);
    int32_t position = 0;
    std::vector<int> types;
    while (position < length) {
        // Fresh records for every call keep results of the previous one from passing the checks
        // below.
        DecodeCallRecord call{};
        call.frame.version = kXvidRecordVersion;
        call.frame.bitstream = stream.data() + position;
        call.frame.length = length - position;
        // For this packed planar layout the library finds both chroma planes from the first
        // pointer and the stride, so the buffer must hold all 38016 bytes.
        call.frame.output.plane[0] = picture.data();
        call.frame.output.stride[0] = qcif.width;
        call.frame.output.csp = XVID_CSP_I420;
        xvid_dec_stats_t stats{};
        stats.version = kXvidRecordVersion;
        const int used = DecoderEntry(record.handle, XVID_DEC_DECODE, &call, &stats);
        // Each call reports how many bytes it used. Stopping on zero or an error keeps the loop
        // from running forever or moving backwards.
        ASSERT_GT(used, 0);
        position += used;
        types.push_back(stats.type);
        EXPECT_EQ(call.times.predictedFlag, 0);
        EXPECT_EQ(call.times.predTotalMs, 0.0);
    }
    // Two pictures take three calls, because the header at the front is reported on its own before
    // the first picture.
    EXPECT_EQ(types, (std::vector<int>{XVID_TYPE_VOL, XVID_TYPE_IVOP, XVID_TYPE_PVOP}));
    EXPECT_EQ(DecoderEntry(record.handle, XVID_DEC_DESTROY, nullptr, nullptr), 0);
}

}  // namespace
