/*
 * Encodes synthetic sequences and inspects the resulting MPEG-4 stream itself: picture types in
 * coding order, the stream header, the size in bytes, and whether decoders can read it.
 * EncodeSequence runs the encoder and its drain for the tests, apart from one that makes these
 * calls itself to watch pictures being held back. VopCodingTypes and FindVolHeader then read the
 * stream without decoding the pictures. CodingOrder translates an expected display order into the
 * order in which types appear in the stream, and ExpectDecodesWhole checks the decoded result,
 * with ffmpeg as a second opinion where it is installed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "codec/CXvidEncoder.h"
#include "codec/CodecRoundTrip.h"
#include "codec/FfmpegOracle.h"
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

// Checks that a stream holds `pictures` whole pictures of geometry for our decoder and, when
// it is installed, for ffmpeg too, and that both decode the first `agreeing` alike.
void ExpectDecodesWhole(const std::vector<uint8_t>& stream, FrameGeometry geometry,
                        int32_t pictures, int32_t agreeing, const std::string& what) {
    const auto frameBytes = static_cast<size_t>(geometry.frameSize());
    const DecodedStream ours = DecodeStream(stream);
    EXPECT_EQ(ours.count, pictures) << what;
    EXPECT_EQ(ours.pictures.size(), frameBytes * static_cast<size_t>(pictures)) << what;
    EXPECT_EQ(ours.geometry.width, geometry.width) << what;
    EXPECT_EQ(ours.geometry.height, geometry.height) << what;
    if (!FfmpegAvailable()) {
        return;
    }
    const std::optional<std::vector<uint8_t>> theirs = DecodeWithFfmpeg(stream);
    ASSERT_TRUE(theirs.has_value()) << what;
    // Fatal, because the ranges below are cut from both results by the same length. A fatal
    // failure leaves only this helper, so the calling test goes on with its next case.
    ASSERT_EQ(theirs->size(), ours.pictures.size()) << what;
    const auto compared = static_cast<ptrdiff_t>(frameBytes * static_cast<size_t>(agreeing));
    const std::vector<uint8_t> a(ours.pictures.begin(), ours.pictures.begin() + compared);
    const std::vector<uint8_t> b(theirs->begin(), theirs->begin() + compared);
    // An error of one in every sample gives 48.131 dB, so more than 50 dB leaves room only for
    // differences smaller than that on average.
    EXPECT_GT(SequencePsnr(a, b, geometry), 50.0) << what;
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
        // The length is given twice, once to the parser and once as the stored cycle length, and
        // both must agree.
        params.gopLengths[0] = c.length;
        const EncodedStream stream = EncodeSequence(params, MakeMovingSequence(kQcif, pictures));
        ASSERT_TRUE(stream.started) << c.name;
        EXPECT_EQ(VopCodingTypes(stream.bytes), CodingOrder(c.display)) << c.name;
    }
}

TEST(EncoderStreamTest, APatternThatNeedsAReferenceFirstStartsWithAnIPicture) {
    constexpr int32_t kPictures = 8;
    const struct {
        const char* pattern;
        int32_t length;
        // Whether entries after the first force B-pictures.
        bool laterB;
    } patterns[] = {{"B", 0, false},   {"BBB", 0, true}, {"B", 1, true},
                    {"BPP", 0, false}, {"PBP", 3, true}, {"S", 1, false}};
    const std::vector<uint8_t> source = MakeMovingSequence(kQcif, kPictures);
    // The same patterns run with B-pictures allowed and with none. In the second case a forced B
    // must be coded as some other type and must not fail.
    for (const int32_t maxBFrames : {10, 0}) {
        for (const auto& c : patterns) {
            const std::string what = std::string(c.pattern) + ":" + std::to_string(c.length) +
                                     " with up to " + std::to_string(maxBFrames) + " B";
            XvidEncoderParams params = ParamsFor(kQcif);
            params.maxBFrames = maxBFrames;
            params.gopMode = 1;
            params.gopPatterns[0] = ParseGopPattern(c.pattern, c.length);
            params.gopLengths[0] = c.length;
            const EncodedStream stream = EncodeSequence(params, source);
            ASSERT_TRUE(stream.started) << what;
            EXPECT_EQ(stream.failedCalls, 0) << what;
            const std::vector<int32_t> types = VopCodingTypes(stream.bytes);
            ASSERT_EQ(static_cast<int32_t>(types.size()), kPictures) << what;
            EXPECT_EQ(types[0], 1) << what;
            EXPECT_TRUE(
                FindVolHeader(stream.bytes.data(), static_cast<int32_t>(stream.bytes.size()))
                    .has_value())
                << what;
            // What each written picture reports is the type it was coded with.
            EXPECT_EQ(stream.writtenTypes, types) << what;
            // After the first picture the forced B-pictures stay, where the instance codes any.
            const bool anyB = std::find(types.begin(), types.end(), 3) != types.end();
            if (maxBFrames == 0) {
                EXPECT_FALSE(anyB) << what;
            } else if (c.laterB) {
                EXPECT_TRUE(anyB) << what;
            }
            ExpectDecodesWhole(stream.bytes, kQcif, kPictures, kPictures, what);
        }
    }
}

TEST(EncoderStreamTest, EveryEvenSizeCodesNoiseIntoItsLeastOutputBuffer) {
    constexpr int32_t kPictures = 6;
    const FrameGeometry sizes[] = {{2, 2},   {4, 4},   {8, 8},    {16, 2},  {2, 16},
                                   {16, 16}, {18, 18}, {176, 2},  {2, 288}, {1920, 2},
                                   {34, 34}, {64, 48}, {176, 144}};
    for (const FrameGeometry geometry : sizes) {
        // The empty pattern leaves the types to the library, while "IBBP" brings in B-pictures, so
        // the least buffer is tested with both kinds of stream.
        for (const char* pattern : {"", "IBBP"}) {
            const std::string what = std::to_string(geometry.width) + "x" +
                                     std::to_string(geometry.height) + " [" + pattern + "]";
            XvidEncoderParams params = ParamsFor(geometry);
            params.gopMode = 1;
            params.gopPatterns[0] = ParseGopPattern(pattern, 0);
            // Noise leaves little to compress, so it puts the most pressure on the size of the
            // buffer.
            const std::vector<uint8_t> source = MakeNoiseSequence(geometry, kPictures);
            // The buffer is no larger than the least the encoder may be given, so a picture
            // that does not fit is written past its end.
            const EncodedStream stream =
                EncodeSequence(params, source, EncoderOutputBytes(geometry));
            ASSERT_TRUE(stream.started) << what;
            EXPECT_EQ(stream.failedCalls, 0) << what;
            EXPECT_EQ(static_cast<int32_t>(VopCodingTypes(stream.bytes).size()), kPictures) << what;
            // Predicted pictures two samples wide are decoded differently by the two
            // decoders, which pad the reference picture differently; the first is intra.
            ExpectDecodesWhole(stream.bytes, geometry, kPictures, 1, what);
        }
    }
}

TEST(EncoderStreamTest, EmptyPatternLeavesTheStreamAsTheLibraryChoosesIt) {
    const std::vector<uint8_t> source = MakeMovingSequence(kQcif, 12);
    XvidEncoderParams free = ParamsFor(kQcif);
    XvidEncoderParams forced = free;
    forced.gopMode = 1;
    const EncodedStream expected = EncodeSequence(free, source);
    const EncodedStream actual = EncodeSequence(forced, source);
    // Guards the comparison below, as two empty streams would also be equal.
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
    // Drained pictures must exist at all, or the checks below would say nothing about them.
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
    // An empty sample in place of a reference; the PSNR still counts up, as it comes from the
    // encoder's own statistics.
    MediaSample none;
    int32_t written = 0;
    for (int32_t picture = 0; picture < kPictures; ++picture) {
        // This copy is gone after each turn of the loop, although some pictures are still held
        // back then. The encoder must not need the caller's buffer once Process has returned.
        std::vector<uint8_t> frame(source.begin() + picture * kQcif.frameSize(),
                                   source.begin() + (picture + 1) * kQcif.frameSize());
        MediaSample input{0, frame.data(), kQcif.frameSize()};
        encoder.Process(&input, &coded, &none);
        // A length of 0 means that the picture was taken in but nothing was written yet.
        written += coded.length > 0 ? 1 : 0;
    }
    EXPECT_LT(written, kPictures);
    EXPECT_LT(encoder.GetParams().psnr.frames, kPictures);
    // Each Drain call writes at most one picture, and a length of 0 says that none are left.
    for (encoder.Drain(&coded); coded.length > 0; encoder.Drain(&coded)) {
        ++written;
    }
    EXPECT_EQ(written, kPictures);
    EXPECT_EQ(encoder.GetParams().psnr.frames, kPictures);
    // Draining an empty encoder must stay without effect: no bytes, and no picture measured a
    // second time.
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
    // 300 pictures reach past the first key interval of both rates, 250 and 290, but not past the
    // second at 500 or 580. Exactly two key pictures are expected.
    const std::vector<uint8_t> source = MakeMovingSequence(kQcif, 300);
    for (const RateCase& c : {RateCase{25.0F, 25, 1, 250}, RateCase{29.97F, 29999, 1001, 290}}) {
        XvidEncoderParams params = ParamsFor(kQcif);
        params.frameRate = c.frameRate;
        params.quality = 0;
        // Without B-pictures the coding order is the display order, so an index in the list of
        // types is also the number of the picture.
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
        // 100 pictures at 25 per second last 4 seconds. A target of 300000 bits per second means
        // 150000 bytes, and the 15 percent allowed accepts 127500 to 172500.
        const double seconds = kPictures / 25.0;
        const double rate = static_cast<double>(stream.bytes.size()) * 8.0 / seconds;
        EXPECT_NEAR(rate / target, 1.0, 0.15) << target;
    }
}

TEST(EncoderStreamTest, TwoPassPluginsWriteAndUseTheirStatisticsFile) {
    constexpr int32_t kPictures = 50;
    // The process id in the name keeps test processes that run at the same time from writing to
    // the same statistics file.
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("two-pass-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    // The space in the file name is part of the test: the path has to reach the library whole,
    // both for writing and for reading.
    const std::string statistics = (directory / "first pass.stats").string();
    const std::vector<uint8_t> source = MakeMovingSequence(kQcif, kPictures, 14);

    XvidEncoderParams first = ParamsFor(kQcif);
    first.firstPassStats = statistics;
    const EncodedStream firstStream = EncodeSequence(first, source);
    ASSERT_TRUE(firstStream.started);
    // Fatal, because the second pass reads this file and cannot say anything useful without it.
    ASSERT_TRUE(std::filesystem::exists(statistics));
    EXPECT_GT(std::filesystem::file_size(statistics), 0U);

    XvidEncoderParams second = ParamsFor(kQcif);
    second.secondPassStats = statistics;
    // Half the first pass's rate, which the second pass can reach by coarser quantizers.
    const double seconds = kPictures / 25.0;
    const double firstRate = static_cast<double>(firstStream.bytes.size()) * 8.0 / seconds;
    // If the first pass wrote 40000 bytes in its 2 seconds, its rate is 160000 bits per second and
    // the target becomes 80000. Taking the target from the first result keeps it in reach whatever
    // size that pass happens to produce.
    second.bitRates[0] = static_cast<int32_t>(firstRate / 2);
    const EncodedStream stream = EncodeSequence(second, source);
    ASSERT_TRUE(stream.started);
    const double rate = static_cast<double>(stream.bytes.size()) * 8.0 / seconds;
    EXPECT_NEAR(rate / second.bitRates[0], 1.0, 0.15);
    std::filesystem::remove_all(directory);
}

}  // namespace
