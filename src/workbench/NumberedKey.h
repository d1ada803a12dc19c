#pragma once

#include <string>
#include <string_view>

// Keys of the numbered families: "SINGLE PASS BR1", "GOP STRUCT FORMAT3", "MAX FRAMES IN
// GOP 7" and so on; the GOP length keys carry a space before their number.
inline std::string BitRateKey(int number) {
    return "SINGLE PASS BR" + std::to_string(number);
}
inline std::string GopFormatKey(int number) {
    return "GOP STRUCT FORMAT" + std::to_string(number);
}
inline std::string GopLengthKey(int number) {
    return "MAX FRAMES IN GOP " + std::to_string(number);
}
