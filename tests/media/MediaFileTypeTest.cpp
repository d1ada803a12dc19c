/*
 * Checks the mapping between media type tags and MediaFileType codes in both directions, including
 * tags that match nothing.
 */
#include <gtest/gtest.h>

#include "media/MediaFileType.h"

namespace {

TEST(MediaFileType, EveryTagMapsToItsCodeAndBack) {
    const std::pair<const char*, MediaFileType> tags[] = {
        {"VIDEO_MP4U_FILE", VIDEO_MP4U_FILE}, {"VIDEO_YUV_FILE", VIDEO_YUV_FILE},
        {"VIDEO_PGM_FILE", VIDEO_PGM_FILE},   {"VIDEO_PNM_FILE", VIDEO_PNM_FILE},
        {"VIDEO_H264_FILE", VIDEO_H264_FILE}, {"AUDIO_PCM_FILE", AUDIO_PCM_FILE},
        {"AUDIO_G729_FILE", AUDIO_G729_FILE},
    };
    for (const auto& [tag, code] : tags) {
        // Starts from a code that is not in the table, so a tag that went unrecognised would show.
        MediaFileType holder = VIDEO_RAW_FILE;
        ApplyMediaFileTag(tag, holder);
        EXPECT_EQ(holder, code) << tag;
        EXPECT_EQ(MediaFileTag(code), tag);
    }
    EXPECT_EQ(MediaFileTag(VIDEO_RAW_FILE), std::nullopt);
}

// Matching is exact: case counts, and a trailing blank is not trimmed. An unknown tag raises no
// error, so the caller keeps whatever the holder had before.
TEST(MediaFileType, UnknownOrMiscasedTagsLeaveTheHolderUnchanged) {
    for (const char* tag : {"TBD", "video_yuv_file", "Video_Yuv_File", "", "VIDEO_YUV_FILE "}) {
        MediaFileType holder = AUDIO_PCM_FILE;
        ApplyMediaFileTag(tag, holder);
        EXPECT_EQ(holder, AUDIO_PCM_FILE) << '"' << tag << '"';
    }
}

}  // namespace
