#pragma once

#include <cstdint>

#include "media/MediaFileType.h"
#include "media/SourceFile.h"
#include "media/StreamEndpoints.h"
#include "media/Y4mSource.h"

// Reads the pictures of a .y4m file as a raw sequence reader reads a raw file: per
// picture for VIDEO_YUV_FILE, as one stream of picture bytes for the byte-stream types,
// the FRAME lines left out. Like the plain reader it works on a file someone else opened,
// keeps its own place in it (a document may read the same file in between), and leaves the
// file at its first byte when it goes. A damaged FRAME line ends the reading there.
class Y4mFileReader final : public AVFileReader {
public:
    Y4mFileReader(SourceFile& source, const Y4mSource& layout, MediaFileType fileType,
                  int32_t width, int32_t height);
    ~Y4mFileReader() override;

    bool ReadAudio(uint8_t*, int32_t*) override { return false; }
    bool ReadVideo(uint8_t* buffer, int32_t* count) override;
    int32_t SeekAudioStart() override { return -1; }
    int32_t SeekVideoStart() override { return -1; }
    std::string ReadFailure() const override { return failure_; }

private:
    // Reads up to count picture bytes from the current place; answers the bytes read.
    int32_t ReadPictureBytes(uint8_t* buffer, int32_t count);
    // Checks the FRAME line at the current place and steps over it.
    bool EnterPicture();

    SourceFile& source_;
    SequenceLayout layout_;
    MediaFileType fileType_;
    int64_t picture_ = 0;
    // Bytes of the current picture already read; the record's FRAME line not yet read
    // while it is 0.
    int32_t taken_ = 0;
    bool damaged_ = false;
    std::string failure_;
};
