/*
 * Splits a file's length into whole picture records and a remainder.
 */
#include "media/SequenceLayout.h"

int64_t SequenceLayout::PictureCount(int64_t fileLength) const {
    if (recordBytes() <= 0 || fileLength <= headerBytes) {
        return 0;
    }
    return (fileLength - headerBytes) / recordBytes();
}

int64_t SequenceLayout::LeftoverBytes(int64_t fileLength) const {
    if (fileLength <= 0) {
        return 0;
    }
    if (fileLength < headerBytes || recordBytes() <= 0) {
        return fileLength;
    }
    // With a 10-byte header and 100-byte records, 250 bytes hold 2 pictures and leave 250 - 210 =
    // 40.
    return fileLength - RecordOffset(PictureCount(fileLength));
}
