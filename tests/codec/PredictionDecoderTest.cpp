/*
 * Checks the decoder's prediction mode, in which a P-VOP comes out as a forecast of a later
 * picture, against a plain decode of the same stream. DecodeWith runs the decoder with prediction
 * settings and collects pictures, times and measurements, while DecodeStream gives the plain
 * pictures in display order. A predicting run outputs in decoding order, so CodedTypes reads the
 * coding types from the stream and DisplayPositions turns them into the index that pairs the two.
 * The tests first cover cases where the output must equal the decoded picture, then the quality of
 * real predictions, the stage times, and which reference picture each output is measured against.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "codec/CXvidDecoder.h"
#include "codec/CodecRoundTrip.h"
#include "codec/DecoderEntry.h"
#include "codec/DisplayOrderOracle.h"
#include "codec/GopPattern.h"
#include "codec/Psnr.h"
#include "codec/SyntheticSequence.h"
#include "codec/motion/CCodedMotionReader.h"
#include "media/ReferenceSequence.h"

namespace {

constexpr FrameGeometry kQcif{176, 144};
constexpr int32_t kOutputBytes = 1 << 20;

// The type is the decoder's LastPictureType; the tests here rely on 1 for an I-VOP and 2 for a
// P-VOP.
struct OutputPicture {
    std::vector<uint8_t> bytes;
    int32_t type = 0;
};

struct PredictedRun {
    std::vector<OutputPicture> pictures;
    // Output and stream bytes taken by the first Process call.
    int32_t firstCallType = 0;
    int32_t firstCallBytes = 0;
    // Pictures that only the end-of-stream flush gave.
    int32_t drained = 0;
    PredictionTimes times;
    // Measured against a reference: the accumulators, and per picture the reference
    // picture it was measured against (-1 for none).
    CodecStats psnr;
    FrameRepeatStats repeat;
    // Filled for pictures that Process brings out, not for drained ones. It lines up with pictures
    // index by index as long as nothing is drained before the end.
    std::vector<int64_t> measuredAgainst;
};

PredictedRun DecodeWith(const std::vector<uint8_t>& stream, int32_t predictionMode,
                        int32_t framesAhead, int32_t mvAlgorithm,
                        const ReferenceSequence* reference = nullptr) {
    PredictedRun run;
    CXvidDecoder decoder;
    XvidSettings settings = decoder.GetSettings();
    settings.predictionMode = predictionMode;
    settings.framesAhead = framesAhead;
    settings.mvAlgorithm = mvAlgorithm;
    settings.psnrEnabled = reference != nullptr ? 1 : 0;
    decoder.SetSettings(settings);
    // The samples are reused without resetting out.length, which after a picture holds that
    // picture's size. Telling the capacity keeps the room at 1 MiB for each call.
    decoder.SetOutputCapacity(kOutputBytes);
    decoder.MeasureAgainst(reference);
    decoder.PrepareRun();
    if (!decoder.Start(0)) {
        ADD_FAILURE() << "decoder did not start";
        return run;
    }
    std::vector<uint8_t> input(stream);
    // The padding gives the library's reader room behind the stream; in.length below leaves it
    // out.
    input.resize(stream.size() + kDecoderInputPadding);
    std::vector<uint8_t> output(kOutputBytes);
    MediaSample in{0, input.data(), static_cast<int32_t>(stream.size())};
    MediaSample out{0, output.data(), kOutputBytes};
    MediaSample none;
    bool first = true;
    while (in.length > 0) {
        const int32_t before = in.length;
        decoder.Process(&in, &out, &none);
        if (first) {
            run.firstCallType = decoder.LastPictureType();
            run.firstCallBytes = before - in.length;
            first = false;
        }
        // A call may consume input without giving a picture. Its output buffer then holds nothing
        // new and must not be collected.
        if (decoder.LastPictureType() > 0) {
            run.pictures.push_back(
                {{output.begin(), output.begin() + out.length}, decoder.LastPictureType()});
            run.measuredAgainst.push_back(decoder.LastMeasuredPosition());
        }
    }
    // Drain is repeated until it answers a length of 0, so that each picture held back is
    // collected. The body runs only for calls that gave one.
    for (decoder.Drain(&out); out.length > 0; decoder.Drain(&out)) {
        run.pictures.push_back(
            {{output.begin(), output.begin() + out.length}, decoder.LastPictureType()});
        ++run.drained;
    }
    // Read after draining, so that times and sums cover the whole run.
    run.times = decoder.GetTimes();
    run.psnr = decoder.GetSettings().psnr;
    run.repeat = decoder.GetFrameRepeat();
    return run;
}

// Coding types of the stream's VOPs in decoding order, as the stream says, and where
// each VOP starts.
std::vector<VopType> CodedTypes(const std::vector<uint8_t>& stream,
                                std::vector<size_t>* offsets = nullptr) {
    std::vector<VopType> types;
    CCodedMotionReader reader;
    size_t at = 0;
    while (at < stream.size()) {
        // Each Read starts where the one before stopped. The same reader is kept throughout, so a
        // header read earlier can serve the VOPs after it.
        const CodedMotionResult read = reader.Read(stream.data() + at, stream.size() - at);
        if (read.hasVop) {
            types.push_back(read.vopType);
            if (offsets != nullptr) {
                // The offset found is relative to this Read, so the start of the read is added: a
                // VOP 18 bytes into a read that began at 500 lies at 518.
                offsets->push_back(at + read.vopOffset);
            }
        }
        // Without progress the loop would read the same bytes again for ever.
        if (read.consumed == 0) {
            break;
        }
        at += read.consumed;
    }
    return types;
}

// The display position of each picture in decoding order, from the coding types alone.
std::vector<size_t> DisplayPositions(const std::vector<VopType>& coded) {
    std::vector<char> letters;
    for (const VopType type : coded) {
        letters.push_back(VopTypeLetter(type));
    }
    // The leading colons pick the function of DisplayOrderOracle.h. Without them the name would
    // mean this function, which hides the other and takes no letters. For I P B B it answers 0, 3,
    // 1, 2.
    return ::DisplayPositions(letters);
}

std::vector<uint8_t> PictureOf(const std::vector<uint8_t>& sequence, size_t index,
                               FrameGeometry geometry) {
    // Picture 2 of a QCIF sequence covers bytes 76032 up to 114048. The index must lie within the
    // sequence, as the range is not checked here.
    const auto bytes = static_cast<size_t>(geometry.frameSize());
    return {sequence.begin() + static_cast<ptrdiff_t>(index * bytes),
            sequence.begin() + static_cast<ptrdiff_t>((index + 1) * bytes)};
}

double PicturePsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // Compares luma only, with the plane passed as a single row of 25344 samples, which works
    // because the rows lie without gaps.
    const uint64_t sse = PlaneSse(a.data(), b.data(), kQcif.lumaSize(), kQcif.lumaSize(), 1);
    if (sse == 0) {
        return 99.0;
    }
    return 10.0 * std::log10(255.0 * 255.0 * kQcif.lumaSize() / static_cast<double>(sse));
}

// Encodes one sequence for the whole suite instead of once per test. The tests share both vectors
// and must leave them unchanged.
class PredictionDecoderTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        sequence_ = new std::vector<uint8_t>(MakeMovingSequence(kQcif, 16));
        const EncodedStream encoded = EncodeSequence(ParamsFor(kQcif), *sequence_);
        ASSERT_TRUE(encoded.started);
        withBFrames_ = new std::vector<uint8_t>(encoded.bytes);
    }
    static void TearDownTestSuite() {
        delete sequence_;
        delete withBFrames_;
    }

    // Static pointers, because SetUpTestSuite runs before a fixture object exists. They start as
    // null, which delete accepts if setup ends early.
    static std::vector<uint8_t>* sequence_;
    static std::vector<uint8_t>* withBFrames_;
};

std::vector<uint8_t>* PredictionDecoderTest::sequence_ = nullptr;
std::vector<uint8_t>* PredictionDecoderTest::withBFrames_ = nullptr;

TEST_F(PredictionDecoderTest, PredictionThatPreparesNoMotionGivesThePlainPicturesInDecodingOrder) {
    // The same pictures in a packed stream, where B-VOPs share a chunk with another VOP and N-VOPs
    // follow as fillers. Both layouts must lead to the same result.
    XvidEncoderParams packedParams = ParamsFor(kQcif);
    packedParams.packed = 1;
    const EncodedStream packed = EncodeSequence(packedParams, *sequence_);
    for (const std::vector<uint8_t>* stream :
         {static_cast<const std::vector<uint8_t>*>(withBFrames_), &packed.bytes}) {
        SCOPED_TRACE(stream == withBFrames_ ? "B-VOPs" : "packed B-VOPs");
        std::vector<size_t> offsets;
        std::vector<VopType> coded = CodedTypes(*stream, &offsets);
        ASSERT_TRUE(std::count(coded.begin(), coded.end(), VopType::B) > 0)
            << "the stream needs B-VOPs";
        // The start of the second VOP is needed below. The offsets still include N-VOPs, whereas
        // these are taken out of coded.
        ASSERT_GE(offsets.size(), 2U);
        // The N-VOPs a packed stream carries after its packed B-VOPs give no picture.
        coded.erase(std::remove(coded.begin(), coded.end(), VopType::N), coded.end());
        const DecodedStream plain = DecodeStream(*stream);
        ASSERT_EQ(static_cast<size_t>(plain.count), coded.size());

        // Motion algorithm 5 leaves the engine without motion, so two pictures ahead must still
        // give back the decoded samples.
        const PredictedRun predicted = DecodeWith(*stream, 1, 2, 5);
        ASSERT_EQ(predicted.pictures.size(), coded.size()) << "a picture was lost";
        EXPECT_EQ(predicted.drained, 0) << "nothing is held back for the end of the stream";
        EXPECT_EQ(predicted.firstCallType, 1);
        // Consuming past the start of the second VOP would mean that the decoder had held the
        // I-VOP back until it saw the next one.
        EXPECT_LE(static_cast<size_t>(predicted.firstCallBytes), offsets[1])
            << "the first I-VOP comes out of the call that decodes it";
        const std::vector<size_t> display = DisplayPositions(coded);
        for (size_t k = 0; k < coded.size(); ++k) {
            // Output k stands in decoding order and the plain pictures in display order. In I P B
            // B, output 1 is the P-VOP and is compared with plain picture 3.
            EXPECT_EQ(predicted.pictures[k].bytes, PictureOf(plain.pictures, display[k], kQcif))
                << "picture " << k << " in decoding order";
        }
        // Each P-VOP counts as predicted, even though its samples came out unchanged.
        EXPECT_EQ(predicted.times.predictedPictures,
                  static_cast<double>(std::count(coded.begin(), coded.end(), VopType::P)));
    }
}

TEST_F(PredictionDecoderTest, NoPicturesAheadDecodesExactlyLikeThePlainDecoder) {
    const DecodedStream plain = DecodeStream(*withBFrames_);
    // Prediction mode is on but with a distance of 0, which must behave as if it were off: display
    // order, one reference held back to the end, and no time spent in the engine.
    const PredictedRun run = DecodeWith(*withBFrames_, 1, 0, 0);
    ASSERT_EQ(run.pictures.size(), static_cast<size_t>(plain.count));
    for (size_t k = 0; k < run.pictures.size(); ++k) {
        // No mapping through DisplayPositions here, since both runs give display order.
        EXPECT_EQ(run.pictures[k].bytes, PictureOf(plain.pictures, k, kQcif)) << k;
    }
    EXPECT_EQ(run.drained, 1) << "the plain decoder holds its last reference back";
    EXPECT_EQ(run.times.predictedPictures, 0.0);
    EXPECT_EQ(run.times.predTotalMs, 0.0);
    EXPECT_EQ(run.times.temporalMs + run.times.mvPredictionMs + run.times.holeFillMs +
                  run.times.overlapMs,
              0.0);
}

TEST_F(PredictionDecoderTest, AStreamOfIntraPicturesNeverRunsTheEngine) {
    XvidEncoderParams params = ParamsFor(kQcif);
    // A key picture at each position leaves no P-VOP to predict, even with three pictures ahead
    // asked for.
    params.maxKeyInterval = 1;
    const EncodedStream intra = EncodeSequence(params, *sequence_);
    const std::vector<VopType> coded = CodedTypes(intra.bytes);
    ASSERT_TRUE(std::all_of(coded.begin(), coded.end(), [](VopType t) { return t == VopType::I; }));
    const DecodedStream plain = DecodeStream(intra.bytes);
    const PredictedRun run = DecodeWith(intra.bytes, 1, 3, 0);
    EXPECT_EQ(run.times.predictedPictures, 0.0);
    ASSERT_EQ(run.pictures.size(), static_cast<size_t>(plain.count));
    for (size_t k = 0; k < run.pictures.size(); ++k) {
        // With I-VOPs alone, decoding order and display order are the same, so the index fits both
        // runs.
        EXPECT_EQ(run.pictures[k].bytes, PictureOf(plain.pictures, k, kQcif)) << k;
    }
}

// Structured noise (smoothed random values) that pans by a fixed vector per picture.
std::vector<uint8_t> PannedTexture(int32_t pictures, int32_t dx, int32_t dy) {
    const int32_t margin = 64;
    // The texture is the picture plus a margin on each side plus the whole pan, so that the window
    // never leaves it. For 16 pictures at dx = 2 that is 176 + 128 + 32 = 336 columns.
    const int32_t w = kQcif.width + 2 * margin + pictures * std::abs(dx);
    const int32_t h = kQcif.height + 2 * margin + pictures * std::abs(dy);
    // A fixed seed gives the same texture in each run, and with it the same stream and dB values.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> value(0, 255);
    std::vector<int> raw(static_cast<size_t>(w * h));
    for (int& sample : raw) {
        sample = value(random);
    }
    std::vector<uint8_t> texture(raw.size());
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            int sum = 0;
            int count = 0;
            // A mean over 5 x 5 samples, cut off at the borders: 25 values inside but 9 in a
            // corner, which is why the count is kept. Smoothing leaves structure that motion
            // search can follow, unlike raw noise.
            for (int32_t j = std::max(0, y - 2); j <= std::min(h - 1, y + 2); ++j) {
                for (int32_t i = std::max(0, x - 2); i <= std::min(w - 1, x + 2); ++i) {
                    sum += raw[static_cast<size_t>(j * w + i)];
                    ++count;
                }
            }
            texture[static_cast<size_t>(y * w + x)] = static_cast<uint8_t>(sum / count);
        }
    }
    std::vector<uint8_t> sequence;
    for (int32_t t = 0; t < pictures; ++t) {
        // The window moves by dx per picture. For a negative dx it starts at the far end and walks
        // back, so the offset stays at or above the margin. With dx = 2 it goes from 64 to 94 over
        // 16 pictures, and 94 + 176 = 270 still fits into 336.
        const int32_t ox = margin + (dx < 0 ? (pictures - t) * -dx : t * dx);
        const int32_t oy = margin + (dy < 0 ? (pictures - t) * -dy : t * dy);
        for (int32_t y = 0; y < kQcif.height; ++y) {
            const auto row = texture.begin() + (oy + y) * w + ox;
            sequence.insert(sequence.end(), row, row + kQcif.width);
        }
        // Half the luma size covers both chroma planes. They are flat grey, so only luma carries
        // the motion.
        sequence.insert(sequence.end(), static_cast<size_t>(kQcif.lumaSize() / 2), 128);
    }
    return sequence;
}

// Pictures of unrelated noise, coded as P-VOPs, leave the encoder nothing to predict
// from: every macroblock is intra.
TEST(PredictionDecoderIntra, AnIntraCodedPVopIsOutputAsDecodedForEveryDistance) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> value(0, 255);
    std::vector<uint8_t> noise(static_cast<size_t>(kQcif.frameSize()) * 3);
    for (uint8_t& sample : noise) {
        sample = static_cast<uint8_t>(value(random));
    }
    XvidEncoderParams params = ParamsFor(kQcif);
    params.maxBFrames = 0;
    params.gopMode = 1;
    // The forced pattern keeps the encoder from coding the unrelated pictures as I-VOPs. Three
    // pictures come out as I P P, which the check below confirms.
    params.gopPatterns[0] = ParseGopPattern("IP", 0);
    params.gopLengths[0] = 0;
    const EncodedStream encoded = EncodeSequence(params, noise);
    const std::vector<VopType> coded = CodedTypes(encoded.bytes);
    ASSERT_EQ(coded, (std::vector<VopType>{VopType::I, VopType::P, VopType::P}));

    CCodedMotionReader reader;
    size_t at = 0;
    int intraPVops = 0;
    while (at < encoded.bytes.size()) {
        const CodedMotionResult read =
            reader.Read(encoded.bytes.data() + at, encoded.bytes.size() - at);
        if (read.hasVop && read.vopType == VopType::P) {
            // Empty motion means that the reader could not parse the VOP. The loop below would
            // then pass without checking a single macroblock.
            ASSERT_FALSE(read.motion.empty()) << read.skipReason;
            for (const MacroblockMotion& m : read.motion) {
                ASSERT_TRUE(IsIntraMode(m.mode)) << "mode " << m.mode;
            }
            ++intraPVops;
        }
        at += read.consumed;
    }
    // Makes sure that the loop really saw both P-VOPs, so that what follows does not rest on an
    // unproven premise.
    ASSERT_EQ(intraPVops, 2);

    const DecodedStream plain = DecodeStream(encoded.bytes);
    // The distance scales motion vectors, and an intra macroblock has none, so each distance must
    // give the same samples.
    for (const int32_t ahead : {1, 2, 3, 6}) {
        const PredictedRun run = DecodeWith(encoded.bytes, 1, ahead, 0);
        ASSERT_EQ(run.pictures.size(), 3U);
        // The engine did run on both P-VOPs; the equality below is its result and not a sign that
        // it was skipped.
        EXPECT_EQ(run.times.predictedPictures, 2.0);
        for (size_t k = 1; k < 3; ++k) {
            EXPECT_EQ(run.pictures[k].bytes, PictureOf(plain.pictures, k, kQcif))
                << ahead << " ahead, picture " << k;
        }
    }
}

// A P-VOP cut short: the library still decodes what it can, while its motion cannot be
// read. The prediction then treats every macroblock as intra, which gives the decoded
// picture back instead of a prediction from made-up motion.
TEST(PredictionDecoderDamage, APVopWhoseMotionCannotBeReadComesOutAsDecoded) {
    XvidEncoderParams params = ParamsFor(kQcif);
    params.maxBFrames = 0;
    const EncodedStream encoded = EncodeSequence(params, MakeMovingSequence(kQcif, 6));
    std::vector<size_t> offsets;
    const std::vector<VopType> coded = CodedTypes(encoded.bytes, &offsets);
    // Four VOPs are needed because the third one ends where the fourth starts.
    ASSERT_GE(coded.size(), 4U);
    ASSERT_EQ(coded[2], VopType::P);
    // Keep the first quarter of the third VOP's bytes.
    const size_t start = offsets[2];
    const size_t end = offsets[3];
    // If the third VOP spans bytes 1000 to 1400, the copy stops at 1100 and goes on with the bytes
    // from 1400. The next start code then follows the cut directly.
    std::vector<uint8_t> damaged(
        encoded.bytes.begin(),
        encoded.bytes.begin() + static_cast<ptrdiff_t>(start + (end - start) / 4));
    damaged.insert(damaged.end(), encoded.bytes.begin() + static_cast<ptrdiff_t>(end),
                   encoded.bytes.end());

    // Read with the stream's own layer header, as the decoder does.
    CCodedMotionReader reader;
    std::vector<bool> motionRead;
    std::string reason;
    for (size_t at = 0; at < damaged.size();) {
        const CodedMotionResult read = reader.Read(damaged.data() + at, damaged.size() - at);
        if (read.hasVop) {
            // One entry per VOP, so the index matches coding order, and the third entry belongs to
            // the shortened VOP.
            motionRead.push_back(!read.motion.empty());
            if (motionRead.size() == 3) {
                reason = read.skipReason;
            }
        }
        if (read.consumed == 0) {
            break;
        }
        at += read.consumed;
    }
    ASSERT_GE(motionRead.size(), 4U);
    // Only the shortened VOP may lose its motion. Its neighbours must stay readable, or the
    // comparison further down would prove nothing about them.
    EXPECT_TRUE(motionRead[1]);
    EXPECT_FALSE(motionRead[2]);
    EXPECT_FALSE(reason.empty());
    EXPECT_TRUE(motionRead[3]);

    const DecodedStream plain = DecodeStream(damaged);
    const PredictedRun run = DecodeWith(damaged, 1, 2, 0);

    ASSERT_EQ(run.pictures.size(), static_cast<size_t>(plain.count));
    ASSERT_GT(run.pictures.size(), 2U);
    EXPECT_EQ(run.pictures[2].type, 2);
    // Without B-VOPs output k and plain picture k show the same VOP, so this compares with what
    // the library made of the shortened data.
    EXPECT_EQ(run.pictures[2].bytes, PictureOf(plain.pictures, 2, kQcif));
    // It still counts as a predicted picture, and the intact P-VOPs around it are
    // predicted from their motion.
    const auto pPictures = std::count_if(run.pictures.begin(), run.pictures.end(),
                                         [](const OutputPicture& p) { return p.type == 2; });
    EXPECT_EQ(run.times.predictedPictures, static_cast<double>(pPictures));
    // Shows that prediction is active in this run. Otherwise the equality for the damaged picture
    // would hold trivially.
    EXPECT_NE(run.pictures[1].bytes, PictureOf(plain.pictures, 1, kQcif));
}

TEST(PredictionDecoderQuality, PredictionsBeatRepeatingTheDecodedPicture) {
    const int32_t pictures = 16;
    const std::vector<uint8_t> source = PannedTexture(pictures, 2, 1);
    XvidEncoderParams params = ParamsFor(kQcif);
    // Without B-VOPs the decoding index is also the source index, so the picture `ahead` places
    // later in the source is the truth for a prediction.
    params.maxBFrames = 0;
    const EncodedStream encoded = EncodeSequence(params, source);
    const std::vector<VopType> coded = CodedTypes(encoded.bytes);
    const DecodedStream plain = DecodeStream(encoded.bytes);
    for (const int32_t algorithm : {0, 1}) {
        for (const int32_t ahead : {1, 2, 3}) {
            const PredictedRun run = DecodeWith(encoded.bytes, 1, ahead, algorithm);
            ASSERT_EQ(run.pictures.size(), coded.size());
            double predictedSum = 0.0;
            double repeatedSum = 0.0;
            int counted = 0;
            for (size_t k = 0; k < coded.size(); ++k) {
                const size_t future = k + static_cast<size_t>(ahead);
                // I-VOPs are shown as decoded and are left out, as are pictures whose future lies
                // past the end. With 16 pictures and 3 ahead, k = 12 is the last that counts.
                if (coded[k] != VopType::P || future >= static_cast<size_t>(pictures)) {
                    continue;
                }
                const std::vector<uint8_t> truth = PictureOf(source, future, kQcif);
                predictedSum += PicturePsnr(run.pictures[k].bytes, truth);
                // The baseline shows the decoded picture in place of the future one, which is what
                // a viewer would get without prediction.
                repeatedSum += PicturePsnr(PictureOf(plain.pictures, k, kQcif), truth);
                ++counted;
            }
            ASSERT_GT(counted, 0);
            const double predicted = predictedSum / counted;
            const double repeated = repeatedSum / counted;
            std::printf("mvAlgorithm %d, %d ahead: predicted %.2f dB, repeated %.2f dB\n",
                        algorithm, ahead, predicted, repeated);
            // The margin of 1 dB asks for a clear gain, as a prediction that merely returned the
            // decoded picture would score the same as the baseline.
            EXPECT_GT(predicted, repeated + 1.0)
                << "mvAlgorithm " << algorithm << ", " << ahead << " ahead";
        }
    }
}

TEST_F(PredictionDecoderTest, StageTimesDescribeTheLastStepAndTheTotalAllSteps) {
    // Three pictures ahead means several steps per P-VOP, which is what sets the two kinds of time
    // apart.
    const PredictedRun three = DecodeWith(*withBFrames_, 1, 3, 0);
    const PredictionTimes& t = three.times;
    ASSERT_GT(t.predictedPictures, 0.0);
    EXPECT_GT(t.predTotalMs, 0.0);
    // The four stage times cover the last step alone while the total covers all steps, so the
    // total must exceed their sum.
    EXPECT_GT(t.predTotalMs, t.temporalMs + t.mvPredictionMs + t.holeFillMs + t.overlapMs);
    EXPECT_EQ(t.preprocessingMs, 0.0);
    EXPECT_GT(t.stdDecoderMs, 0.0);

    const PredictedRun copying = DecodeWith(*withBFrames_, 1, 1, 1);
    ASSERT_GT(copying.times.predictedPictures, 0.0);
    // Divided by the number of predicted pictures, so the limit of 0.01 ms holds per picture
    // whatever the length of the stream.
    EXPECT_LT(copying.times.overlapMs / copying.times.predictedPictures, 0.01)
        << "the skipped overlap stage takes about no time";
}

// What an independent reading of the stream says a prediction run must measure: display
// positions from the coding order alone (not from the time stamps the decoder reads), each
// predicted P-VOP against the picture framesAhead times its distance to its reference ahead.
struct ExpectedMeasurement {
    CodecStats psnr;
    FrameRepeatStats repeat;
    // One entry per picture in decoding order, -1 where the reference has no picture to measure
    // against, as the decoder reports it.
    std::vector<int64_t> measuredAgainst;
};

// Works out the target picture of each output from the coding order, then computes the sums again
// from the output samples. It expects coded without N-VOPs, so that coded and run.pictures share
// the index k.
ExpectedMeasurement ExpectedFor(const std::vector<VopType>& coded, const PredictedRun& run,
                                const DecodedStream& plain, const std::vector<uint8_t>& source,
                                int32_t framesAhead) {
    const int64_t pictures = static_cast<int64_t>(source.size()) / kQcif.frameSize();
    const std::vector<size_t> display = DisplayPositions(coded);
    ExpectedMeasurement expected;
    std::optional<int64_t> previousReference;
    for (size_t k = 0; k < coded.size(); ++k) {
        const auto shown = static_cast<int64_t>(display[k]);
        int64_t target = shown;
        // A P-VOP with no reference before it has no distance to scale, so it stands for itself.
        const bool predicted = coded[k] == VopType::P && previousReference.has_value();
        if (predicted) {
            // In I B B P the P-VOP is shown at 3 and its reference at 0. One picture ahead gives 3
            // + 1 * 3 = 6, three ahead give 3 + 3 * 3 = 12.
            target = shown + framesAhead * (shown - *previousReference);
        }
        // Updated after the target is worked out, as the distance runs to the reference before
        // this one. B-VOPs are no references and leave it alone.
        if (coded[k] != VopType::B) {
            previousReference = shown;
        }
        if (target >= pictures) {
            expected.measuredAgainst.push_back(-1);
            // Past the end of the reference the picture enters no average, but a predicted one is
            // still counted as beyond it.
            expected.repeat.beyondReference += predicted ? 1 : 0;
            continue;
        }
        expected.measuredAgainst.push_back(target);
        const std::vector<uint8_t> reference =
            PictureOf(source, static_cast<size_t>(target), kQcif);
        const uint8_t* out = run.pictures[k].bytes.data();
        const uint64_t sse[3] = {
            PlaneSse(reference.data(), out, kQcif.width, kQcif.width, kQcif.height),
            PlaneSse(reference.data() + kQcif.uOffset(), out + kQcif.uOffset(), kQcif.width / 2,
                     kQcif.width / 2, kQcif.height / 2),
            PlaneSse(reference.data() + kQcif.vOffset(), out + kQcif.vOffset(), kQcif.width / 2,
                     kQcif.width / 2, kQcif.height / 2)};
        // An exact match in a plane has no finite PSNR, so the picture stays out of the sums. Its
        // target was recorded above all the same.
        if (sse[0] == 0 || sse[1] == 0 || sse[2] == 0) {
            continue;
        }
        expected.psnr.sumY += PsnrFromSse(sse[0], kQcif.width, kQcif.height);
        expected.psnr.sumU += PsnrFromSse(sse[1], kQcif.width / 2, kQcif.height / 2);
        expected.psnr.sumV += PsnrFromSse(sse[2], kQcif.width / 2, kQcif.height / 2);
        expected.psnr.frames += 1;
        if (predicted) {
            // What a viewer would see if the decoded picture were shown again. The plain run is in
            // display order, hence display[k] and not k.
            const std::vector<uint8_t> repeated = PictureOf(plain.pictures, display[k], kQcif);
            const uint64_t repeatSse =
                PlaneSse(reference.data(), repeated.data(), kQcif.width, kQcif.width, kQcif.height);
            expected.repeat.sumPredictedY += PsnrFromSse(sse[0], kQcif.width, kQcif.height);
            expected.repeat.sumRepeatY += PsnrFromSse(repeatSse, kQcif.width, kQcif.height);
            // Counted together with both luma sums, so that the gain compares prediction and
            // repetition over the same pictures.
            expected.repeat.pictures += 1;
        }
    }
    return expected;
}

TEST(PredictionAlignment, EveryPictureIsMeasuredAgainstThePictureItStandsForInDisplayOrder) {
    // Past a second of 25 pictures, so that the time stamps carry whole seconds too.
    constexpr int32_t kPictures = 32;
    const std::vector<uint8_t> source = MakeSceneSequence(kQcif, kPictures);
    // Stays alive through all cases, because each run gets a plain pointer into it.
    const std::unique_ptr<MappedReference> reference =
        MapReference(source, "prediction-alignment-reference");
    ASSERT_NE(reference, nullptr);
    const struct {
        const char* name;
        // A plain function pointer is enough, since none of the lambdas captures anything.
        void (*configure)(XvidEncoderParams&);
    } cases[] = {
        {"I P P P", [](XvidEncoderParams& p) { p.maxBFrames = 0; }},
        {"I B P", [](XvidEncoderParams& p) { p.maxBFrames = 1; }},
        {"I B B P", [](XvidEncoderParams& p) { p.maxBFrames = 2; }},
        {"packed I B B P",
         [](XvidEncoderParams& p) {
             p.maxBFrames = 2;
             p.packed = 1;
         }},
        {"forced I B B P B P P B B B P",
         [](XvidEncoderParams& p) {
             p.gopMode = 1;
             // A mixed pattern makes the distance between references change within one stream,
             // here 3, 2, 1 and 4. A fixed distance would give wrong targets.
             p.gopPatterns[0] = ParseGopPattern("IBBPBPPBBBP", 0);
         }},
    };
    for (const auto& c : cases) {
        XvidEncoderParams params = ParamsFor(kQcif);
        c.configure(params);
        const EncodedStream encoded = EncodeSequence(params, source);
        ASSERT_TRUE(encoded.started) << c.name;
        std::vector<VopType> coded = CodedTypes(encoded.bytes);
        // The N-VOPs a packed stream carries after its packed B-VOPs give no picture.
        coded.erase(std::remove(coded.begin(), coded.end(), VopType::N), coded.end());
        const bool withB = std::count(coded.begin(), coded.end(), VopType::B) > 0;
        // Confirms that the encoder really used B-VOPs where the case is named after them.
        // Comparing with a std::string compares the text and not the addresses.
        EXPECT_EQ(withB, c.name != std::string("I P P P")) << c.name;
        const DecodedStream plain = DecodeStream(encoded.bytes);
        // Two distances, because at 1 a missing multiplication by framesAhead would go unnoticed.
        for (const int32_t ahead : {1, 3}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(ahead) + " ahead");
            const PredictedRun run = DecodeWith(encoded.bytes, 1, ahead, 0, reference->get());
            ASSERT_EQ(run.pictures.size(), coded.size());
            const ExpectedMeasurement expected = ExpectedFor(coded, run, plain, source, ahead);
            EXPECT_EQ(run.measuredAgainst, expected.measuredAgainst);
            // Checked before averaging: equal averages mean little if the two sides counted
            // different pictures, and the next line rules out an empty average.
            ASSERT_EQ(run.psnr.frames, expected.psnr.frames);
            ASSERT_GT(run.psnr.frames, 0);
            const PlanePsnr measured = AveragePsnr(run.psnr);
            const PlanePsnr wanted = AveragePsnr(expected.psnr);
            EXPECT_NEAR(measured.y, wanted.y, 1e-3);
            EXPECT_NEAR(measured.u, wanted.u, 1e-3);
            EXPECT_NEAR(measured.v, wanted.v, 1e-3);
            ASSERT_EQ(run.repeat.pictures, expected.repeat.pictures);
            // Compared apart from the averages, because pictures past the end leave no trace in
            // those.
            EXPECT_EQ(run.repeat.beyondReference, expected.repeat.beyondReference);
            EXPECT_NEAR(run.repeat.GainDb(), expected.repeat.GainDb(), 1e-6);
            EXPECT_NEAR(run.repeat.sumRepeatY, expected.repeat.sumRepeatY, 1e-6);
            if (!withB) {
                // Decoding order is display order: each P-VOP is measured framesAhead pictures
                // after its place, as before B-VOPs were placed by their time stamps.
                for (size_t k = 1; k < coded.size(); ++k) {
                    const int64_t later = static_cast<int64_t>(k) + ahead;
                    // At 1 ahead, picture 30 is measured against 31, while picture 31 would need
                    // 32, which the 32 pictures do not have, so it answers -1.
                    EXPECT_EQ(run.measuredAgainst[k], later < kPictures ? later : -1);
                }
            }
            if (ahead == 1) {
                // Measured against the picture it stands for, the block-based prediction of
                // this camera-like scene beats showing the decoded picture again.
                EXPECT_GT(run.repeat.GainDb(), 0.0);
            }
        }
    }
}

}  // namespace
