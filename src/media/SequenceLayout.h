#pragma once

#include <cstdint>

// Where the pictures of a sequence file lie: after a header of headerBytes, one record
// per picture, each a picture header (a .y4m FRAME line; none in a raw file) and then
// the picture's Y, U and V planes.
struct SequenceLayout {
    int64_t headerBytes = 0;
    int32_t pictureHeaderBytes = 0;
    int32_t pictureBytes = 0;

    int64_t recordBytes() const { return int64_t{pictureHeaderBytes} + pictureBytes; }
    // Offset of picture k's record.
    int64_t RecordOffset(int64_t k) const { return headerBytes + k * recordBytes(); }
    // Whole pictures in a file of this length.
    int64_t PictureCount(int64_t fileLength) const;
    // Bytes after the last whole picture: a partial picture, or a sign that the size is
    // wrong. Also all of a file shorter than its header.
    int64_t LeftoverBytes(int64_t fileLength) const;
};
