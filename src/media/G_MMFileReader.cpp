/*
 * Reads pictures and audio from a source according to the file type and picture size given to
 * Init, which must come first. The audio and video readers made there receive this object.
 * ReadVideo turns each file layout into one contiguous buffer, and all reading passes through
 * ReadBytes.
 */
#include "media/G_MMFileReader.h"

#include <cstdint>

G_MMFileReader::~G_MMFileReader() {
    // Leaves the source rewound for whoever reads it next.
    source_.SeekToStart();
    audioReader_.reset();
    videoReader_.reset();
}

bool G_MMFileReader::Init(MediaFileType fileType, int32_t width, int32_t height) {
    fileType_ = fileType;
    // The size is not checked here; ReadVideo refuses one that gives no usable picture.
    geometry_ = FrameGeometry{width, height};
    CreateReaders(false);
    return true;
}

void G_MMFileReader::CreateReaders(bool videoOnly) {
    if (!videoOnly) {
        audioReader_ = std::make_unique<AudFileReader>(this);
    }
    videoReader_ = std::make_unique<VidFileReader>(this);
}

int32_t G_MMFileReader::ReadBytes(uint8_t* buffer, int32_t count) {
    const int32_t got = source_.Read(buffer, count);
    // A failed read becomes 0 bytes, so callers treat it like the end of the source.
    return got < 0 ? 0 : got;
}

bool G_MMFileReader::ReadVideo(uint8_t* buffer, int32_t* count) {
    const int32_t requested = *count;
    if (requested <= 0) {
        return false;
    }
    const FrameGeometry& g = geometry_;
    switch (fileType_) {
        case VIDEO_YUV_FILE: {
            // A picture layout larger than the caller's buffer is refused rather than
            // written past its end.
            if (g.frameSize() <= 0 || g.frameSize() > requested) {
                return false;
            }
            // One byte is enough for success, and count still reports the full picture size.
            const int32_t got = ReadBytes(buffer, g.frameSize());
            *count = g.frameSize();
            return got > 0;
        }
        case VIDEO_PGM_FILE: {
            if (g.frameSize() <= 0 || g.frameSize() > requested) {
                return false;
            }
            ReadBytes(buffer, g.lumaSize());
            int32_t total = g.lumaSize();
            uint8_t* u = buffer + g.uOffset();
            uint8_t* v = buffer + g.vOffset();
            // The file alternates one U row with one V row, while the buffer keeps the planes
            // apart. For 4x4, luma fills 0 to 15, U starts at 16 and V at 20; two passes of 2 + 2
            // bytes bring the total to 24, the frame size.
            for (int32_t row = 0; row < g.chromaHeight(); ++row) {
                ReadBytes(u, g.chromaWidth());
                ReadBytes(v, g.chromaWidth());
                total += 2 * g.chromaWidth();
                u += g.chromaWidth();
                v += g.chromaWidth();
            }
            *count = total;
            uint8_t extra = 0;
            // Succeeds only if one more byte follows the picture, and that byte is consumed.
            return ReadBytes(&extra, 1) == 1;
        }
        case VIDEO_PNM_FILE: {
            // Three full-size planes, 48 bytes for 4x4, computed in 64 bits so that a large
            // picture cannot overflow past the size check.
            const int64_t layout = int64_t{g.lumaSize()} * 3;
            if (layout <= 0 || layout > requested) {
                return false;
            }
            ReadBytes(buffer, static_cast<int32_t>(layout));
            *count = static_cast<int32_t>(layout);
            uint8_t extra = 0;
            return ReadBytes(&extra, 1) == 1;
        }
        case VIDEO_MP4U_FILE:
        case VIDEO_H264_FILE:
        case VIDEO_RAW_FILE: {
            // These types have no picture size to respect, so the buffer takes what comes and
            // count shrinks to it.
            const int32_t got = ReadBytes(buffer, requested);
            *count = got;
            return got > 0;
        }
        default:
            return false;
    }
}

bool G_MMFileReader::ReadAudio(uint8_t* buffer, int32_t* count) {
    if (fileType_ != AUDIO_PCM_FILE && fileType_ != AUDIO_G729_FILE) {
        return false;
    }
    if (*count <= 0) {
        return false;
    }
    ReadBytes(buffer, *count);
    // True means the type and count were acceptable; how many bytes arrived is not reported.
    return true;
}
