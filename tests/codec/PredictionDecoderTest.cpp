/*
 * Tests the decoder mode that outputs, for a P-VOP, a prediction of a later picture instead of the
 * decoded one. DecodeWith runs a whole stream through CXvidDecoder and collects pictures, types
 * and times, while DecodeStream supplies the plain pictures to compare with. Plain pictures are in
 * display order and predicted ones in decoding order, so CodedTypes and DisplayPositions translate
 * between the two. The streams are synthetic: moving scenes, panned texture, pure noise and one
 * with a damaged P-VOP, each chosen to force one behaviour.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "codec/CXvidDecoder.h"
#include "codec/CodecRoundTrip.h"
#include "codec/DecoderEntry.h"
#include "codec/GopPattern.h"
#include "codec/Psnr.h"
#include "codec/SyntheticSequence.h"
#include "codec/motion/CCodedMotionReader.h"

namespace {

constexpr FrameGeometry kQcif{176, 144};
// Ample for one picture: a 176x144 picture in 4:2:0 takes 38016 bytes, against 1048576 here.
constexpr int32_t kOutputBytes = 1 << 20;

struct OutputPicture {
    std::vector<uint8_t> bytes;
    // The value of LastPictureType for this picture; the tests rely on 1 for an I-VOP and 2 for a
    // P-VOP.
    int32_t type = 0;
};

struct PredictedRun {
    std::vector<OutputPicture> pictures;
    // Output and stream bytes taken by the first Process call.
    int32_t firstCallType = 0;
    // Measured as the drop in the input length, so it shows how far into the stream the decoder
    // went before giving its first picture.
    int32_t firstCallBytes = 0;
    // Pictures that only the end-of-stream flush gave.
    int32_t drained = 0;
    // Read after the drain, so pictures flushed at the end have been through the decoder too.
    PredictionTimes times;
};

// Feeds the stream to a fresh decoder until no input is left, then drains it. Pictures are kept in
// the order the decoder gives them, which is decoding order with prediction and display order
// without.
PredictedRun DecodeWith(const std::vector<uint8_t>& stream, int32_t predictionMode,
                        int32_t framesAhead, int32_t mvAlgorithm) {
    PredictedRun run;
    CXvidDecoder decoder;
    XvidSettings settings = decoder.GetSettings();
    settings.predictionMode = predictionMode;
    settings.framesAhead = framesAhead;
    settings.mvAlgorithm = mvAlgorithm;
    decoder.SetSettings(settings);
    // After a call out.length is the size of the last picture, and the loop does not reset it. The
    // room in the buffer is therefore told to the decoder separately.
    decoder.SetOutputCapacity(kOutputBytes);
    decoder.PrepareRun();
    if (!decoder.Start(0)) {
        // ASSERT macros need a function returning void, so the failure is recorded by hand and an
        // empty run goes back to the test.
        ADD_FAILURE() << "decoder did not start";
        return run;
    }
    std::vector<uint8_t> input(stream);
    // The padding lies behind the stream and is not counted in the sample's length, so the decoder
    // may read past the end without taking the padding for data.
    input.resize(stream.size() + kDecoderInputPadding);
    std::vector<uint8_t> output(kOutputBytes);
    MediaSample in{0, input.data(), static_cast<int32_t>(stream.size())};
    MediaSample out{0, output.data(), kOutputBytes};
    MediaSample none;
    bool first = true;
    // Process lowers in.length by what it consumed, and one call may take only part of the stream.
    // The loop relies on that progress to end.
    while (in.length > 0) {
        const int32_t before = in.length;
        decoder.Process(&in, &out, &none);
        if (first) {
            run.firstCallType = decoder.LastPictureType();
            run.firstCallBytes = before - in.length;
            first = false;
        }
        // Calls that consume data without giving a picture report no positive type. Storing their
        // output would repeat the previous picture's bytes.
        if (decoder.LastPictureType() > 0) {
            run.pictures.push_back(
                {{output.begin(), output.begin() + out.length}, decoder.LastPictureType()});
        }
    }
    // A plain decoder still holds its last reference here, since it cannot know that no B-VOP
    // follows. An empty output marks the end of the flush.
    for (decoder.Drain(&out, &none); out.length > 0; decoder.Drain(&out, &none)) {
        run.pictures.push_back(
            {{output.begin(), output.begin() + out.length}, decoder.LastPictureType()});
        ++run.drained;
    }
    run.times = decoder.GetTimes();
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
        const CodedMotionResult read = reader.Read(stream.data() + at, stream.size() - at);
        if (read.hasVop) {
            types.push_back(read.vopType);
            if (offsets != nullptr) {
                // The reader reports offsets relative to the pointer it was given, so the position
                // already reached is added.
                offsets->push_back(at + read.vopOffset);
            }
        }
        // Without progress the same bytes would be read for ever.
        if (read.consumed == 0) {
            break;
        }
        at += read.consumed;
    }
    return types;
}

// The display position of each picture in decoding order: a B-VOP is shown at once, a
// reference picture after the B-VOPs that follow it.
std::vector<size_t> DisplayPositions(const std::vector<VopType>& coded) {
    // For the decoding order I P B B P B B the result is 0 3 1 2 6 4 5: the first P waits until
    // both B-VOPs are shown and gets its place when the next reference arrives.
    std::vector<size_t> position(coded.size());
    size_t shown = 0;
    std::optional<size_t> heldReference;
    for (size_t k = 0; k < coded.size(); ++k) {
        if (coded[k] == VopType::B) {
            position[k] = shown++;
            continue;
        }
        if (heldReference) {
            position[*heldReference] = shown++;
        }
        heldReference = k;
    }
    if (heldReference) {
        // No further reference comes to release the last one, so it takes the final place.
        position[*heldReference] = shown;
    }
    return position;
}

// Pictures lie back to back without gaps, so picture 2 of a 176x144 sequence starts at byte 76032.
// The index must lie within the sequence, as it is not checked here.
std::vector<uint8_t> PictureOf(const std::vector<uint8_t>& sequence, size_t index,
                               FrameGeometry geometry) {
    const auto bytes = static_cast<size_t>(geometry.frameSize());
    return {sequence.begin() + static_cast<ptrdiff_t>(index * bytes),
            sequence.begin() + static_cast<ptrdiff_t>((index + 1) * bytes)};
}

double PicturePsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // Only luma takes part: the count of samples in the formula below is the luma size as well. A
    // mean squared error of 1 gives about 48.1 dB.
    const uint64_t sse = PlaneSse(a.data(), b.data(), kQcif.lumaSize(), kQcif.lumaSize(), 1);
    if (sse == 0) {
        // Identical pictures would divide by zero. A finite value also keeps the averages in the
        // quality test usable.
        return 99.0;
    }
    return 10.0 * std::log10(255.0 * 255.0 * kQcif.lumaSize() / static_cast<double>(sse));
}

// Encodes the 16-picture sequence once for all tests of the suite. The tests share both buffers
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

    static std::vector<uint8_t>* sequence_;
    static std::vector<uint8_t>* withBFrames_;
};

std::vector<uint8_t>* PredictionDecoderTest::sequence_ = nullptr;
std::vector<uint8_t>* PredictionDecoderTest::withBFrames_ = nullptr;

TEST_F(PredictionDecoderTest, PredictionThatPreparesNoMotionGivesThePlainPicturesInDecodingOrder) {
    XvidEncoderParams packedParams = ParamsFor(kQcif);
    packedParams.packed = 1;
    const EncodedStream packed = EncodeSequence(packedParams, *sequence_);
    for (const std::vector<uint8_t>* stream :
         {static_cast<const std::vector<uint8_t>*>(withBFrames_), &packed.bytes}) {
        SCOPED_TRACE(stream == withBFrames_ ? "B-VOPs" : "packed B-VOPs");
        std::vector<size_t> offsets;
        std::vector<VopType> coded = CodedTypes(*stream, &offsets);
        // Without B-VOPs decoding order and display order would be the same, and the reordering
        // would go untested.
        ASSERT_TRUE(std::count(coded.begin(), coded.end(), VopType::B) > 0)
            << "the stream needs B-VOPs";
        ASSERT_GE(offsets.size(), 2U);
        // The N-VOPs a packed stream carries after its packed B-VOPs give no picture.
        coded.erase(std::remove(coded.begin(), coded.end(), VopType::N), coded.end());
        const DecodedStream plain = DecodeStream(*stream);
        ASSERT_EQ(static_cast<size_t>(plain.count), coded.size());

        // Prediction is on, two pictures ahead, but with mvAlgorithm 5 no motion is prepared. The
        // pictures must then equal the plain ones, and only their order differs.
        const PredictedRun predicted = DecodeWith(*stream, 1, 2, 5);
        ASSERT_EQ(predicted.pictures.size(), coded.size()) << "a picture was lost";
        EXPECT_EQ(predicted.drained, 0) << "nothing is held back for the end of the stream";
        EXPECT_EQ(predicted.firstCallType, 1);
        EXPECT_LE(static_cast<size_t>(predicted.firstCallBytes), offsets[1])
            << "the first I-VOP comes out of the call that decodes it";
        const std::vector<size_t> display = DisplayPositions(coded);
        for (size_t k = 0; k < coded.size(); ++k) {
            // Index k counts in decoding order on the left, while display[k] finds the same
            // picture in the plain output.
            EXPECT_EQ(predicted.pictures[k].bytes, PictureOf(plain.pictures, display[k], kQcif))
                << "picture " << k << " in decoding order";
        }
        // I-VOPs and B-VOPs pass through without being predicted, so the P-VOPs alone make up the
        // count.
        EXPECT_EQ(predicted.times.predictedPictures,
                  static_cast<double>(std::count(coded.begin(), coded.end(), VopType::P)));
    }
}

TEST_F(PredictionDecoderTest, NoPicturesAheadDecodesExactlyLikeThePlainDecoder) {
    const DecodedStream plain = DecodeStream(*withBFrames_);
    // The prediction mode is on, but a distance of 0 has to switch everything off, including the
    // output in decoding order. That is why k indexes both sides directly here.
    const PredictedRun run = DecodeWith(*withBFrames_, 1, 0, 0);
    ASSERT_EQ(run.pictures.size(), static_cast<size_t>(plain.count));
    for (size_t k = 0; k < run.pictures.size(); ++k) {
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
    // A key interval of 1 makes every picture an I-VOP; the all_of check below confirms it before
    // anything is concluded from the result.
    params.maxKeyInterval = 1;
    const EncodedStream intra = EncodeSequence(params, *sequence_);
    const std::vector<VopType> coded = CodedTypes(intra.bytes);
    ASSERT_TRUE(std::all_of(coded.begin(), coded.end(), [](VopType t) { return t == VopType::I; }));
    const DecodedStream plain = DecodeStream(intra.bytes);
    const PredictedRun run = DecodeWith(intra.bytes, 1, 3, 0);
    EXPECT_EQ(run.times.predictedPictures, 0.0);
    ASSERT_EQ(run.pictures.size(), static_cast<size_t>(plain.count));
    for (size_t k = 0; k < run.pictures.size(); ++k) {
        EXPECT_EQ(run.pictures[k].bytes, PictureOf(plain.pictures, k, kQcif)) << k;
    }
}

// Structured noise (smoothed random values) that pans by a fixed vector per picture.
std::vector<uint8_t> PannedTexture(int32_t pictures, int32_t dx, int32_t dy) {
    // Keeps the visible window at least 64 samples away from the texture's edges, where the
    // smoothing has fewer neighbours.
    const int32_t margin = 64;
    // The extra width covers the whole pan. For 16 pictures with dx 2 it is 176 + 128 + 32 = 336,
    // and the last window ends at 94 + 176 = 270.
    const int32_t w = kQcif.width + 2 * margin + pictures * std::abs(dx);
    const int32_t h = kQcif.height + 2 * margin + pictures * std::abs(dy);
    // The fixed seed gives the same texture on every run, so the measured quality does not vary by
    // chance.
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
            // A 5x5 mean over the raw values, clipped at the borders: a corner averages 9 samples
            // instead of 25, hence the division by count.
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
        // A negative step starts at the far end and walks back, so the offset never falls below
        // the margin. With 16 pictures and dx -2 it goes from 96 down to 66.
        const int32_t ox = margin + (dx < 0 ? (pictures - t) * -dx : t * dx);
        const int32_t oy = margin + (dy < 0 ? (pictures - t) * -dy : t * dy);
        for (int32_t y = 0; y < kQcif.height; ++y) {
            const auto row = texture.begin() + (oy + y) * w + ox;
            sequence.insert(sequence.end(), row, row + kQcif.width);
        }
        // Both chroma planes together are half the luma size in 4:2:0. The value 128 is neutral,
        // so the pictures are grey.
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
    // Forces I, P, P: with length 0 the pattern repeats from its second entry. Left to itself, the
    // encoder could choose I-VOPs for such unrelated pictures.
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
            // An empty motion list would let the loop below pass without checking a single
            // macroblock.
            ASSERT_FALSE(read.motion.empty()) << read.skipReason;
            for (const MacroblockMotion& m : read.motion) {
                ASSERT_TRUE(IsIntraMode(m.mode)) << "mode " << m.mode;
            }
            ++intraPVops;
        }
        at += read.consumed;
    }
    ASSERT_EQ(intraPVops, 2);

    const DecodedStream plain = DecodeStream(encoded.bytes);
    for (const int32_t ahead : {1, 2, 3, 6}) {
        const PredictedRun run = DecodeWith(encoded.bytes, 1, ahead, 0);
        ASSERT_EQ(run.pictures.size(), 3U);
        // Both P-VOPs go through the prediction and are counted, although their pictures come out
        // as decoded.
        EXPECT_EQ(run.times.predictedPictures, 2.0);
        // The stream has no B-VOPs, so decoding order and display order agree and k serves for
        // both.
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
    ASSERT_GE(coded.size(), 4U);
    // The damage has to hit a P-VOP, and a fourth VOP is needed to mark where the third one ends.
    ASSERT_EQ(coded[2], VopType::P);
    // Keep the first quarter of the third VOP's bytes.
    const size_t start = offsets[2];
    const size_t end = offsets[3];
    // If the VOP spans bytes 1000 to 1400, the copy stops at 1100 and goes on with the byte at
    // 1400. The next start code is intact, so reading can resume there.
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
            motionRead.push_back(!read.motion.empty());
            // The flag was just added, so a size of 3 means that this is the damaged VOP.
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
    EXPECT_TRUE(motionRead[1]);
    EXPECT_FALSE(motionRead[2]);
    EXPECT_FALSE(reason.empty());
    // The reader has to recover: one unreadable VOP must not spoil the motion of the next.
    EXPECT_TRUE(motionRead[3]);

    const DecodedStream plain = DecodeStream(damaged);
    const PredictedRun run = DecodeWith(damaged, 1, 2, 0);

    ASSERT_EQ(run.pictures.size(), static_cast<size_t>(plain.count));
    ASSERT_GT(run.pictures.size(), 2U);
    EXPECT_EQ(run.pictures[2].type, 2);
    EXPECT_EQ(run.pictures[2].bytes, PictureOf(plain.pictures, 2, kQcif));
    // It still counts as a predicted picture, and the intact P-VOPs around it are
    // predicted from their motion.
    const auto pPictures = std::count_if(run.pictures.begin(), run.pictures.end(),
                                         [](const OutputPicture& p) { return p.type == 2; });
    EXPECT_EQ(run.times.predictedPictures, static_cast<double>(pPictures));
    // Shows that the prediction was really at work. With it switched off, the equality checked for
    // picture 2 would hold as well and prove nothing.
    EXPECT_NE(run.pictures[1].bytes, PictureOf(plain.pictures, 1, kQcif));
}

TEST(PredictionDecoderQuality, PredictionsBeatRepeatingTheDecodedPicture) {
    const int32_t pictures = 16;
    // The uniform pan of 2 samples across and 1 down per picture is motion that can be extended
    // into the future, so a working prediction has a clear advantage.
    const std::vector<uint8_t> source = PannedTexture(pictures, 2, 1);
    XvidEncoderParams params = ParamsFor(kQcif);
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
                // The output for picture k is meant to look like source picture k + ahead. Three
                // ahead, k = 12 is compared with picture 15, while k = 13 is left out because the
                // source has no picture 16.
                const size_t future = k + static_cast<size_t>(ahead);
                if (coded[k] != VopType::P || future >= static_cast<size_t>(pictures)) {
                    continue;
                }
                const std::vector<uint8_t> truth = PictureOf(source, future, kQcif);
                predictedSum += PicturePsnr(run.pictures[k].bytes, truth);
                // The baseline is what a viewer would get without prediction: the decoded picture
                // k shown in place of the later one.
                repeatedSum += PicturePsnr(PictureOf(plain.pictures, k, kQcif), truth);
                ++counted;
            }
            ASSERT_GT(counted, 0);
            const double predicted = predictedSum / counted;
            const double repeated = repeatedSum / counted;
            std::printf("mvAlgorithm %d, %d ahead: predicted %.2f dB, repeated %.2f dB\n",
                        algorithm, ahead, predicted, repeated);
            // A margin of 1 dB keeps a negligible gain from passing as a success.
            EXPECT_GT(predicted, repeated + 1.0)
                << "mvAlgorithm " << algorithm << ", " << ahead << " ahead";
        }
    }
}

TEST_F(PredictionDecoderTest, StageTimesDescribeTheLastStepAndTheTotalAllSteps) {
    const PredictedRun three = DecodeWith(*withBFrames_, 1, 3, 0);
    const PredictionTimes& t = three.times;
    ASSERT_GT(t.predictedPictures, 0.0);
    EXPECT_GT(t.predTotalMs, 0.0);
    // Three pictures ahead take several steps. The stage times cover only the last one, so their
    // sum has to stay below the total.
    EXPECT_GT(t.predTotalMs, t.temporalMs + t.mvPredictionMs + t.holeFillMs + t.overlapMs);
    EXPECT_EQ(t.preprocessingMs, 0.0);
    EXPECT_GT(t.stdDecoderMs, 0.0);

    // One picture ahead with mvAlgorithm 1, the variant that leaves out the overlap stage.
    // Dividing by the number of predicted pictures makes the limit independent of the stream's
    // length.
    const PredictedRun copying = DecodeWith(*withBFrames_, 1, 1, 1);
    ASSERT_GT(copying.times.predictedPictures, 0.0);
    EXPECT_LT(copying.times.overlapMs / copying.times.predictedPictures, 0.01)
        << "the skipped overlap stage takes about no time";
}

}  // namespace
