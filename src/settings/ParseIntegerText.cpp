#include "settings/ParseIntegerText.h"

#include <cctype>
#include <cstdint>
#include <limits>
#include <string>

namespace {

constexpr int32_t kNothingRead = std::numeric_limits<int32_t>::min();

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// "0x" at the very start, then hexadecimal digits. Values beyond 32 bits saturate at
// 0xFFFFFFFF and the 32 bits are taken as a signed number, as strtoul into an int does
// with a 32-bit long.
int32_t ReadHex(const std::string& text) {
    if (text.size() < 3 || text[0] != '0' || text[1] != 'x' || HexDigit(text[2]) < 0) {
        return kNothingRead;
    }
    uint64_t value = 0;
    for (size_t i = 2; i < text.size() && HexDigit(text[i]) >= 0; ++i) {
        value = value * 16 + static_cast<uint64_t>(HexDigit(text[i]));
        if (value > 0xFFFFFFFFu) {
            value = 0xFFFFFFFFu;
        }
    }
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// Leading white space, an optional sign, digits. Values beyond the 32-bit range saturate,
// as strtol does with a 32-bit long.
int32_t ReadDecimal(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || std::isdigit(static_cast<unsigned char>(text[i])) == 0) {
        return kNothingRead;
    }
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > kLimit) {
            magnitude = kLimit;
        }
    }
    if (negative) {
        return static_cast<int32_t>(-magnitude);
    }
    return magnitude >= kLimit ? std::numeric_limits<int32_t>::max()
                               : static_cast<int32_t>(magnitude);
}

}  // namespace

int32_t ParseIntegerText(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (lowered.find("0x") != std::string::npos) {
        return ReadHex(lowered);
    }
    return ReadDecimal(lowered);
}
