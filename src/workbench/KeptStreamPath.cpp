/*
 * Builds a stream's file name by splitting the destination before its extension and putting the
 * GOP number and the rate between the two parts.
 */
#include "workbench/KeptStreamPath.h"

#include "workbench/FormatText.h"

namespace {

std::string KbpsText(int32_t bitRateBps) {
    const int64_t rate = bitRateBps;
    const int64_t magnitude = rate < 0 ? -rate : rate;
    // The sign is written separately because the division would lose it: -500 gives "-0.5".
    std::string text = std::string(rate < 0 ? "-" : "") + std::to_string(magnitude / 1000);
    if (const int64_t fraction = magnitude % 1000; fraction != 0) {
        // Padding to three digits keeps leading zeros before the trailing ones go: 64050 leaves
        // 50, then "050", then "05", giving "64.05".
        std::string digits = FormatText("%03lld", static_cast<long long>(fraction));
        digits.erase(digits.find_last_not_of('0') + 1);
        text += "." + digits;
    }
    return text;
}

}  // namespace

std::string KeptStreamPath(const std::string& destination, int32_t gopIndex, int32_t bitRateBps) {
    const size_t slash = destination.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = destination.rfind('.');
    // A dot that opens the name, as in ".mp4", marks a hidden file, not an extension.
    if (dot == std::string::npos || dot <= nameStart) {
        dot = destination.size();
    }
    return destination.substr(0, dot) + FormatText(".gop%02d.", gopIndex + 1) +
           KbpsText(bitRateBps) + "kbps" + destination.substr(dot);
}
