/*
 * Turns a GOP text into a fixed array of picture types and then walks such an array one picture
 * per call. The walk keeps no state of its own: the caller owns position and hands it back with
 * the pattern and length each time, so a pattern swapped in midway is entered at the old position
 * unless the caller resets it.
 */
#include "codec/GopPattern.h"

#include <algorithm>
#include <cctype>

namespace {

int32_t PictureTypeOfLetter(char letter) {
    switch (std::toupper(static_cast<unsigned char>(letter))) {
        case 'P':
            return kPictureP;
        case 'B':
            return kPictureB;
        case 'S':
            return kPictureS;
        default:
            return kPictureI;
    }
}

}  // namespace

GopPattern EmptyGopPattern() {
    GopPattern pattern{};
    pattern.fill(kGopEmptyEntry);
    return pattern;
}

GopPattern ParseGopPattern(std::string_view text, int32_t count) {
    GopPattern pattern = EmptyGopPattern();
    if (count < 0) {
        return pattern;
    }
    const size_t wanted = count == 0 ? std::min(text.size(), pattern.size())
                                     : std::min(static_cast<size_t>(count), pattern.size());
    for (size_t entry = 0; entry < wanted; ++entry) {
        pattern[entry] = entry < text.size() ? PictureTypeOfLetter(text[entry]) : kPictureI;
    }
    return pattern;
}

int32_t NextForcedPictureType(const GopPattern& pattern, int32_t length, int32_t& position) {
    constexpr int32_t kEntries = kGopPatternEntries;
    int32_t type = kPictureAuto;
    if (length > 0) {
        const int32_t used = std::min(length, kEntries);
        if (position < 0 || position >= used) {
            position = 0;
        }
        type = pattern[static_cast<size_t>(position)];
        position = position + 1 == used ? 0 : position + 1;
    } else {
        if (pattern[0] == kGopEmptyEntry) {
            return kPictureAuto;
        }
        // A pattern filling all entries has no empty entry to stop at; its end counts as one.
        if (position < 0 || position >= kEntries ||
            pattern[static_cast<size_t>(position)] == kGopEmptyEntry) {
            position = 1;
        }
        type = pattern[static_cast<size_t>(position)];
        ++position;
    }
    return type >= kPictureI && type <= kPictureS ? type : kPictureAuto;
}
