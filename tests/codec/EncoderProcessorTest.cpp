/*
 * Tests CXvidEncoder one call at a time: its defaults, campaign steps, reported picture types, and
 * the ways it refuses or fails. Parameters go in through SetParams, Start opens the instance, and
 * Process codes a picture into the output sample. The outcome is read from that sample's length,
 * where a negative value is an error, and not from the return value alone. LastFrameType,
 * FailureText and the PSNR count must agree with the outcome of the latest picture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "codec/CXvidEncoder.h"
#include "codec/CodecRoundTrip.h"
#include "codec/SyntheticSequence.h"

namespace {

constexpr FrameGeometry kQcif{176, 144};

TEST(EncoderProcessorTest, NewEncoderHandsOutTheDefaultConfiguration) {
    CXvidEncoder encoder;
    const XvidEncoderParams params = encoder.GetParams();
    EXPECT_TRUE(std::all_of(params.bitRates.begin(), params.bitRates.end(),
                            [](int32_t rate) { return rate == 900000; }));
    // Every stored pattern starts out empty, so choosing one that was never filled in forces no
    // picture types.
    for (const GopPattern& pattern : params.gopPatterns) {
        EXPECT_EQ(pattern, EmptyGopPattern());
    }
    EXPECT_EQ(params.quality, 6);
    EXPECT_EQ(params.frameRate, 25.0F);
    EXPECT_EQ(params.maxFrames, 9999);
    EXPECT_EQ(params.bQuantRatio, 150);
    EXPECT_EQ(params.bQuantOffset, 100);
    EXPECT_EQ(params.maxBFrames, 10);
    EXPECT_EQ(params.singlePassMode, 0);
    EXPECT_FALSE(params.firstPassStats.has_value());
    EXPECT_FALSE(params.secondPassStats.has_value());
    EXPECT_EQ(params.encoderHandle, nullptr);
    EXPECT_EQ(encoder.GetFrameRate(), 25.0F);
    EXPECT_FALSE(encoder.IsOpen());
}

TEST(EncoderProcessorTest, CampaignStepInstallsRateAndStoredPattern) {
    CXvidEncoder encoder;
    XvidEncoderParams params = encoder.GetParams();
    params.singlePassMode = 2;
    params.gopMode = 1;
    // Entry 0 is the rate in force, so the campaign's own rates start at entry 1.
    for (int32_t entry = 1; entry <= kCampaignBitRates; ++entry) {
        params.bitRates[static_cast<size_t>(entry)] = entry * 100000;
    }
    params.gopPatterns[1] = ParseGopPattern("IPBB", 0);
    params.gopLengths[1] = 4;
    params.gopPosition = 3;
    params.psnr = {90.0F, 80.0F, 70.0F, 2};
    encoder.SetParams(params);

    // The bit-rate step counts from zero while the stored rates start at 1, so step 3 takes entry
    // 4, which is 400000. The pattern index is used as it is. The position and PSNR set above must
    // return to zero, or the new step would start in the middle of a pattern and with old sums.
    encoder.PrepareCampaignStep(3, 1);
    const XvidEncoderParams prepared = encoder.GetParams();
    EXPECT_EQ(prepared.bitRates[0], 400000);
    EXPECT_EQ(prepared.gopPattern, ParseGopPattern("IPBB", 0));
    EXPECT_EQ(prepared.gopLength, 4);
    EXPECT_EQ(prepared.gopPosition, 0);
    EXPECT_EQ(prepared.psnr.frames, 0);
    EXPECT_EQ(prepared.psnr.sumY, 0.0F);

    // Outside bit-rate campaign mode the rate in force stays.
    params.singlePassMode = 1;
    params.bitRates[0] = 123000;
    encoder.SetParams(params);
    encoder.PrepareCampaignStep(3, 1);
    EXPECT_EQ(encoder.GetParams().bitRates[0], 123000);
}

TEST(EncoderProcessorTest, LastFrameTypeStaysOneFieldThatFollowsEachPicture) {
    const std::vector<uint8_t> source = MakeMovingSequence(kQcif, 2);
    XvidEncoderParams params = ParamsFor(kQcif);
    // Without B-pictures nothing is held back, so each call answers with the picture it was just
    // given and the types can be checked call by call.
    params.maxBFrames = 0;
    CXvidEncoder encoder;
    encoder.SetParams(params);
    ASSERT_TRUE(encoder.Start(0));
    // Starting again replaces the open instance.
    ASSERT_TRUE(encoder.Start(0));
    // Fetched once and kept. A caller may hold this pointer across pictures, so the encoder has to
    // update the field in place and not hand out a new one.
    int32_t* type = encoder.LastFrameType();
    std::vector<uint8_t> picture(source.begin(), source.begin() + kQcif.frameSize());
    std::vector<uint8_t> output(1 << 20);
    MediaSample input{0, picture.data(), kQcif.frameSize()};
    MediaSample coded{0, output.data(), static_cast<int32_t>(output.size())};
    encoder.Process(&input, &coded, nullptr);
    EXPECT_GT(coded.length, 0);
    EXPECT_EQ(*type, 1);
    std::copy(source.begin() + kQcif.frameSize(), source.end(), picture.begin());
    encoder.Process(&input, &coded, nullptr);
    EXPECT_EQ(encoder.LastFrameType(), type);
    // The second picture can refer to the first and is coded as P, which is type 2.
    EXPECT_EQ(*type, 2);
}

TEST(EncoderProcessorTest, UnusableSettingsFailInsteadOfEncoding) {
    std::vector<uint8_t> picture(static_cast<size_t>(kQcif.frameSize()), 128);
    std::vector<uint8_t> output(1 << 20);
    MediaSample input{0, picture.data(), kQcif.frameSize()};
    MediaSample coded{0, output.data(), static_cast<int32_t>(output.size())};

    XvidEncoderParams zeroRate = ParamsFor(kQcif);
    zeroRate.frameRate = 0.0F;
    CXvidEncoder noTimeBase;
    noTimeBase.SetParams(zeroRate);
    // No time base can be derived from a rate of zero, so the encoder refuses before any instance
    // exists.
    EXPECT_FALSE(noTimeBase.Start(0));
    EXPECT_FALSE(noTimeBase.IsOpen());

    // The values just outside the presets 0 to 6. The instance is opened with a usable quality
    // first, so the failure comes from the picture call and not from Start.
    for (const int32_t quality : {7, -1}) {
        CXvidEncoder encoder;
        XvidEncoderParams params = ParamsFor(kQcif);
        encoder.SetParams(params);
        ASSERT_TRUE(encoder.Start(0));
        params.quality = quality;
        encoder.SetParams(params);
        encoder.Process(&input, &coded, nullptr);
        EXPECT_LT(coded.length, 0);
    }

    // Encoding without an open instance reports an error too.
    CXvidEncoder closed;
    closed.SetParams(ParamsFor(kQcif));
    closed.Process(&input, &coded, nullptr);
    EXPECT_LT(coded.length, 0);
    // A missing input sample is reported through the return value, unlike the failures above,
    // which show in the output length.
    EXPECT_EQ(closed.Process(nullptr, &coded, nullptr), InvalidSample);
}

TEST(EncoderProcessorTest, AnAnswerLongerThanTheCapacityFailsAndIsNotUsed) {
    // Noise hardly compresses, which ensures that a coded picture is longer than the 100 bytes
    // allowed below.
    const std::vector<uint8_t> source = MakeNoiseSequence(kQcif, 2);
    XvidEncoderParams params = ParamsFor(kQcif);
    params.maxBFrames = 0;
    params.extraStats = 1;
    CXvidEncoder encoder;
    encoder.SetParams(params);
    ASSERT_TRUE(encoder.Start(0));
    EXPECT_EQ(encoder.FailureText(), "");
    // The buffer itself has room: only the capacity the encoder was told is short.
    std::vector<uint8_t> picture(source.begin(), source.begin() + kQcif.frameSize());
    std::vector<uint8_t> output(1 << 20, 0xA5);
    MediaSample input{0, picture.data(), kQcif.frameSize()};
    MediaSample coded{0, output.data(), static_cast<int32_t>(output.size())};
    encoder.SetOutputCapacity(100);
    // The call still returns Ok, so a caller that looks only at the return value would miss the
    // failure. The type is 0 and no PSNR is added, which keeps the rejected picture out of the
    // statistics.
    EXPECT_EQ(encoder.Process(&input, &coded, nullptr), Ok);
    EXPECT_EQ(coded.length, kEncodedBeyondCapacity);
    EXPECT_EQ(*encoder.LastFrameType(), 0);
    EXPECT_EQ(encoder.GetParams().psnr.frames, 0);
    const std::string text = encoder.FailureText();
    const std::string tail = " bytes, more than its output buffer of 100 bytes";
    ASSERT_EQ(text.rfind("the codec answered ", 0), 0U) << text;
    // Without this check the subtraction in the next line could wrap around on a short text and
    // make substr throw.
    ASSERT_GT(text.size(), tail.size()) << text;
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
    // The prefix is 19 characters long, so the number starts at index 19, and stoi stops at the
    // space after it.
    EXPECT_GT(std::stoi(text.substr(19)), 100) << text;

    // With room for it the next picture is coded and counted, and the failure is gone.
    encoder.SetOutputCapacity(static_cast<int32_t>(output.size()));
    std::copy(source.begin() + kQcif.frameSize(), source.end(), picture.begin());
    coded.length = static_cast<int32_t>(output.size());
    encoder.Process(&input, &coded, nullptr);
    EXPECT_GT(coded.length, 100);
    EXPECT_EQ(encoder.FailureText(), "");
    // One and not two: the rejected picture was never counted.
    EXPECT_EQ(encoder.GetParams().psnr.frames, 1);

    // A library error is named too.
    params.quality = 7;
    encoder.SetParams(params);
    encoder.Process(&input, &coded, nullptr);
    EXPECT_EQ(coded.length, XVID_ERR_FAIL);
    EXPECT_EQ(encoder.FailureText(), "the codec reported error -1");
}

TEST(EncoderProcessorTest, SidesTheStreamHeaderCannotHoldAreRefused) {
    const struct {
        FrameGeometry geometry;
        // MPEG-4 stores width and height in 13 bits each, so 8191 is the largest value that fits
        // and 8190 the largest even one. Both directions are tested because each side has its own
        // field.
        bool opens;
    } cases[] = {{{8192, 2}, false}, {{2, 8192}, false}, {{8190, 2}, true}, {{2, 8190}, true}};
    for (const auto& c : cases) {
        CXvidEncoder encoder;
        encoder.SetParams(ParamsFor(c.geometry));
        EXPECT_EQ(encoder.Start(0), c.opens) << c.geometry.width << "x" << c.geometry.height;
    }
}

TEST(EncoderProcessorTest, ParamsCopiedBeforeStartKeepTheOpenInstance) {
    std::vector<uint8_t> picture(static_cast<size_t>(kQcif.frameSize()), 90);
    std::vector<uint8_t> output(1 << 20);
    MediaSample input{0, picture.data(), kQcif.frameSize()};
    MediaSample coded{0, output.data(), static_cast<int32_t>(output.size())};
    CXvidEncoder encoder;
    encoder.SetParams(ParamsFor(kQcif));
    // Copied while the encoder is closed, so its encoderHandle is null. Setting it again after
    // Start must not drop the open instance, or Process would report an error as it does for a
    // closed encoder.
    const XvidEncoderParams stale = encoder.GetParams();
    ASSERT_TRUE(encoder.Start(0));
    encoder.SetParams(stale);
    encoder.Process(&input, &coded, nullptr);
    EXPECT_GT(coded.length, 0);
}

}  // namespace
