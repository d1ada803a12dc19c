#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// File layout codes; the tags are how documents and jobs name them.
enum MediaFileType : int32_t {
    VIDEO_MP4U_FILE = 0,
    VIDEO_YUV_FILE = 1,
    VIDEO_PGM_FILE = 2,
    VIDEO_PNM_FILE = 3,
    VIDEO_H264_FILE = 4,
    VIDEO_RAW_FILE = 5,
    AUDIO_PCM_FILE = 6,
    AUDIO_G729_FILE = 7,
};

// Sets holder to the code of tag; a tag that matches none (for example "TBD") leaves
// holder as it was. Matching is exact and case-sensitive.
void ApplyMediaFileTag(std::string_view tag, MediaFileType& holder);

// The tag of a code; VIDEO_RAW_FILE and unknown codes have none.
std::optional<std::string_view> MediaFileTag(MediaFileType code);
