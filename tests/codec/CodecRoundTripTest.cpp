/*
 * Encodes one synthetic sequence under many encoder settings and checks that each stream can be
 * decoded again at the expected quality. A table of cases supplies the setting, a check on the
 * stream's headers and the limits for the result. StreamFor encodes on first use and keeps the
 * stream, so the two parameterised tests work on the same bytes. One test decodes with the
 * project's decoder and compares with the source, the other compares that decoder's pictures with
 * those of ffmpeg.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "codec/CodecRoundTrip.h"
#include "codec/FfmpegOracle.h"
#include "codec/StreamInspection.h"
#include "codec/SyntheticSequence.h"
#include "codec/VolHeader.h"

namespace {

constexpr FrameGeometry kQcif{176, 144};
constexpr int32_t kPictures = 20;

// The fields after minimumPsnr have defaults and are filled by position in the table, so a new
// field belongs at the end or the existing rows change their meaning.
struct SwitchCase {
    const char* name;
    void (*apply)(XvidEncoderParams&);
    // Checks that the switch shows in the stream.
    void (*check)(const VideoObjectLayer&, const std::vector<int32_t>& vopTypes);
    // The lowest PSNR in dB that the decoded pictures must exceed against the source.
    double minimumPsnr;
    // In packed mode the library codes the final picture into no chunk when it is flushed,
    // so every decoder sees one picture less.
    int32_t missingAtEnd = 0;
    // Chroma is not coded: only luma is compared, and chroma must come out flat grey.
    bool greyscale = false;
    // The encoder is handed the source with its chroma planes in V, U order.
    bool yv12Input = false;
    // The library prints its debug text into the coded pictures after measuring them.
    bool marksPictures = false;
};

bool Contains(const std::vector<int32_t>& types, int32_t type) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// Stands in where a case has no header check, so that the test can call check without testing for
// null.
void NoCheck(const VideoObjectLayer&, const std::vector<int32_t>&) {}

const std::vector<SwitchCase>& SwitchCases() {
    static const std::vector<SwitchCase> cases = {
        {"defaults", [](XvidEncoderParams&) {},
         [](const VideoObjectLayer& vol, const std::vector<int32_t>& types) {
             // Type 3 is a B picture. The defaults must produce some, which gives the case with
             // maxBFrames at 0 its contrast.
             EXPECT_TRUE(Contains(types, 3));
             EXPECT_FALSE(vol.quarterSample);
             EXPECT_FALSE(vol.mpegQuant);
         },
         38.0},
        {"no_b_pictures", [](XvidEncoderParams& p) { p.maxBFrames = 0; },
         [](const VideoObjectLayer&, const std::vector<int32_t>& types) {
             EXPECT_FALSE(Contains(types, 3));
         },
         38.0},
        {"qpel", [](XvidEncoderParams& p) { p.qpel = 1; },
         [](const VideoObjectLayer& vol, const std::vector<int32_t>&) {
             EXPECT_TRUE(vol.quarterSample);
         },
         38.0},
        {"gmc", [](XvidEncoderParams& p) { p.gmc = 1; },
         [](const VideoObjectLayer& vol, const std::vector<int32_t>&) {
             EXPECT_EQ(vol.sprite, kSpriteGmc);
         },
         38.0},
        {"interlacing", [](XvidEncoderParams& p) { p.interlacing = 1; },
         [](const VideoObjectLayer& vol, const std::vector<int32_t>&) {
             EXPECT_TRUE(vol.interlaced);
         },
         38.0},
        {"packed", [](XvidEncoderParams& p) { p.packed = 1; }, NoCheck, 38.0, 1},
        {"closed_gop", [](XvidEncoderParams& p) { p.closedGop = 1; }, NoCheck, 38.0},
        {"mpeg_quant", [](XvidEncoderParams& p) { p.mpegQuant = 1; },
         [](const VideoObjectLayer& vol, const std::vector<int32_t>&) {
             EXPECT_TRUE(vol.mpegQuant);
             // Without matrices of its own, the stream relies on the standard ones and must not
             // carry any.
             EXPECT_FALSE(vol.customIntraMatrix);
         },
         38.0},
        {"custom_matrices",
         [](XvidEncoderParams& p) {
             // MPEG-4 streams carry custom matrices only together with MPEG quantisation, so both
             // switches are needed.
             p.mpegQuant = 1;
             p.customMatrices = 1;
             // Flat matrices differ clearly from the standard ones, and their effect on quality is
             // why this case has a lower limit of 36 dB.
             p.intraMatrix.fill(20);
             p.interMatrix.fill(24);
         },
         [](const VideoObjectLayer& vol, const std::vector<int32_t>&) {
             EXPECT_TRUE(vol.customIntraMatrix);
             EXPECT_TRUE(vol.customInterMatrix);
         },
         36.0},
        {"vhq1", [](XvidEncoderParams& p) { p.vhqMode = 1; }, NoCheck, 38.0},
        {"vhq2", [](XvidEncoderParams& p) { p.vhqMode = 2; }, NoCheck, 38.0},
        {"vhq3", [](XvidEncoderParams& p) { p.vhqMode = 3; }, NoCheck, 38.0},
        {"vhq4", [](XvidEncoderParams& p) { p.vhqMode = 4; }, NoCheck, 38.0},
        {"turbo", [](XvidEncoderParams& p) { p.turbo = 1; }, NoCheck, 38.0},
        {"single_pass_150k",
         [](XvidEncoderParams& p) {
             // A fixed bit rate limits the quality, hence the limit of only 26 dB. The combined
             // case at the end gets 400000 and must exceed 30 dB.
             p.singlePassMode = 1;
             p.bitRates[0] = 150000;
         },
         NoCheck, 26.0},
        {"greyscale", [](XvidEncoderParams& p) { p.greyscale = 1; }, NoCheck, 38.0, 0, true},
        {"yv12_input", [](XvidEncoderParams& p) { p.inputType = 2; }, NoCheck, 38.0, 0, false,
         true},
        {"lumimasking", [](XvidEncoderParams& p) { p.lumiMasking = 1; }, NoCheck, 36.0},
        {"quality0", [](XvidEncoderParams& p) { p.quality = 0; }, NoCheck, 36.0},
        {"vop_debug", [](XvidEncoderParams& p) { p.vopDebug = 1; }, NoCheck, 20.0, 0, false, false,
         true},
        {"everything",
         [](XvidEncoderParams& p) {
             p.qpel = 1;
             p.gmc = 1;
             p.interlacing = 1;
             // Packed mode is among the combined switches, so this case too expects one picture
             // less, 19 instead of 20.
             p.packed = 1;
             p.closedGop = 1;
             p.mpegQuant = 1;
             p.vhqMode = 4;
             p.turbo = 1;
             p.singlePassMode = 1;
             p.bitRates[0] = 400000;
         },
         NoCheck, 30.0, 1},
    };
    return cases;
}

const std::vector<uint8_t>& Source() {
    static const std::vector<uint8_t> source = MakeMovingSequence(kQcif, kPictures);
    return source;
}

// Each stream is encoded once and shared by the tests that look at it.
const EncodedStream& StreamFor(const SwitchCase& c) {
    // The key is the case's name, so names must be unique; a second case of the same name would
    // silently get the first one's stream. References into a std::map stay valid when others are
    // added, which lets callers keep them.
    static std::map<std::string, EncodedStream> streams;
    auto found = streams.find(c.name);
    if (found == streams.end()) {
        XvidEncoderParams params = ParamsFor(kQcif);
        // Set before the case applies its own switch. None of the cases turns it off, so the
        // encoder's PSNR figures are available to the test.
        params.extraStats = 1;
        c.apply(params);
        const std::vector<uint8_t> input =
            c.yv12Input ? SwapChromaPlanes(Source(), kQcif) : Source();
        // For V, U input only the encoder's copy is swapped. The decoded pictures are compared
        // with the unswapped source, so an encoder that ignored the input order would lose quality
        // in chroma.
        found = streams.emplace(c.name, EncodeSequence(params, input)).first;
    }
    return found->second;
}

class SwitchRoundTrip : public testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchRoundTrip, OurDecoderGivesBackEveryPicture) {
    const EncodedStream& stream = StreamFor(GetParam());
    ASSERT_TRUE(stream.started);
    EXPECT_EQ(stream.processCalls, kPictures);

    const std::optional<VideoObjectLayer> vol =
        FindVolHeader(stream.bytes.data(), static_cast<int32_t>(stream.bytes.size()));
    ASSERT_TRUE(vol.has_value());
    EXPECT_EQ(vol->width, kQcif.width);
    EXPECT_EQ(vol->height, kQcif.height);
    GetParam().check(*vol, VopCodingTypes(stream.bytes));

    const DecodedStream decoded = DecodeStream(stream.bytes);
    EXPECT_EQ(decoded.geometry.width, kQcif.width);
    EXPECT_EQ(decoded.geometry.height, kQcif.height);
    // Checked with ASSERT because SequencePsnr compares only the pictures both sides have and
    // would not notice a missing one. A picture missing at the end leaves the others aligned with
    // the source.
    ASSERT_EQ(decoded.count, kPictures - GetParam().missingAtEnd);
    const bool greyscale = GetParam().greyscale;
    const double psnr = SequencePsnr(Source(), decoded.pictures, kQcif, greyscale);
    EXPECT_GT(psnr, GetParam().minimumPsnr);
    // The encoder's own luma measurement agrees with what the decoder gives back.
    if (!GetParam().marksPictures) {
        // Always luma only, whatever the case, and within 1 dB. Debug text drawn after the
        // measurement would make the two figures differ for a reason that is no error.
        EXPECT_NEAR(stream.psnr.y, SequencePsnr(Source(), decoded.pictures, kQcif, true), 1.0);
    }
    if (greyscale) {
        const auto frame = static_cast<size_t>(kQcif.frameSize());
        for (size_t at = 0; at < decoded.pictures.size(); at += frame) {
            const auto chroma =
                decoded.pictures.begin() + static_cast<ptrdiff_t>(at) + kQcif.uOffset();
            // The range covers both chroma planes, 2 x 6336 = 12672 samples, and 128 is the
            // neutral value that shows no colour.
            EXPECT_TRUE(std::all_of(chroma, chroma + 2 * kQcif.chromaSize(),
                                    [](uint8_t sample) { return sample == 128; }));
        }
    }
}

TEST_P(SwitchRoundTrip, FfmpegDecodesTheSamePictures) {
    if (!FfmpegAvailable()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    const EncodedStream& stream = StreamFor(GetParam());
    ASSERT_TRUE(stream.started);
    const DecodedStream ours = DecodeStream(stream.bytes);
    const std::optional<std::vector<uint8_t>> theirs = DecodeWithFfmpeg(stream.bytes);
    ASSERT_TRUE(theirs.has_value());
    // Equal sizes come first, since the comparison below would pass over surplus pictures.
    ASSERT_EQ(theirs->size(), ours.pictures.size());
    const double agreement = SequencePsnr(ours.pictures, *theirs, kQcif);
    // The decoders may round differently, so exact equality is not demanded. 50 dB allows a mean
    // squared error of about 0.65, and identical output gives infinity, which passes too.
    EXPECT_GT(agreement, 50.0);
    RecordProperty("psnr_between_decoders", std::to_string(agreement));
}

INSTANTIATE_TEST_SUITE_P(EncoderSwitches, SwitchRoundTrip, testing::ValuesIn(SwitchCases()),
                         [](const testing::TestParamInfo<SwitchCase>& param) {
                             // The name becomes part of the test's name, where GoogleTest accepts
                             // only letters, digits and underscores.
                             return std::string(param.param.name);
                         });

}  // namespace
