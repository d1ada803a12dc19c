/*
 * Pins down what the two G.729 processors answer through their common sample interface: the
 * encoder works through Process, the decoder through Decode, and the opposite call on each returns
 * NotSupported. Both give one frame of zeros of a fixed size.
 */
#include <gtest/gtest.h>

#include <vector>

#include "codec/CG729Decoder.h"
#include "codec/CG729Encoder.h"

namespace {

TEST(CG729Encoder, EveryProcessGivesOneFrameOf320Bytes) {
    CG729Encoder encoder;
    EXPECT_FALSE(encoder.IsOpen());
    EXPECT_TRUE(encoder.Start(0));
    EXPECT_TRUE(encoder.IsOpen());
    std::vector<uint8_t> in(160, 3);
    // The 0xFF fill differs from the expected zeros, so a frame that was never written cannot
    // pass.
    std::vector<uint8_t> out(320, 0xFF);
    MediaSample input{0, in.data(), 160};
    MediaSample output{0, out.data(), 320};
    MediaSample aux{};
    EXPECT_EQ(encoder.Process(&input, &output, &aux), Ok);
    EXPECT_EQ(output.length, 320);
    EXPECT_EQ(out, std::vector<uint8_t>(320, 0));
    // The input is not read: an empty input gives a frame too.
    MediaSample empty{};
    EXPECT_EQ(encoder.Process(&empty, &output, &aux), Ok);
    EXPECT_EQ(encoder.Decode(&input, &output, 0, 0), NotSupported);
    EXPECT_EQ(encoder.LastFrameType(), nullptr);
    encoder.Close();
    EXPECT_FALSE(encoder.IsOpen());
    // Closing an encoder that is already closed has to be harmless.
    encoder.Close();
}

TEST(CG729Encoder, AnOutputTooSmallForAFrameIsRefusedUnwritten) {
    CG729Encoder encoder;
    std::vector<uint8_t> out(100, 0xFF);
    MediaSample output{0, out.data(), 100};
    // With null input and aux, only the 100-byte output, short of the 320 needed, can be judged.
    EXPECT_EQ(encoder.Process(nullptr, &output, nullptr), InvalidSample);
    EXPECT_EQ(out, std::vector<uint8_t>(100, 0xFF));
}

TEST(CG729Decoder, OnlyDecodeIsProvided) {
    CG729Decoder decoder;
    EXPECT_TRUE(decoder.Start(0));
    std::vector<uint8_t> in(320, 1);
    std::vector<uint8_t> out(160, 0xFF);
    MediaSample input{0, in.data(), 320};
    MediaSample output{0, out.data(), 160};
    MediaSample aux{};
    EXPECT_EQ(decoder.Process(&input, &output, &aux), NotSupported);
    EXPECT_EQ(out, std::vector<uint8_t>(160, 0xFF));
    EXPECT_EQ(decoder.Decode(&input, &output, 0, 1), Ok);
    EXPECT_EQ(output.length, 160);
    EXPECT_EQ(out, std::vector<uint8_t>(160, 0));
    int32_t answer = 5;
    EXPECT_TRUE(decoder.Query(0, &answer));
    // Query returns true yet leaves the caller's value alone.
    EXPECT_EQ(answer, 5);
    EXPECT_EQ(decoder.GetSettingsBlock().size(), 96U);
}

}  // namespace
