/*
 * Translates between file type codes and their text tags through one table, searched from the top
 * in both directions. The table has no row for VIDEO_RAW_FILE, so that code yields no tag and no
 * tag can set it.
 */
#include "media/MediaFileType.h"

#include <array>
#include <utility>

namespace {

// The matching order of tag lookups.
constexpr std::array<std::pair<std::string_view, MediaFileType>, 7> kTags{{
    {"VIDEO_YUV_FILE", VIDEO_YUV_FILE},
    {"VIDEO_PNM_FILE", VIDEO_PNM_FILE},
    {"VIDEO_H264_FILE", VIDEO_H264_FILE},
    {"VIDEO_PGM_FILE", VIDEO_PGM_FILE},
    {"VIDEO_MP4U_FILE", VIDEO_MP4U_FILE},
    {"AUDIO_PCM_FILE", AUDIO_PCM_FILE},
    {"AUDIO_G729_FILE", AUDIO_G729_FILE},
}};

}  // namespace

void ApplyMediaFileTag(std::string_view tag, MediaFileType& holder) {
    for (const auto& [text, code] : kTags) {
        if (text == tag) {
            holder = code;
            return;
        }
    }
}

std::optional<std::string_view> MediaFileTag(MediaFileType code) {
    for (const auto& [text, tagged] : kTags) {
        if (tagged == code) {
            return text;
        }
    }
    return std::nullopt;
}
