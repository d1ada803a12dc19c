#include <gtest/gtest.h>

#include <limits>

#include "settings/ParseIntegerText.h"

namespace {

constexpr int32_t kNothing = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

TEST(ParseIntegerText, DecimalHexadecimalAndNothing) {
    const std::pair<const char*, int32_t> cases[] = {
        {"352", 352},
        {"  288", 288},
        {"\t-17", -17},
        {"+5", 5},
        {"900000 bps", 900000},
        {"12abc", 12},
        {"0", 0},
        {"-0", 0},
        {"0x1F", 31},
        {"0X1f", 31},
        {"0x160", 352},
        {"0x7fffffff", kMax},
        {"0x80000000", kNothing},
        {"0xffffffff", -1},
        {"0x1ffffffff", -1},  // saturates at 32 bits
        {"0x10g", 16},        // reading stops at the first non-digit
        {"2147483647", kMax},
        {"2147483648", kMax},  // saturates like strtol with a 32-bit long
        {"99999999999999999999", kMax},
        {"-2147483648", kNothing},
        {"-2147483649", kNothing},
        {"", kNothing},
        {"abc", kNothing},
        {"-", kNothing},
        {"0x", kNothing},
        {"0xg", kNothing},
        {" 0x10", kNothing},   // the hexadecimal pattern starts at the first character
        {"12 0x5", kNothing},  // any "0x" makes the text hexadecimal
        {"x10", kNothing},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ParseIntegerText(text), expected) << '"' << text << '"';
    }
}

}  // namespace
