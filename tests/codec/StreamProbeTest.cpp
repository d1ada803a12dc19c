/*
 * Tests two readers of raw stream bytes. ProbeStreamGeometry must find the picture size in freshly
 * encoded streams and report none for empty, cut or foreign input. StartCodeStretch is fed through
 * TakeInPieces, which cuts one buffer in various ways, since its positions and its too-long
 * verdict must not depend on the cuts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "codec/CodecRoundTrip.h"
#include "codec/StreamProbe.h"
#include "codec/SyntheticSequence.h"

namespace {

std::vector<uint8_t> StreamOf(FrameGeometry geometry) {
    return EncodeSequence(ParamsFor(geometry), MakeMovingSequence(geometry, 1)).bytes;
}

TEST(StreamProbeTest, ReadsThePictureSizeFromTheLayerHeader) {
    for (const FrameGeometry geometry :
         {FrameGeometry{176, 144}, FrameGeometry{352, 288}, FrameGeometry{64, 48}}) {
        const std::vector<uint8_t> stream = StreamOf(geometry);
        const std::optional<FrameGeometry> probed =
            ProbeStreamGeometry(stream.data(), static_cast<int32_t>(stream.size()));
        ASSERT_TRUE(probed.has_value()) << geometry.width;
        EXPECT_EQ(probed->width, geometry.width);
        EXPECT_EQ(probed->height, geometry.height);
    }
}

TEST(StreamProbeTest, IncompleteOrForeignBytesGiveNoSize) {
    const std::vector<uint8_t> stream = StreamOf({176, 144});
    EXPECT_FALSE(ProbeStreamGeometry(nullptr, 100).has_value());
    EXPECT_FALSE(ProbeStreamGeometry(stream.data(), 0).has_value());
    EXPECT_FALSE(ProbeStreamGeometry(stream.data(), -5).has_value());

    // Cut inside the layer header, before the picture size.
    size_t layer = 0;
    // Stops at a video object layer start code, 00 00 01 followed by 20 to 2F hex. Adding to layer
    // instead of subtracting from the unsigned size avoids wrapping on a short stream.
    while (layer + 4 < stream.size() &&
           !(stream[layer] == 0 && stream[layer + 1] == 0 && stream[layer + 2] == 1 &&
             (stream[layer + 3] & 0xF0U) == 0x20U)) {
        ++layer;
    }
    ASSERT_LT(layer + 4, stream.size());
    // Eight bytes leave 32 bits after the start code, while at least 37 bits of fields and markers
    // precede the width.
    EXPECT_FALSE(ProbeStreamGeometry(stream.data(), static_cast<int32_t>(layer + 8)).has_value());

    const std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'a', ' ', 's', 't', 'r', 'e', 'a', 'm'};
    EXPECT_FALSE(ProbeStreamGeometry(text.data(), static_cast<int32_t>(text.size())).has_value());
}

// Hands bytes over in pieces of every given size in turn; answers the bytes taken.
size_t TakeInPieces(StartCodeStretch& stretch, const std::vector<uint8_t>& bytes,
                    const std::vector<size_t>& sizes) {
    size_t at = 0;
    size_t taken = 0;
    for (size_t i = 0; at < bytes.size(); ++i) {
        const size_t size = std::min(sizes[i % sizes.size()], bytes.size() - at);
        taken += stretch.Take(bytes.data() + at, size);
        // Moves on by the size offered, not the bytes taken, so later pieces are still offered
        // after a refusal.
        at += size;
    }
    return taken;
}

TEST(StartCodeStretchTest, FindsAPrefixWhereverThePiecesSplitIt) {
    std::vector<uint8_t> bytes(40, 'x');
    const uint8_t code[] = {0, 0, 1, 0xB6};
    bytes.insert(bytes.begin() + 20, std::begin(code), std::end(code));
    // The prefix fills bytes 20 to 22, so a cut at 21 parts the two zeros and a cut at 22 parts
    // them from the 1.
    const std::vector<std::vector<size_t>> splits = {
        {1}, {2}, {3}, {19, 1, 1, 1, 100}, {20, 1, 100}, {21, 100}, {22, 100}, {1000}};
    for (const auto& sizes : splits) {
        SCOPED_TRACE(sizes.front());
        StartCodeStretch stretch;
        EXPECT_EQ(TakeInPieces(stretch, bytes, sizes), bytes.size());
        EXPECT_EQ(stretch.LatestStartCode(), 20);
        // Positions count from the start of the stream, not of the piece. The new stretch begins
        // right behind the prefix, at the B6 byte.
        EXPECT_EQ(stretch.StretchStart(), 23);
        EXPECT_FALSE(stretch.TooLong());
    }
    StartCodeStretch none;
    EXPECT_EQ(none.Take(bytes.data(), 20), 20u);
    EXPECT_EQ(none.LatestStartCode(), -1);
    EXPECT_EQ(none.StretchStart(), 0);
}

TEST(StartCodeStretchTest, EndsTheStreamWhereAStretchWithoutPrefixGrowsTooLong) {
    const auto limit = static_cast<size_t>(kLongestStretchWithoutStartCode);
    const std::vector<size_t> pieces = {size_t{1} << 20, 12345};
    {
        StartCodeStretch stretch;
        const std::vector<uint8_t> zeros(limit + 100, 0);
        EXPECT_EQ(TakeInPieces(stretch, zeros, pieces), limit);
        EXPECT_TRUE(stretch.TooLong());
        EXPECT_EQ(stretch.StretchStart(), 0);
        // The end is final: a later piece is refused whole.
        EXPECT_EQ(stretch.Take(zeros.data(), 10), 0u);
    }
    {
        // A prefix shortly before the limit starts the stretch anew behind it.
        std::vector<uint8_t> bytes(limit + 100, 0);
        // With the zeros before it this 1 forms a prefix at limit - 10, so a new stretch starts at
        // limit - 7 and is only 107 bytes long at the end.
        bytes[limit - 8] = 1;
        StartCodeStretch stretch;
        EXPECT_EQ(TakeInPieces(stretch, bytes, pieces), bytes.size());
        EXPECT_FALSE(stretch.TooLong());
        EXPECT_EQ(stretch.LatestStartCode(), static_cast<int64_t>(limit) - 10);
    }
}

// The stretch is measured to the next prefix however the bytes come: in pieces, or in one
// piece that holds the stretch's end and the prefix after it (which once let a stretch of
// 33 MiB through).
TEST(StartCodeStretchTest, APrefixPastTheLimitComesTooLateInWhateverPieces) {
    const auto limit = static_cast<size_t>(kLongestStretchWithoutStartCode);
    // What counts is where the prefix begins. At limit - 1 it is in time although its last byte
    // lies at limit + 1; at limit the stretch is already full.
    const struct {
        size_t prefixAt;  // where 00 00 01 begins
        bool tooLong;
    } cases[] = {{limit - 1, false}, {limit, true}, {limit + 5, true}, {limit + 1000, true}};
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes(limit + 2000, 'x');
        bytes[c.prefixAt] = 0;
        bytes[c.prefixAt + 1] = 0;
        bytes[c.prefixAt + 2] = 1;
        // The last split cuts three bytes before the limit, so its second piece holds both the
        // limit and the prefix in each case.
        for (const std::vector<size_t>& pieces :
             {std::vector<size_t>{size_t{1} << 20, 12345}, std::vector<size_t>{bytes.size()},
              std::vector<size_t>{limit - 3, 2000}}) {
            StartCodeStretch stretch;
            const size_t taken = TakeInPieces(stretch, bytes, pieces);
            EXPECT_EQ(stretch.TooLong(), c.tooLong) << c.prefixAt << " " << pieces.front();
            EXPECT_EQ(taken, c.tooLong ? limit : bytes.size())
                << c.prefixAt << " " << pieces.front();
        }
    }
}

}  // namespace
