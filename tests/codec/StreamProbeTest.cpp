#include <gtest/gtest.h>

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
    while (layer + 4 < stream.size() &&
           !(stream[layer] == 0 && stream[layer + 1] == 0 && stream[layer + 2] == 1 &&
             (stream[layer + 3] & 0xF0U) == 0x20U)) {
        ++layer;
    }
    ASSERT_LT(layer + 4, stream.size());
    EXPECT_FALSE(ProbeStreamGeometry(stream.data(), static_cast<int32_t>(layer + 8)).has_value());

    const std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'a', ' ', 's', 't', 'r', 'e', 'a', 'm'};
    EXPECT_FALSE(ProbeStreamGeometry(text.data(), static_cast<int32_t>(text.size())).has_value());
}

}  // namespace
