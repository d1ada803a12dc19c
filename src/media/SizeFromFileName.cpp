/*
 * Guesses a picture size from a file's name alone, without opening the file. The name is stripped
 * of folders and extension and lowered, then searched twice: for typed sizes such as 352x288 and
 * for known names such as cif. Both searches add to one list, and an answer comes out only when
 * all entries agree and the size is plausible. So "clip_352x288_cif.yuv" gives 352x288, while
 * "clip_qcif_352x288.yuv" gives none.
 */
#include "media/SizeFromFileName.h"

#include <array>
#include <cctype>
#include <string>
#include <vector>

namespace {

struct NamedSize {
    std::string_view name;
    int32_t width;
    int32_t height;
    // Whether a picture rate may follow the name (1080p50, vga30).
    bool rateMayFollow;
};

// Names must be in lower case, since they are compared with a lowered file name.
constexpr std::array<NamedSize, 12> kNamedSizes{{
    {"sqcif", 128, 96, false},
    {"qcif", 176, 144, false},
    {"cif", 352, 288, false},
    {"4cif", 704, 576, false},
    {"16cif", 1408, 1152, false},
    {"sif", 352, 240, false},
    {"qvga", 320, 240, false},
    {"vga", 640, 480, true},
    {"720p", 1280, 720, true},
    {"1080p", 1920, 1080, true},
    {"1080i", 1920, 1080, true},
    {"2160p", 3840, 2160, true},
}};

constexpr int32_t kSmallestSide = 16;
constexpr int32_t kLargestSide = kLargestPictureSide;

bool IsDigit(char c) {
    // The cast matters: isdigit is undefined for negative values, which a plain char can hold for
    // bytes outside ASCII.
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

bool IsSeparator(char c) {
    return !std::isalnum(static_cast<unsigned char>(c));
}

std::string_view BaseName(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    if (slash != std::string_view::npos) {
        path.remove_prefix(slash + 1);
    }
    // The extension is no part of the name: "clip.cif" is a file of type cif, not a size.
    const size_t dot = path.find_last_of('.');
    // Only the last extension goes, so "a.cif.yuv" still yields the word cif. A dot in first place
    // is kept, as cutting there would leave no name.
    if (dot != std::string_view::npos && dot > 0) {
        path = path.substr(0, dot);
    }
    return path;
}

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lowered;
}

// Digits standing for one side; none when absent or too long to be a picture side.
std::optional<int32_t> Side(std::string_view digits) {
    // Five digits reach at most 99999, so the sum below cannot overflow; sides that are too large
    // are turned down later by Plausible.
    if (digits.empty() || digits.size() > 5) {
        return std::nullopt;
    }
    int32_t value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

// Every "WxH" not glued to further digits on either side.
void FindTypedSizes(std::string_view name, std::vector<FrameGeometry>& found) {
    // The bounds leave a character on both sides of x, so the neighbour checks stay inside the
    // name. Digits may serve two matches: "352x288x30" gives 352x288 and 288x30, which disagree,
    // so the whole guess ends in none.
    for (size_t x = 1; x + 1 < name.size(); ++x) {
        if (name[x] != 'x' || !IsDigit(name[x - 1]) || !IsDigit(name[x + 1])) {
            continue;
        }
        size_t begin = x;
        while (begin > 0 && IsDigit(name[begin - 1])) {
            --begin;
        }
        size_t end = x + 1;
        while (end < name.size() && IsDigit(name[end])) {
            ++end;
        }
        const auto width = Side(name.substr(begin, x - begin));
        const auto height = Side(name.substr(x + 1, end - x - 1));
        if (width && height) {
            found.push_back(FrameGeometry{*width, *height});
        }
    }
}

// A size name counts only as a whole word; a picture rate may follow it (1080p50).
void FindNamedSizes(std::string_view name, std::vector<FrameGeometry>& found) {
    size_t begin = 0;
    while (begin < name.size()) {
        while (begin < name.size() && IsSeparator(name[begin])) {
            ++begin;
        }
        size_t end = begin;
        while (end < name.size() && !IsSeparator(name[end])) {
            ++end;
        }
        const std::string_view word = name.substr(begin, end - begin);
        for (const NamedSize& size : kNamedSizes) {
            // For "1080p50" the search starts after "1080p" and finds only digits, so it counts as
            // 1920x1080. "cif30" matches nothing, because cif takes no rate.
            if (word == size.name || (size.rateMayFollow && word.starts_with(size.name) &&
                                      word.find_first_not_of("0123456789", size.name.size()) ==
                                          std::string_view::npos)) {
                found.push_back(FrameGeometry{size.width, size.height});
            }
        }
        begin = end;
    }
}

bool Plausible(const FrameGeometry& size) {
    // Sides must be even because 4:2:0 chroma planes have half the width and half the height.
    return size.width >= kSmallestSide && size.height >= kSmallestSide &&
           size.width <= kLargestSide && size.height <= kLargestSide && size.width % 2 == 0 &&
           size.height % 2 == 0;
}

}  // namespace

std::optional<FrameGeometry> GuessSizeFromFileName(std::string_view path) {
    const std::string name = Lowered(BaseName(path));
    std::vector<FrameGeometry> found;
    FindTypedSizes(name, found);
    FindNamedSizes(name, found);
    if (found.empty()) {
        return std::nullopt;
    }
    // Repeats of one size are fine; a single differing entry makes the name ambiguous. Once this
    // loop passes, checking the first entry for plausibility covers them all.
    for (const FrameGeometry& size : found) {
        if (size.width != found.front().width || size.height != found.front().height) {
            return std::nullopt;
        }
    }
    if (!Plausible(found.front())) {
        return std::nullopt;
    }
    return found.front();
}
