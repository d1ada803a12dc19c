#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "codec/CXvidEncoder.h"
#include "codec/CodecRoundTrip.h"
#include "codec/StreamInspection.h"
#include "codec/SyntheticSequence.h"
#include "codec/VolHeader.h"

namespace {

constexpr FrameGeometry kQcif{176, 144};
constexpr FrameGeometry kCif{352, 288};

// Coding order of pictures forced in display order: a run of B-pictures follows the
// reference picture after it.
std::vector<int32_t> CodingOrder(const std::string& displayLetters) {
    std::vector<int32_t> order;
    std::vector<int32_t> heldB;
    for (const char letter : displayLetters) {
        const auto type = static_cast<int32_t>(std::string("IPBS").find(letter)) + 1;
        if (type == 3) {
            heldB.push_back(type);
            continue;
        }
        order.push_back(type);
        order.insert(order.end(), heldB.begin(), heldB.end());
        heldB.clear();
    }
    return order;
}

struct GopCase {
    const char* name;
    const char* pattern;
    int32_t length;
    // The forced types in display order, one letter per picture.
    const char* display;
};

TEST(EncoderStreamTest, ForcedGopPatternsShowInTheStream) {
    const std::vector<GopCase> cases = {
        {"cycle of four", "IBBP", 4, "IBBPIBBPIBBP"},
        {"cycle without B", "IIPP", 4, "IIPPIIPP"},
        {"length zero", "IBBPBBPBBPBB", 0, "IBBPBBPBBPBBBBP"},
        {"twenty letters, length zero", "IPPPPPPPPPPPPPPPPPPP", 0, "IPPPPPPPPPPPPPPPPPPPPPPPP"},
    };
    for (const GopCase& c : cases) {
        const auto pictures = static_cast<int32_t>(std::string(c.display).size());
        XvidEncoderParams params = ParamsFor(kQcif);
        params.gopMode = 1;
        params.gopPatterns[0] = ParseGopPattern(c.pattern, c.length);
        params.gopLengths[0] = c.length;
        const EncodedStream stream = EncodeSequence(params, MakeMovingSequence(kQcif, pictures));
        ASSERT_TRUE(stream.started) << c.name;
        EXPECT_EQ(VopCodingTypes(stream.bytes), CodingOrder(c.display)) << c.name;
    }
}

TEST(EncoderStreamTest, EmptyPatternLeavesTheStreamAsTheLibraryChoosesIt) {
    const std::vector<uint8_t> source = MakeMovingSequence(kQcif, 12);
    XvidEncoderParams free = ParamsFor(kQcif);
    XvidEncoderParams forced = free;
    forced.gopMode = 1;
    const EncodedStream expected = EncodeSequence(free, source);
    const EncodedStream actual = EncodeSequence(forced, source);
    ASSERT_FALSE(expected.bytes.empty());
    EXPECT_EQ(actual.bytes, expected.bytes);
}

TEST(EncoderStreamTest, DrainWritesThePicturesHeldBackForBPictures) {
    constexpr int32_t kPictures = 14;
    const std::vector<uint8_t> source = MakeMovingSequence(kQcif, kPictures);
    XvidEncoderParams params = ParamsFor(kQcif);
    params.extraStats = 1;
    const EncodedStream stream = EncodeSequence(params, source);
    ASSERT_TRUE(stream.started);
    EXPECT_GT(stream.drainedPictures, 0);
    EXPECT_EQ(static_cast<int32_t>(VopCodingTypes(stream.bytes).size()), kPictures);
    EXPECT_EQ(static_cast<int32_t>(stream.writtenTypes.size()), kPictures);
    // The type reported with each written picture is that picture's own, also where the
    // library reports a reference picture's statistics one reference later.
    EXPECT_EQ(stream.writtenTypes, VopCodingTypes(stream.bytes));

    // Every picture, drained ones included, is measured once.
    CXvidEncoder encoder;
    encoder.SetParams(params);
    ASSERT_TRUE(encoder.Start(0));
    std::vector<uint8_t> output(1 << 20);
    MediaSample coded{0, output.data(), static_cast<int32_t>(output.size())};
    MediaSample none;
    int32_t written = 0;
    for (int32_t picture = 0; picture < kPictures; ++picture) {
        std::vector<uint8_t> frame(source.begin() + picture * kQcif.frameSize(),
                                   source.begin() + (picture + 1) * kQcif.frameSize());
        MediaSample input{0, frame.data(), kQcif.frameSize()};
        encoder.Process(&input, &coded, &none);
        written += coded.length > 0 ? 1 : 0;
    }
    EXPECT_LT(written, kPictures);
    EXPECT_LT(encoder.GetParams().psnr.frames, kPictures);
    for (encoder.Drain(&coded); coded.length > 0; encoder.Drain(&coded)) {
        ++written;
    }
    EXPECT_EQ(written, kPictures);
    EXPECT_EQ(encoder.GetParams().psnr.frames, kPictures);
    encoder.Drain(&coded);
    EXPECT_EQ(coded.length, 0);
    EXPECT_EQ(encoder.GetParams().psnr.frames, kPictures);
}

TEST(EncoderStreamTest, FrameRateSetsTimeBaseAndKeyInterval) {
    struct RateCase {
        float frameRate;
        int32_t resolution;
        int32_t increment;
        int32_t keyInterval;
    };
    const std::vector<uint8_t> source = MakeMovingSequence(kQcif, 300);
    for (const RateCase& c : {RateCase{25.0F, 25, 1, 250}, RateCase{29.97F, 29999, 1001, 290}}) {
        XvidEncoderParams params = ParamsFor(kQcif);
        params.frameRate = c.frameRate;
        params.quality = 0;
        params.maxBFrames = 0;
        const EncodedStream stream = EncodeSequence(params, source);
        const std::optional<VideoObjectLayer> vol =
            FindVolHeader(stream.bytes.data(), static_cast<int32_t>(stream.bytes.size()));
        ASSERT_TRUE(vol.has_value());
        EXPECT_EQ(vol->timeIncrementResolution, c.resolution);
        EXPECT_TRUE(vol->fixedVopRate);
        EXPECT_EQ(vol->fixedTimeIncrement, c.increment);

        std::vector<int32_t> keyPictures;
        const std::vector<int32_t> types = VopCodingTypes(stream.bytes);
        for (size_t picture = 0; picture < types.size(); ++picture) {
            if (types[picture] == 1) {
                keyPictures.push_back(static_cast<int32_t>(picture));
            }
        }
        EXPECT_EQ(keyPictures, (std::vector<int32_t>{0, c.keyInterval})) << c.frameRate;
    }
}

TEST(EncoderStreamTest, SinglePassRateControlMeetsItsTarget) {
    constexpr int32_t kPictures = 100;
    const std::vector<uint8_t> source = MakeMovingSequence(kCif, kPictures, 14);
    for (const int32_t target : {300000, 900000}) {
        XvidEncoderParams params = ParamsFor(kCif);
        params.singlePassMode = 1;
        params.bitRates[0] = target;
        const EncodedStream stream = EncodeSequence(params, source);
        ASSERT_TRUE(stream.started);
        const double seconds = kPictures / 25.0;
        const double rate = static_cast<double>(stream.bytes.size()) * 8.0 / seconds;
        EXPECT_NEAR(rate / target, 1.0, 0.15) << target;
    }
}

TEST(EncoderStreamTest, TwoPassPluginsWriteAndUseTheirStatisticsFile) {
    constexpr int32_t kPictures = 50;
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("two-pass-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    const std::string statistics = (directory / "first pass.stats").string();
    const std::vector<uint8_t> source = MakeMovingSequence(kQcif, kPictures, 14);

    XvidEncoderParams first = ParamsFor(kQcif);
    first.firstPassStats = statistics;
    const EncodedStream firstStream = EncodeSequence(first, source);
    ASSERT_TRUE(firstStream.started);
    ASSERT_TRUE(std::filesystem::exists(statistics));
    EXPECT_GT(std::filesystem::file_size(statistics), 0U);

    XvidEncoderParams second = ParamsFor(kQcif);
    second.secondPassStats = statistics;
    // Half the first pass's rate, which the second pass can reach by coarser quantizers.
    const double seconds = kPictures / 25.0;
    const double firstRate = static_cast<double>(firstStream.bytes.size()) * 8.0 / seconds;
    second.bitRates[0] = static_cast<int32_t>(firstRate / 2);
    const EncodedStream stream = EncodeSequence(second, source);
    ASSERT_TRUE(stream.started);
    const double rate = static_cast<double>(stream.bytes.size()) * 8.0 / seconds;
    EXPECT_NEAR(rate / second.bitRates[0], 1.0, 0.15);
    std::filesystem::remove_all(directory);
}

}  // namespace
