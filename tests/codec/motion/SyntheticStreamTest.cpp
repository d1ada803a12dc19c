#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "StreamMotion.h"
#include "SyntheticStream.h"

namespace {

// One component of a motion vector difference in the units of fcode: the code word of
// its motion_code with the sign, then the residual bits.
void WriteDifference(StreamWriter& w, int32_t value, uint32_t fcode) {
    if (value == 0) {
        w.Code("1");
        return;
    }
    // The code words, without their sign bit, of the motion codes the tests use.
    static const std::map<int32_t, const char*> kCodeWords = {
        {1, "01"}, {2, "001"}, {32, "000000000010"}};
    const int32_t scale = 1 << (fcode - 1);
    const int32_t magnitude = std::abs(value) - 1;
    const auto code = kCodeWords.find(magnitude / scale + 1);
    ASSERT_NE(code, kCodeWords.end()) << value;
    w.Code(code->second);
    w.Code(value < 0 ? "1" : "0");
    w.Bits(static_cast<uint32_t>(magnitude % scale), static_cast<int>(fcode) - 1);
}

// An inter macroblock with one vector and no texture.
void WriteInterMacroblock(StreamWriter& w, MotionVector difference, uint32_t fcode) {
    w.Code("0");   // coded
    w.Code("1");   // MCBPC: inter, no chroma coded
    w.Code("11");  // CBPY: no luma coded
    WriteDifference(w, difference.x, fcode);
    WriteDifference(w, difference.y, fcode);
}

// The one P-VOP of a stream of a 48x16 layer, as the reader gives it.
VopRecord ReadThePicture(const std::vector<uint8_t>& stream) {
    const std::vector<VopRecord> pictures = PictureVops(ReadStreamMotion(stream));
    EXPECT_EQ(pictures.size(), 1u);
    return pictures.empty() ? VopRecord{} : pictures[0];
}

void ExpectVectors(const VopRecord& picture, const std::vector<MotionVector>& expected) {
    EXPECT_EQ(picture.skipReason, "");
    ASSERT_EQ(picture.motion.size(), expected.size());
    for (size_t mb = 0; mb < expected.size(); ++mb) {
        EXPECT_EQ(picture.motion[mb].mode, kModeInter) << "macroblock " << mb;
        for (const MotionVector& v : picture.motion[mb].blockMv) {
            EXPECT_EQ(v, expected[mb]) << "macroblock " << mb;
        }
    }
}

struct LayerCase {
    const char* name;
    SyntheticLayer layer;
};

// Layer headers that change how much of every VOP header precedes its macroblocks.
class LayerHeaderTest : public testing::TestWithParam<LayerCase> {};

TEST_P(LayerHeaderTest, PVopsAreReadAfterTheHeaderFieldsTheLayerImplies) {
    SyntheticLayer layer = GetParam().layer;
    layer.width = 48;
    StreamWriter w;
    WriteLayer(w, layer);
    // The largest time increment: all its bits are ones.
    const uint32_t last = layer.timeIncrementResolution - 1;
    WriteVopHeader(w, 1, true, layer, 2, last);
    WriteInterMacroblock(w, {3, -2}, 2);
    WriteInterMacroblock(w, {-1, 1}, 2);
    WriteInterMacroblock(w, {0, 0}, 2);
    ExpectVectors(ReadThePicture(w.Bytes()), {{3, -2}, {2, -1}, {2, -1}});
}

INSTANTIATE_TEST_SUITE_P(
    Layers, LayerHeaderTest,
    testing::Values(
        // vop_time_increment takes the bits of resolution - 1, at least one.
        LayerCase{"Resolution16", {.timeIncrementResolution = 16, .timeIncrementBits = 4}},
        LayerCase{"Resolution32", {.timeIncrementResolution = 32, .timeIncrementBits = 5}},
        LayerCase{"Resolution1024", {.timeIncrementResolution = 1024, .timeIncrementBits = 10}},
        LayerCase{"Resolution25", {.timeIncrementResolution = 25, .timeIncrementBits = 5}},
        LayerCase{"Resolution65535", {.timeIncrementResolution = 65535, .timeIncrementBits = 16}},
        LayerCase{"Resolution2", {.timeIncrementResolution = 2, .timeIncrementBits = 1}},
        LayerCase{"Resolution1", {.timeIncrementResolution = 1, .timeIncrementBits = 1}},
        // Of the motion compensation estimates, P-VOPs carry all but interpolate_mc_q.
        LayerCase{"InterpolationEstimateOnly", {.motionEstimates = "001000", .pEstimateBytes = 0}},
        LayerCase{"ForwardBackwardEstimateOnly",
                  {.motionEstimates = "000100", .pEstimateBytes = 1}},
        LayerCase{"EveryMotionEstimate", {.motionEstimates = "111111", .pEstimateBytes = 5}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A vector leaving the range [-32 * 2^(fcode - 1), 32 * 2^(fcode - 1) - 1] wraps around
// into it, as the decoder wraps it; a vector on either end of it stays.
class VectorWrapTest : public testing::TestWithParam<uint32_t> {};

TEST_P(VectorWrapTest, VectorsWrapAtBothEndsOfTheRangeOfTheirFcode) {
    const uint32_t fcode = GetParam();
    const int32_t high = 32 << (fcode - 1);
    SyntheticLayer layer;
    layer.width = 48;
    StreamWriter w;
    WriteLayer(w, layer);
    WriteVopHeader(w, 1, true, layer, fcode);
    // Each macroblock of the row is predicted from its left neighbour, the first from zero.
    WriteInterMacroblock(w, {high, -high}, fcode);  // (high, -high) -> (-high, -high)
    WriteInterMacroblock(w, {-1, 0}, fcode);        // (-high - 1, -high) -> (high - 1, -high)
    WriteInterMacroblock(w, {0, 0}, fcode);         // (high - 1, -high) stays
    ExpectVectors(ReadThePicture(w.Bytes()),
                  {{-high, -high}, {high - 1, -high}, {high - 1, -high}});
}

INSTANTIATE_TEST_SUITE_P(Fcodes, VectorWrapTest, testing::Values(1u, 2u, 7u),
                         [](const auto& testInfo) {
                             return "Fcode" + std::to_string(testInfo.param);
                         });

}  // namespace
