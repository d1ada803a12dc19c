/*
 * Passes samples unchanged to the destination, but only when the chosen file type fits the stream
 * they come from. The endpoints built here call back into this object, which checks the type
 * before each write.
 */
#include "media/G_MMFileRender.h"

G_MMFileRender::G_MMFileRender(IFileOps& destination, bool videoOnly) : destination_(destination) {
    videoRender_ = std::make_unique<VidFileRender>(this);
    if (!videoOnly) {
        audioRender_ = std::make_unique<AudFileRender>(this);
    }
}

G_MMFileRender::~G_MMFileRender() = default;

bool G_MMFileRender::SetType(MediaFileType fileType) {
    fileType_ = fileType;
    return true;
}

bool G_MMFileRender::WriteThrough(const uint8_t* bytes, int32_t count) {
    int32_t written = count;
    return destination_.Write(bytes, &written) == FileOk;
}

bool G_MMFileRender::WriteAudio(const uint8_t* bytes, int32_t count) {
    // Before SetType the type is -1, which matches neither code, so the write is refused.
    if (fileType_ != AUDIO_PCM_FILE && fileType_ != AUDIO_G729_FILE) {
        return false;
    }
    return WriteThrough(bytes, count);
}

bool G_MMFileRender::WriteVideo(const uint8_t* bytes, int32_t count) {
    if (fileType_ != VIDEO_MP4U_FILE && fileType_ != VIDEO_YUV_FILE) {
        return false;
    }
    return WriteThrough(bytes, count);
}
