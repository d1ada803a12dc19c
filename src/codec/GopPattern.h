#pragma once

#include <array>
#include <cstdint>
#include <string_view>

inline constexpr int32_t kGopPatternEntries = 20;
inline constexpr int32_t kGopStoredPatterns = 10;
// Marks an entry of a GOP pattern that holds no picture type.
inline constexpr int32_t kGopEmptyEntry = 255;

// Picture types as the codec library numbers them (0 lets the library decide).
enum PictureType : int32_t {
    kPictureAuto = 0,
    kPictureI = 1,
    kPictureP = 2,
    kPictureB = 3,
    kPictureS = 4,
};

using GopPattern = std::array<int32_t, kGopPatternEntries>;

GopPattern EmptyGopPattern();

// Converts a GOP-structure text ("IBBP...") into pattern entries. A positive count takes
// exactly that many characters (at most 20; once the text is exhausted, and for unknown
// letters, the entry is an I); 0 takes the whole text up to 20 characters; a negative
// count yields an empty pattern. Unused entries hold kGopEmptyEntry.
GopPattern ParseGopPattern(std::string_view text, int32_t count);

// Picture type to force for the next picture, advancing position. With length 0 the pattern
// runs to its first empty entry (or its end) and each repetition restarts at entry 1. An
// entry that names no picture type leaves the choice to the library (kPictureAuto).
int32_t NextForcedPictureType(const GopPattern& pattern, int32_t length, int32_t& position);
