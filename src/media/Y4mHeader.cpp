/*
 * Turns the text line at the start of a y4m file into a Y4mHeader, and writes such a line.
 * ParseY4mHeader finds the line, cuts it at spaces and hands each field to ParseField, which
 * checks a value by itself; rules about the finished header, such as a size being present and
 * even, come after the last field. The first failure stops the parsing with one message in error.
 * FRAME lines are only measured, their parameters not read.
 */
#include "media/Y4mHeader.h"

#include <array>
#include <charconv>

namespace {

// The 4:2:0 chroma sitings; they differ only in where chroma samples sit, which the
// planar layout read here does not depend on.
constexpr std::array<std::string_view, 4> kChroma420{"420jpeg", "420", "420mpeg2", "420paldv"};

std::optional<int32_t> Number(std::string_view text) {
    int32_t value = 0;
    // from_chars takes a minus sign but no plus sign or leading space, and stops at the first
    // other character, so the end check refuses "25x". Empty text and values beyond int32_t come
    // back as an error status.
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (status != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// "N:D" with both parts not negative.
bool ParseRatio(std::string_view text, int32_t& numerator, int32_t& denominator) {
    // The split is at the first colon, so in "30:1:2" the second part "1:2" is no number and the
    // ratio is refused. The outputs are written only when both parts hold.
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    const auto n = Number(text.substr(0, colon));
    const auto d = Number(text.substr(colon + 1));
    if (!n || !d || *n < 0 || *d < 0) {
        return false;
    }
    numerator = *n;
    denominator = *d;
    return true;
}

// What the letters of the fields that may appear once name, for a message.
const char* FieldName(char letter) {
    // X gets no name, so ParseY4mHeader lets it repeat. An unknown letter gets none either and is
    // refused by ParseField.
    switch (letter) {
        case 'W':
            return "width (W)";
        case 'H':
            return "height (H)";
        case 'F':
            return "picture rate (F)";
        case 'A':
            return "sample aspect (A)";
        case 'I':
            return "interlacing (I)";
        case 'C':
            return "chroma format (C)";
        default:
            return nullptr;
    }
}

bool ParseSide(std::string_view value, const char* name, int32_t& side, std::string& error) {
    const auto number = Number(value);
    // With zero refused here, a side of 0 after parsing can only mean that the field was absent.
    if (!number || *number <= 0 || *number > kLargestPictureSide) {
        error = std::string("the y4m header's ") + name + " " + QuotedY4mText(value) +
                " is no size from 1 to " + std::to_string(kLargestPictureSide);
        return false;
    }
    side = *number;
    return true;
}

bool ParseField(std::string_view field, Y4mHeader& header, std::string& error) {
    // front needs a field of at least one character, which the caller's skipping of spaces
    // ensures.
    const char letter = field.front();
    const std::string_view value = field.substr(1);
    switch (letter) {
        case 'W':
            return ParseSide(value, "width", header.width, error);
        case 'H':
            return ParseSide(value, "height", header.height, error);
        case 'F':
            // 0:0 stands for an unknown rate and passes, as does 30000:1001, while 25:0 or 0:1 is
            // refused because just one part is zero.
            if (!ParseRatio(value, header.rateNumerator, header.rateDenominator) ||
                (header.rateNumerator == 0) != (header.rateDenominator == 0)) {
                error = "the y4m header's picture rate " + QuotedY4mText(value) + " is no ratio N:D";
                return false;
            }
            return true;
        case 'A':
            if (!ParseRatio(value, header.aspectNumerator, header.aspectDenominator)) {
                error = "the y4m header's sample aspect " + QuotedY4mText(value) + " is no ratio N:D";
                return false;
            }
            return true;
        case 'I':
            if (value.size() != 1 ||
                std::string_view("ptbm?").find(value[0]) == std::string_view::npos) {
                error =
                    "the y4m header's interlacing " + QuotedY4mText(value) + " is none of p, t, b, m, ?";
                return false;
            }
            header.interlacing = value[0];
            return true;
        case 'C':
            header.chroma = std::string(value);
            return true;
        case 'X':
            header.extensions.emplace_back(value);
            return true;
        default:
            error = "the y4m header has an unknown field " + QuotedY4mText(field);
            return false;
    }
}

bool IsChroma420(std::string_view chroma) {
    for (std::string_view known : kChroma420) {
        // The whole name must match, so 420p10, whose samples are wider, is not taken for plain
        // 420.
        if (chroma == known) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<Y4mHeader> ParseY4mHeader(std::string_view bytes, std::string& error) {
    if (!bytes.starts_with(Y4mHeader::kSignature)) {
        error = "the file does not start with YUV4MPEG2";
        return std::nullopt;
    }
    // bytes may go on past the header, so the search stops at kLongestLine. Without a line feed,
    // the length tells which message fits: fewer than 4096 bytes means that the file itself ran
    // out.
    const std::string_view window = bytes.substr(0, Y4mHeader::kLongestLine);
    const size_t end = window.find('\n');
    if (end == std::string_view::npos) {
        error = bytes.size() < Y4mHeader::kLongestLine
                    ? "the file ends inside its y4m header"
                    : "the y4m header does not end within its first " +
                          std::to_string(Y4mHeader::kLongestLine) + " bytes";
        return std::nullopt;
    }
    const std::string_view line = window.substr(0, end);
    // The signature must be a whole word: YUV4MPEG2X is refused, while a bare YUV4MPEG2 passes
    // here and fails later for want of a size.
    if (line.size() > Y4mHeader::kSignature.size() && line[Y4mHeader::kSignature.size()] != ' ') {
        error = "the file does not start with YUV4MPEG2";
        return std::nullopt;
    }
    // Checked before the fields, or the CR would end up in the last field's value and give a
    // misleading message.
    if (line.ends_with('\r')) {
        error = "the y4m header ends in CR LF; y4m lines end in LF alone";
        return std::nullopt;
    }
    Y4mHeader header;
    std::string seen;
    size_t position = Y4mHeader::kSignature.size();
    while (position < line.size()) {
        if (line[position] == ' ') {
            ++position;
            continue;
        }
        // For "YUV4MPEG2 W352 H288" the first field runs from 10 to 14. The last one finds no
        // space, and npos is cut down to the line's length, 19.
        const size_t fieldEnd = std::min(line.find(' ', position), line.size());
        const std::string_view field = line.substr(position, fieldEnd - position);
        if (const char* once = FieldName(field.front()); once != nullptr) {
            if (seen.find(field.front()) != std::string::npos) {
                error = std::string("the y4m header names its ") + once + " twice";
                return std::nullopt;
            }
            seen.push_back(field.front());
        }
        if (!ParseField(field, header, error)) {
            return std::nullopt;
        }
        position = fieldEnd;
    }
    if (header.width == 0 || header.height == 0) {
        error = "the y4m header names no width (W) or no height (H)";
        return std::nullopt;
    }
    if (!IsChroma420(header.chroma)) {
        error = "the y4m chroma format " + header.chroma +
                " is not supported: only 4:2:0 (C420jpeg, C420, C420mpeg2, C420paldv) is";
        return std::nullopt;
    }
    // 4:2:0 halves the chroma planes in both directions, so an odd side would leave half a sample.
    if (header.width % 2 != 0 || header.height % 2 != 0) {
        error = "the y4m picture size " + std::to_string(header.width) + " x " +
                std::to_string(header.height) + " is odd; only even sizes are supported";
        return std::nullopt;
    }
    header.headerBytes = static_cast<int32_t>(end + 1);
    return header;
}

std::optional<int32_t> Y4mFrameHeaderLength(std::string_view bytes) {
    constexpr std::string_view kFrame = "FRAME";
    // A longer word such as FRAMES is refused. "FRAME\n" gives 6 and "FRAME Ip\n" gives 9.
    if (!bytes.starts_with(kFrame) || bytes.size() <= kFrame.size() ||
        (bytes[kFrame.size()] != ' ' && bytes[kFrame.size()] != '\n')) {
        return std::nullopt;
    }
    const size_t end = bytes.substr(0, Y4mHeader::kLongestLine).find('\n');
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    return static_cast<int32_t>(end + 1);
}

std::string FormatY4mHeader(FrameGeometry geometry, int32_t rateNumerator,
                            int32_t rateDenominator) {
    // For 352 x 288 at 25:1 the line is "YUV4MPEG2 W352 H288 F25:1 Ip A1:1 C420jpeg" with its line
    // feed.
    return "YUV4MPEG2 W" + std::to_string(geometry.width) + " H" + std::to_string(geometry.height) +
           " F" + std::to_string(rateNumerator) + ":" + std::to_string(rateDenominator) +
           " Ip A1:1 C420jpeg\n";
}

std::string QuotedY4mText(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control bytes;
        // as unsigned they are copied unchanged, which keeps UTF-8 text whole.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r') {
            quoted += "\\r";
        } else if (c == '\0') {
            quoted += "\\0";
        } else if (byte < 0x20 || byte == 0x7f) {
            constexpr char kDigits[] = "0123456789abcdef";
            quoted += "\\x";
            quoted.push_back(kDigits[byte >> 4]);
            quoted.push_back(kDigits[byte & 0xf]);
        } else {
            quoted.push_back(c);
        }
    }
    quoted.push_back('"');
    return quoted;
}
