/*
 * Tests which picture a prediction is compared with, the predicted picture itself, and the luma
 * error measure. The predicted pictures are checked against a whole decoding run with the
 * decoder's own prediction mode on, while the preview gets its input VOP by VOP through a
 * callback. The coded streams are shared between the tests and looked up by name.
 */
#include <gtest/gtest.h>

#include "codec/CodecRoundTrip.h"
#include "streamview/CodedStreams.h"
#include "streamview/PredictionPreview.h"
#include "streamview/StreamPictureDecoder.h"

namespace {

// The reference stays valid after the return because the streams live in a static vector. An
// unknown name throws, which fails the calling test.
const CodedStream& Named(const std::string& name) {
    for (const CodedStream& stream : CodedStreams()) {
        if (stream.name == name) {
            return stream;
        }
    }
    throw std::logic_error(name);
}

TEST(PredictionPreview, APredictionIsMeasuredAgainstThePictureAheadsTimesTheReferenceDistance) {
    const struct {
        // With up to two B-VOPs between references, a P-VOP is normally shown 3 pictures after its
        // reference; without B-VOPs it is 1.
        const char* stream;
        // The display distance every P-VOP of the stream has to its reference.
        int32_t distance;
    } cases[] = {{"b_vops", 3}, {"no_b_vops", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stream);
        const CodedStream& stream = Named(c.stream);
        const StreamPictureIndex index =
            StreamPictureIndex::Build({stream.bytes.data(), stream.length});
        int32_t checked = 0;
        for (int32_t vop = 0; vop < static_cast<int32_t>(index.vops().size()); ++vop) {
            const VopType type = index.vops()[static_cast<size_t>(vop)].type;
            if (type != VopType::P) {
                EXPECT_FALSE(PredictedDisplayPosition(index, vop, 1));
                continue;
            }
            const int32_t here = *index.DisplayPosition(vop);
            const int32_t there = *index.DisplayPosition(*index.ForwardReference(vop));
            if (here - there != c.distance) {
                // The encoder chose fewer B-VOPs here; the rule still holds.
                ASSERT_LT(here - there, c.distance);
            }
            for (int32_t ahead = 1; ahead <= 6; ++ahead) {
                // A P-VOP shown at 6 with its reference at 3 is compared, for 2 ahead, with
                // picture 6 + 2 * 3 = 12. At 27 with its reference at 24, 1 ahead gives 30, which
                // a stream of 30 pictures does not have.
                const int64_t expected = here + int64_t{ahead} * (here - there);
                const std::optional<int32_t> target = PredictedDisplayPosition(index, vop, ahead);
                if (expected < index.pictureCount()) {
                    ASSERT_TRUE(target);
                    EXPECT_EQ(*target, expected);
                    // Only P-VOPs at the nominal distance count, so shorter distances alone cannot
                    // satisfy the final check.
                    checked += here - there == c.distance ? 1 : 0;
                } else {
                    EXPECT_FALSE(target) << "past the last picture";
                }
            }
        }
        EXPECT_GT(checked, 5);
    }
}

TEST(PredictionPreview, ThePreviewIsThePictureTheDecodersPredictionModePutsOut) {
    const CodedStream& stream = Named("b_vops");
    const std::span<const uint8_t> bytes(stream.bytes.data(), stream.length);
    const StreamPictureIndex index = StreamPictureIndex::Build(bytes);
    StreamPictureDecoder decoder(stream.bytes, index, kStreamSize);
    // Supplies what a prediction is made from: the decoded picture of a VOP and its motion. All
    // calls share one decoder, whatever order the VOPs are asked for in.
    const auto source = [&](int32_t vop) {
        return PredictionPreview::Input{decoder.PictureOfVop(vop),
                                        ReadPictureMotion(bytes, index, vop)};
    };
    const std::vector<uint8_t> unpadded(
        stream.bytes.begin(), stream.bytes.begin() + static_cast<ptrdiff_t>(stream.length));
    const auto size = static_cast<size_t>(kStreamSize.frameSize());
    for (const int32_t preparation : {0, 2, 3}) {
        for (const int32_t ahead : {1, 3}) {
            SCOPED_TRACE(testing::Message()
                         << "preparation " << preparation << ", " << ahead << " ahead");
            XvidSettings settings;
            settings.predictionMode = 1;
            settings.framesAhead = ahead;
            settings.mvAlgorithm = preparation;
            // With prediction on the decoder puts out every picture in decoding order.
            const DecodedStream predicted = DecodeStream(unpadded, &settings);
            std::vector<std::pair<int32_t, std::vector<uint8_t>>> expected;
            int32_t output = 0;
            for (int32_t vop = 0; vop < static_cast<int32_t>(index.vops().size()); ++vop) {
                if (index.vops()[static_cast<size_t>(vop)].type == VopType::P) {
                    // The pictures lie end to end in decoding order, so output, not the display
                    // position, finds this one. In the order I P B B, the P-VOP is output 1
                    // although it is shown at position 3.
                    const auto from = predicted.pictures.begin() +
                                      static_cast<ptrdiff_t>(static_cast<size_t>(output) * size);
                    expected.emplace_back(
                        vop, std::vector<uint8_t>(from, from + static_cast<ptrdiff_t>(size)));
                }
                // A VOP without a display position puts out no picture, so it must not move the
                // offset of those after it.
                output += index.DisplayPosition(vop) ? 1 : 0;
            }
            ASSERT_GT(expected.size(), 3U);
            // In decoding order, then backwards, which starts the engine again each time.
            PredictionPreview preview;
            std::vector<size_t> visits;
            for (size_t k = 0; k < expected.size(); ++k) {
                visits.push_back(k);
            }
            // The comparison comes before the decrement, so the body runs from size - 1 down to 0
            // with an unsigned k. For three P-VOPs the visits are 0 1 2 2 1 0.
            for (size_t k = expected.size(); k-- > 0;) {
                visits.push_back(k);
            }
            for (const size_t k : visits) {
                const auto& [vop, picture] = expected[k];
                EXPECT_EQ(preview.Predict(index, vop, kStreamSize, ahead, preparation, source),
                          picture)
                    << "P-VOP " << vop;
                EXPECT_TRUE(preview.motionRead());
                // Asked again, as when only the way it is shown changes: nothing is predicted.
                const int64_t predictions = preview.predictions();
                EXPECT_EQ(preview.Predict(index, vop, kStreamSize, ahead, preparation, source),
                          picture)
                    << "P-VOP " << vop << " again";
                EXPECT_EQ(preview.predictions(), predictions) << "P-VOP " << vop << " again";
            }
        }
    }
}

TEST(PredictionPreview, LumaPsnrIsNoneForEqualPicturesAndFallsWithTheError) {
    const FrameGeometry size{16, 16};
    std::vector<uint8_t> a(static_cast<size_t>(size.frameSize()), 100);
    EXPECT_FALSE(LumaPsnr(a, a, size));
    std::vector<uint8_t> b = a;
    for (size_t k = 0; k < 256; ++k) {
        b[k] = 101;
    }
    // All 256 luma samples differ by 1, so the mean squared error is 1 and the result is 10 *
    // log10(255 * 255) = 48.131 dB.
    EXPECT_NEAR(*LumaPsnr(a, b, size), 48.131, 1e-3);
    // One error of 100 raises the mean to (10000 + 255) / 256, about 40, which brings the result
    // down to about 32.1 dB.
    b[0] = 200;
    EXPECT_LT(*LumaPsnr(a, b, size), 48.131);
    b.assign(b.size(), 100);
    b[static_cast<size_t>(size.uOffset())] = 0;
    EXPECT_FALSE(LumaPsnr(a, b, size)) << "only luma counts";
    // Now the luma differs too, so an empty result can only come from the size: 255 samples where
    // the luma needs 256.
    b[0] = 0;
    EXPECT_FALSE(LumaPsnr(a, std::vector<uint8_t>(b.begin(), b.begin() + 255), size))
        << "a picture smaller than its luma";
}

}  // namespace
