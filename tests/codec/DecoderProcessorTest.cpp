/*
 * Drives CXvidDecoder call by call over streams that EncodeSequence makes from a synthetic moving
 * sequence, and checks what each call leaves in the input sample, the output sample and the
 * decoder's own queries. A run here follows one order: settings, capacity and reference first,
 * then Start, then Process, and Drain where held-back pictures matter. Process moves the input
 * sample forward and writes a picture's size into the output sample, so both samples carry state
 * from one call to the next. Where the tests measure quality, the reference is derived from the
 * decoder's own pictures, which makes the expected PSNR independent of how lossy the encoder is.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "codec/CXvidDecoder.h"
#include "codec/CodecRoundTrip.h"
#include "codec/DecoderEntry.h"
#include "codec/SyntheticSequence.h"

namespace {

constexpr FrameGeometry kQcif{176, 144};
constexpr FrameGeometry kCif{352, 288};
constexpr int32_t kBufferBytes = 1 << 20;

// With maxBFrames at 0 the coding order equals the display order; with more, a reference picture
// can be coded ahead of B-pictures shown before it.
std::vector<uint8_t> StreamOf(FrameGeometry geometry, int32_t pictures, int32_t maxBFrames) {
    XvidEncoderParams params = ParamsFor(geometry);
    params.maxBFrames = maxBFrames;
    return EncodeSequence(params, MakeMovingSequence(geometry, pictures)).bytes;
}

// A stream in a buffer with room behind it, as the library's reader needs.
struct StreamBuffer {
    // The sample is set after the resize, because growing the vector may move its bytes. Its
    // length counts the stream alone and leaves the padding out. A copy of this struct would still
    // point into the bytes of the one it was copied from.
    explicit StreamBuffer(const std::vector<uint8_t>& stream) : bytes(stream) {
        bytes.resize(stream.size() + kDecoderInputPadding);
        sample = {0, bytes.data(), static_cast<int32_t>(stream.size())};
    }
    std::vector<uint8_t> bytes;
    MediaSample sample;
};

TEST(DecoderProcessorTest, NewDecoderHandsOutItsDefaults) {
    CXvidDecoder decoder;
    const XvidSettings settings = decoder.GetSettings();
    EXPECT_EQ(settings.width, 640);
    EXPECT_EQ(settings.height, 480);
    EXPECT_EQ(settings.maxFrames, 100);
    EXPECT_EQ(settings.psnrEnabled, 0);
    EXPECT_EQ(settings.outputCsp, 2);
    EXPECT_EQ(settings.bytesPerPixel, 1);
    EXPECT_EQ(settings.decoderHandle, 0U);
    EXPECT_FALSE(decoder.IsOpen());
    int32_t answer = 7;
    EXPECT_TRUE(decoder.Query(0, &answer));
    EXPECT_EQ(decoder.LastFrameType(), nullptr);
}

TEST(DecoderProcessorTest, StreamHeaderSetsPictureSizeAndOutputLength) {
    // Neither size is the default of 640 x 480, so the settings checked below can only match if
    // the stream's header was taken over. A QCIF picture needs 176 * 144 * 3 / 2 = 38016 bytes.
    for (const FrameGeometry geometry : {kQcif, kCif}) {
        StreamBuffer input(StreamOf(geometry, 3, 0));
        std::vector<uint8_t> output(kBufferBytes);
        MediaSample out{0, output.data(), kBufferBytes};
        CXvidDecoder decoder;
        ASSERT_TRUE(decoder.Start(0));
        decoder.Process(&input.sample, &out, nullptr);
        EXPECT_EQ(out.length, geometry.frameSize());
        EXPECT_EQ(decoder.LastPictureType(), 1);
        const XvidSettings settings = decoder.GetSettings();
        EXPECT_EQ(settings.width, geometry.width);
        EXPECT_EQ(settings.height, geometry.height);
        EXPECT_LT(input.sample.length, static_cast<int32_t>(input.bytes.size()));
        EXPECT_GT(decoder.GetTimes().stdDecoderMs, 0.0);
        EXPECT_EQ(decoder.GetTimes().predictedPictures, 0.0);
    }
}

TEST(DecoderProcessorTest, PictureLargerThanTheBufferIsRefusedBeforeAnyWrite) {
    StreamBuffer input(StreamOf(kCif, 3, 0));
    // The buffer has room for the whole picture although the decoder is told one byte less (152063
    // of 152064). A write that should not happen would thus land in owned memory and show up as a
    // byte other than 0xAB.
    std::vector<uint8_t> output(kCif.frameSize(), 0xAB);
    MediaSample out{0, output.data(), kCif.frameSize() - 1};
    CXvidDecoder decoder;
    // Without a capacity the output length on entry is the room there is.
    ASSERT_TRUE(decoder.Start(0));
    decoder.Process(&input.sample, &out, nullptr);
    EXPECT_EQ(out.length, 0);
    EXPECT_EQ(decoder.Refusal(), DecoderRefusal::kPictureExceedsBuffer);
    EXPECT_EQ(decoder.RefusedGeometry().width, kCif.width);
    EXPECT_EQ(decoder.RefusedGeometry().height, kCif.height);
    EXPECT_NE(decoder.RefusalText().find("352 x 288"), std::string::npos);
    // The size of a refused picture is reported through RefusedGeometry and does not reach the
    // settings, which keep their default width.
    EXPECT_EQ(decoder.GetSettings().width, 640);

    // It stays refused for the rest of the run, drain included.
    out.length = kCif.frameSize();
    // There would be room enough now, so a length of 0 shows that the earlier refusal still holds,
    // not that the size was checked anew.
    decoder.Process(&input.sample, &out, nullptr);
    EXPECT_EQ(out.length, 0);
    out.length = kCif.frameSize();
    decoder.Drain(&out);
    EXPECT_EQ(out.length, 0);
    EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](uint8_t b) { return b == 0xAB; }));

    // A told capacity decides, and a new run starts afresh.
    StreamBuffer again(StreamOf(kCif, 3, 0));
    decoder.SetOutputCapacity(kCif.frameSize());
    ASSERT_TRUE(decoder.Start(0));
    EXPECT_EQ(decoder.Refusal(), DecoderRefusal::kNone);
    // 16 bytes could not hold the picture. That it comes out all the same shows that the told
    // capacity replaces the length on entry.
    out.length = 16;
    decoder.Process(&again.sample, &out, nullptr);
    EXPECT_EQ(out.length, kCif.frameSize());
    EXPECT_EQ(decoder.LastPictureType(), 1);
}

TEST(DecoderProcessorTest, RoomNeededCountsStrideAndRoundedChroma) {
    // A stride equal to the width gives the packed size, 38016 bytes; twice the stride doubles all
    // three planes to 76032.
    EXPECT_EQ(DecodedPictureBytes(kQcif, 176), kQcif.frameSize());
    EXPECT_EQ(DecodedPictureBytes(kQcif, 352), 2 * kQcif.frameSize());
    // Odd sizes: chroma rows and columns round up, beyond what frameSize counts.
    EXPECT_EQ(DecodedPictureBytes({175, 143}, 175), 175 * 143 + 2 * 88 * 72);

    // Two bytes per pixel double the room a QCIF picture needs.
    StreamBuffer input(StreamOf(kQcif, 2, 0));
    std::vector<uint8_t> output(kBufferBytes);
    MediaSample out{0, output.data(), kBufferBytes};
    CXvidDecoder decoder;
    XvidSettings settings = decoder.GetSettings();
    settings.bytesPerPixel = 2;
    decoder.SetSettings(settings);
    // One byte short of 2 * 38016 = 76032. The real buffer is 1 MiB, and at one byte per pixel
    // this capacity would be ample, so the refusal can only come from counting two bytes per
    // pixel.
    decoder.SetOutputCapacity(2 * kQcif.frameSize() - 1);
    ASSERT_TRUE(decoder.Start(0));
    decoder.Process(&input.sample, &out, nullptr);
    EXPECT_EQ(decoder.Refusal(), DecoderRefusal::kPictureExceedsBuffer);
}

TEST(DecoderProcessorTest, LibraryErrorEndsThePullWithoutOutput) {
    StreamBuffer input(StreamOf(kQcif, 2, 0));
    const MediaSample before = input.sample;
    std::vector<uint8_t> output(kBufferBytes);
    MediaSample out{0, output.data(), kBufferBytes};
    // Never started: the library refuses every decode call.
    CXvidDecoder decoder;
    decoder.Process(&input.sample, &out, nullptr);
    EXPECT_EQ(decoder.LastPictureType(), 0);
    // After an error the input stays where it was and the output length keeps its value from
    // entry. This differs from a refused picture, which sets the length to 0.
    EXPECT_EQ(input.sample.data, before.data);
    EXPECT_EQ(input.sample.length, before.length);
    EXPECT_EQ(out.length, kBufferBytes);
}

TEST(DecoderProcessorTest, BytesWithoutPicturesAreConsumedWithoutOutput) {
    std::vector<uint8_t> noise(4096);
    for (size_t at = 0; at < noise.size(); ++at) {
        // A fixed formula makes the same bytes in each run; for example at = 1 gives 2654435761 >>
        // 13 = 324027, whose low byte is 187.
        noise[at] = static_cast<uint8_t>((at * 2654435761U) >> 13);
    }
    StreamBuffer input(noise);
    std::vector<uint8_t> output(kBufferBytes);
    MediaSample out{0, output.data(), kBufferBytes};
    CXvidDecoder decoder;
    ASSERT_TRUE(decoder.Start(0));
    // The limit of three calls ends the loop even if the decoder stopped consuming; the check
    // below would then fail instead of the test hanging.
    for (int call = 0; call < 3 && input.sample.length > 0; ++call) {
        decoder.Process(&input.sample, &out, nullptr);
    }
    EXPECT_EQ(input.sample.length, 0);
    EXPECT_EQ(decoder.LastPictureType(), 0);
    out.length = 0;
    // A call with no input left must leave the length at 0 and not take it below.
    decoder.Process(&input.sample, &out, nullptr);
    EXPECT_EQ(input.sample.length, 0);
}

TEST(DecoderProcessorTest, DrainYieldsTheHeldBackReferencePicture) {
    constexpr int32_t kPictures = 9;
    const std::vector<uint8_t> stream = StreamOf(kQcif, kPictures, 2);
    const DecodedStream decoded = DecodeStream(stream);
    EXPECT_EQ(decoded.count, kPictures);
    // The count includes the drained picture. The last reference picture has no later one to push
    // it out, so only Drain brings it.
    EXPECT_EQ(decoded.drainedPictures, 1);

    // Without B-pictures nothing is held back.
    const DecodedStream lowDelay = DecodeStream(StreamOf(kQcif, kPictures, 0));
    EXPECT_EQ(lowDelay.count, kPictures);
    EXPECT_EQ(lowDelay.drainedPictures, 0);
}

// Decodes stream once with measurement against reference (without prediction) and reports
// the accumulator and the reference picture each picture was measured against.
struct MeasuredRun {
    CodecStats psnr;
    std::vector<int64_t> measuredAgainst;
};

MeasuredRun Measure(const std::vector<uint8_t>& stream, const std::vector<uint8_t>& reference,
                    int32_t calls) {
    StreamBuffer input(stream);
    std::vector<uint8_t> output(kBufferBytes);
    MediaSample out{0, output.data(), kBufferBytes};
    // The decoder gets a plain pointer into this object. Declared before the decoder, it is
    // destroyed after it and stays mapped for the whole run.
    const std::unique_ptr<MappedReference> mapped =
        MapReference(reference, "decoder-processor-reference");
    EXPECT_NE(mapped, nullptr);
    CXvidDecoder decoder;
    XvidSettings settings = decoder.GetSettings();
    settings.psnrEnabled = 1;
    decoder.SetSettings(settings);
    // Settings, PrepareRun and MeasureAgainst all come before Start, so the first picture is
    // already measured and the sums begin at zero.
    decoder.PrepareRun();
    decoder.MeasureAgainst(mapped != nullptr ? mapped->get() : nullptr);
    EXPECT_TRUE(decoder.Start(0));
    MeasuredRun run;
    for (int32_t call = 0; call < calls; ++call) {
        decoder.Process(&input.sample, &out, nullptr);
        // One entry per call, not per picture. The callers use streams without B-pictures and pass
        // the picture count as calls, so the two agree.
        run.measuredAgainst.push_back(decoder.LastMeasuredPosition());
    }
    run.psnr = decoder.GetSettings().psnr;
    return run;
}

// Every byte of one picture differs from the other by exactly one, so each plane measures
// 48.131 dB.
std::vector<uint8_t> OffByOne(const std::vector<uint8_t>& pictures) {
    std::vector<uint8_t> changed(pictures);
    for (uint8_t& sample : changed) {
        // Flipping the lowest bit changes a sample by one without wrapping at either end: 0
        // becomes 1 and 255 becomes 254. The mean squared error is 1, hence 10 * log10(255 * 255)
        // = 48.131 dB.
        sample ^= 1U;
    }
    return changed;
}

TEST(DecoderProcessorTest, PicturesAreMeasuredAgainstTheReferencePictureOfTheirPlace) {
    constexpr int32_t kPictures = 6;
    const std::vector<uint8_t> stream = StreamOf(kQcif, kPictures, 0);
    const DecodedStream decoded = DecodeStream(stream);
    ASSERT_EQ(decoded.count, kPictures);

    const MeasuredRun run = Measure(stream, OffByOne(decoded.pictures), kPictures);
    EXPECT_EQ(run.psnr.frames, kPictures);
    EXPECT_NEAR(run.psnr.sumY / kPictures, 48.131F, 1e-3);
    EXPECT_NEAR(run.psnr.sumU / kPictures, 48.131F, 1e-3);
    EXPECT_NEAR(run.psnr.sumV / kPictures, 48.131F, 1e-3);
    EXPECT_EQ(run.measuredAgainst, (std::vector<int64_t>{0, 1, 2, 3, 4, 5}));
}

TEST(DecoderProcessorTest, PictureWithoutWholeReferenceIsNeitherMeasuredNorCounted) {
    constexpr int32_t kPictures = 6;
    const std::vector<uint8_t> stream = StreamOf(kQcif, kPictures, 0);
    const DecodedStream decoded = DecodeStream(stream);
    ASSERT_EQ(decoded.count, kPictures);
    const auto frame = static_cast<size_t>(kQcif.frameSize());

    // Three and a half reference pictures: the fourth picture onwards has no whole one.
    std::vector<uint8_t> reference = OffByOne(decoded.pictures);
    // 3 * 38016 + 19008 = 133056 bytes. The half picture at the end must not count as a reference.
    reference.resize(3 * frame + frame / 2);
    const MeasuredRun plain = Measure(stream, reference, kPictures);
    EXPECT_EQ(plain.psnr.frames, 3);
    EXPECT_NEAR(plain.psnr.sumY / 3, 48.131F, 1e-3);
    // A picture without a reference answers -1, and the sums are divided by the three pictures
    // that had one.
    EXPECT_EQ(plain.measuredAgainst, (std::vector<int64_t>{0, 1, 2, -1, -1, -1}));
}

TEST(DecoderProcessorTest, SettingsCopiedBeforeStartKeepTheOpenInstance) {
    StreamBuffer input(StreamOf(kQcif, 3, 0));
    std::vector<uint8_t> output(kBufferBytes);
    MediaSample out{0, output.data(), kBufferBytes};
    CXvidDecoder decoder;
    const XvidSettings stale = decoder.GetSettings();
    ASSERT_TRUE(decoder.Start(0));
    // The copy dates from before Start, when the handle was 0. Decoding must go on with the open
    // instance, so SetSettings may not take the handle from its argument.
    decoder.SetSettings(stale);
    decoder.Process(&input.sample, &out, nullptr);
    EXPECT_EQ(decoder.LastPictureType(), 1);
}

TEST(DecoderProcessorTest, PrepareRunClearsOnlyThePsnr) {
    CXvidDecoder decoder;
    XvidSettings settings = decoder.GetSettings();
    settings.psnr = {1.0F, 2.0F, 3.0F, 4};
    // A value other than the default of 100, so that a reset of all settings would be noticed.
    settings.maxFrames = 89;
    decoder.SetSettings(settings);
    decoder.PrepareRun();
    const XvidSettings prepared = decoder.GetSettings();
    EXPECT_EQ(prepared.psnr.frames, 0);
    EXPECT_EQ(prepared.psnr.sumY, 0.0F);
    EXPECT_EQ(prepared.maxFrames, 89);
}

}  // namespace
