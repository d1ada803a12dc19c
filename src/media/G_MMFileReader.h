#pragma once

#include <cstdint>

#include "media/FrameGeometry.h"
#include "media/MediaFileType.h"
#include "media/SourceFile.h"
#include "media/StreamEndpoints.h"

// Cuts a plain media file into samples by its file type. It works on a file that someone
// else opened and leaves it open, positioned at its first byte, when it goes.
class G_MMFileReader final : public AVFileReader {
public:
    explicit G_MMFileReader(SourceFile& source) : source_(source) {}
    ~G_MMFileReader() override;

    bool Init(MediaFileType fileType, int32_t width, int32_t height);
    void CreateReaders(bool videoOnly);

    bool ReadAudio(uint8_t* buffer, int32_t* count) override;
    bool ReadVideo(uint8_t* buffer, int32_t* count) override;
    // A plain file has no frame index to reposition through.
    int32_t SeekAudioStart() override { return -1; }
    int32_t SeekVideoStart() override { return -1; }

private:
    // Reads exactly count bytes unless the file ends first; answers the bytes read.
    int32_t ReadBytes(uint8_t* buffer, int32_t count);

    SourceFile& source_;
    MediaFileType fileType_ = VIDEO_RAW_FILE;
    FrameGeometry geometry_;
};
