/*
 * Pins down how the name of a kept stream is built from its destination, GOP index and bit rate,
 * and that close rates do not share a name.
 */
#include <gtest/gtest.h>

#include "workbench/KeptStreamPath.h"

namespace {

TEST(KeptStreamPathTest, PutsTheGopStructureAndTheRateBeforeTheExtension) {
    // The index counts from 0 and is printed from 01, so 9 gives gop10. The rate is divided by
    // 1000 without trailing zeros: 95050 gives 95.05. A dot in a folder name or at the start of a
    // file name begins no extension.
    const struct {
        const char* destination;
        int32_t gopIndex;
        int32_t bitRate;
        const char* expected;
    } cases[] = {
        {"out/clip.mp4", 0, 900000, "out/clip.gop01.900kbps.mp4"},
        {"out/clip.mp4", 9, 450000, "out/clip.gop10.450kbps.mp4"},
        {"out/clip.mp4", 1, 95500, "out/clip.gop02.95.5kbps.mp4"},
        {"out/clip.mp4", 1, 95050, "out/clip.gop02.95.05kbps.mp4"},
        {"out/clip.mp4", 1, 999, "out/clip.gop02.0.999kbps.mp4"},
        {"out/clip", 0, 64000, "out/clip.gop01.64kbps"},
        {"a.b/clip", 0, 64000, "a.b/clip.gop01.64kbps"},
        {"out/.hidden", 0, 64000, "out/.hidden.gop01.64kbps"},
        {"clip.m4v", 2, 1000, "clip.gop03.1kbps.m4v"},
        {"clip.tar.m4v", 0, 1000, "clip.tar.gop01.1kbps.m4v"},
        {"clip.mp4", 0, -1500, "clip.gop01.-1.5kbps.mp4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeptStreamPath(c.destination, c.gopIndex, c.bitRate), c.expected)
            << c.destination << " " << c.gopIndex << " " << c.bitRate;
    }
}

TEST(KeptStreamPathTest, RatesThatDifferByOneBitPerSecondGetNamesOfTheirOwn) {
    EXPECT_NE(KeptStreamPath("c.mp4", 0, 100000), KeptStreamPath("c.mp4", 0, 100001));
    // These become 100.01 and 100.1, so the zero inside the fraction has to stay.
    EXPECT_NE(KeptStreamPath("c.mp4", 0, 100010), KeptStreamPath("c.mp4", 0, 100100));
}

}  // namespace
