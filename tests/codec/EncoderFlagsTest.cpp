/*
 * Checks the calculations that turn encoder settings into the library's numbers: time base and key
 * interval from a frame rate, and bit flags from presets and switches. Each test feeds plain
 * values to a function and compares the result with a table or constant, so no encoder instance is
 * opened. The flag tables start from default parameters and change only what a case names, so a
 * difference from the "defaults" row is the effect of that switch.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "codec/EncoderFlags.h"

namespace {

struct TimingCase {
    float frameRate;
    int32_t maxKeyInterval;
    int32_t increment;
    int32_t base;
    int32_t keyInterval;
};

TEST(EncoderFlagsTest, FrameTimingFromRateAndKeyInterval) {
    // Whole rates keep an increment of 1. The others use 1001 and drop the fraction of the base:
    // 29.97 * 1001 = 29999.97 gives 29999. Without a positive key interval it is ten times the
    // whole pictures per second, so 29999 / 1001 = 29 gives 290, and 500 / 1001 = 0 gives 0.
    const std::vector<TimingCase> cases = {
        {25.0F, 0, 1, 25, 250}, {29.97F, 0, 1001, 29999, 290},  {30.0F, -3, 1, 30, 300},
        {25.0F, 12, 1, 25, 12}, {23.976F, 0, 1001, 23999, 230}, {0.5F, 0, 1001, 500, 0},
    };
    for (const TimingCase& c : cases) {
        const std::optional<FrameTiming> timing = ComputeFrameTiming(c.frameRate, c.maxKeyInterval);
        ASSERT_TRUE(timing.has_value()) << c.frameRate;
        EXPECT_EQ(timing->increment, c.increment) << c.frameRate;
        EXPECT_EQ(timing->base, c.base) << c.frameRate;
        EXPECT_EQ(timing->keyInterval, c.keyInterval) << c.frameRate;
    }
}

TEST(EncoderFlagsTest, RatesWithoutTimeBaseAreRefused) {
    // NaN fails every ordered comparison, so a guard that only asks whether the rate is at or
    // below zero would let it through.
    for (const float rate : {0.0F, -25.0F, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(), 3.0e6F}) {
        EXPECT_FALSE(ComputeFrameTiming(rate, 0).has_value()) << rate;
    }
}

TEST(EncoderFlagsTest, GlobalFlagsFollowTheirSwitches) {
    XvidEncoderParams params;
    EXPECT_EQ(ComputeGlobalFlags(params), 0);
    params.packed = 1;
    EXPECT_EQ(ComputeGlobalFlags(params), 0x1);
    params.closedGop = 1;
    params.extraStats = 1;
    EXPECT_EQ(ComputeGlobalFlags(params), 0x7);
}

struct FlagCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*apply)(XvidEncoderParams&);
    FrameFlags expected;
};

TEST(EncoderFlagsTest, FrameFlagsFromPresetsAndSwitches) {
    // The VHQ modes build on each other: 1 adds 0x100 to the second value, and 2 to 4 keep that
    // while adding motion bits, each containing those of the mode before. Mode 5 is out of range
    // and falls back to the default flags.
    const std::vector<FlagCase> cases = {
        {"defaults", [](XvidEncoderParams&) {}, {0, 0x8E, 0x3C53}},
        {"quality 0", [](XvidEncoderParams& p) { p.quality = 0; }, {0, 0, 0}},
        {"quality 4", [](XvidEncoderParams& p) { p.quality = 4; }, {0, 0x6, 0x3053}},
        {"qpel at quality 2",
         [](XvidEncoderParams& p) {
             p.quality = 2;
             p.qpel = 1;
         },
         {0x4, 0x2, 0x11 | 0x80}},
        {"qpel at quality 3",
         [](XvidEncoderParams& p) {
             // Quarter-pel adds 0x180 to the motion flags here but only 0x80 at quality 2, so its
             // effect depends on the preset and cannot be tested at one quality alone.
             p.quality = 3;
             p.qpel = 1;
         },
         {0x4, 0x6, 0x53 | 0x180}},
        {"gmc", [](XvidEncoderParams& p) { p.gmc = 1; }, {0x8, 0x8E, 0x3C53 | 0x200}},
        {"vol switches",
         [](XvidEncoderParams& p) {
             p.extraStats = 1;
             p.mpegQuant = 1;
             p.interlacing = 1;
         },
         {0x23, 0x8E, 0x3C53}},
        {"debug and greyscale",
         [](XvidEncoderParams& p) {
             p.vopDebug = 1;
             p.greyscale = 1;
         },
         {0, 0x8E | 0x41, 0x3C53}},
        {"turbo", [](XvidEncoderParams& p) { p.turbo = 1; }, {0, 0x8E, 0x3E003C53}},
        {"vhq 1", [](XvidEncoderParams& p) { p.vhqMode = 1; }, {0, 0x18E, 0x3C53}},
        {"vhq 2", [](XvidEncoderParams& p) { p.vhqMode = 2; }, {0, 0x18E, 0x17C53}},
        {"vhq 3", [](XvidEncoderParams& p) { p.vhqMode = 3; }, {0, 0x18E, 0xBFC53}},
        {"vhq 4", [](XvidEncoderParams& p) { p.vhqMode = 4; }, {0, 0x18E, 0xFFC53}},
        {"vhq 5", [](XvidEncoderParams& p) { p.vhqMode = 5; }, {0, 0x8E, 0x3C53}},
    };
    for (const FlagCase& c : cases) {
        XvidEncoderParams params;
        c.apply(params);
        const FrameFlags flags = ComputeFrameFlags(params);
        EXPECT_EQ(flags.vol, c.expected.vol) << c.name;
        EXPECT_EQ(flags.vop, c.expected.vop) << c.name;
        EXPECT_EQ(flags.motion, c.expected.motion) << c.name;
    }
}

}  // namespace
