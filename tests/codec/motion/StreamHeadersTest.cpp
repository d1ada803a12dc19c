/*
 * Checks two stream header helpers: the encoder build read from user data text and the bit width
 * of a macroblock number.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "codec/motion/StreamHeaders.h"

namespace {

int32_t BuildOf(const char* text, int32_t current = kUnknownEncoderBuild) {
    return EncoderBuildFromUserData(reinterpret_cast<const uint8_t*>(text), std::strlen(text),
                                    current);
}

TEST(StreamHeaders, EncoderBuildComesFromXvidUserData) {
    EXPECT_EQ(BuildOf("XviD0069"), 69);
    EXPECT_EQ(BuildOf("XviD0001"), 1);
    EXPECT_EQ(BuildOf("XviD0001C"), 1);  // cartoon mode
    EXPECT_EQ(BuildOf("XviD"), kUnknownEncoderBuild);
    // Without a digit right after the tag, the build passed in as current comes back.
    EXPECT_EQ(BuildOf("XviDx12", 50), 50);
    EXPECT_EQ(BuildOf("DivX503b1393p", 50), 50);
    EXPECT_EQ(BuildOf("xvid0001"), kUnknownEncoderBuild);
    // A number too large for 32 bits is held at the largest int32_t.
    EXPECT_EQ(BuildOf("XviD99999999999"), 2147483647);
    // The text ends at a zero byte, where the next start code begins.
    const uint8_t cut[] = {'X', 'v', 'i', 'D', 0, 0, 1, '7'};
    EXPECT_EQ(EncoderBuildFromUserData(cut, sizeof(cut), 42), 42);
}

// Numbers count from zero: 64 macroblocks end at 63, which fits 6 bits, while 65 end at 64 and
// need 7. A single macroblock needs none.
TEST(StreamHeaders, MacroblockNumbersTakeTheBitsOfTheLastNumber) {
    const int32_t cases[][2] = {{1, 0},  {2, 1},  {3, 2},  {4, 2},   {5, 3},
                                {64, 6}, {65, 7}, {99, 7}, {396, 9}, {1620, 11}};
    for (const auto& c : cases) {
        EXPECT_EQ(MacroblockNumberBits(c[0]), static_cast<unsigned>(c[1])) << c[0];
    }
}

}  // namespace
