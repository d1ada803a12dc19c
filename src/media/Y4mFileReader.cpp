/*
 * Steps through a y4m file record by record, a record being a FRAME line and one picture.
 * ReadVideo serves whole pictures or a byte stream, both through ReadPictureBytes, which calls
 * EnterPicture whenever a new record begins. The place is kept in picture_ and taken_ and sought
 * again before each read, so others may move the shared descriptor between calls.
 */
#include "media/Y4mFileReader.h"

#include <algorithm>
#include <string>

Y4mFileReader::Y4mFileReader(SourceFile& source, const Y4mSource& layout, MediaFileType fileType,
                             int32_t width, int32_t height)
    : source_(source), layout_(layout.layout), fileType_(fileType) {
    // A damaged header, or a job that asks for another size than the header's, reads
    // nothing rather than sheared pictures.
    if (layout_.pictureBytes <= 0 ||
        (fileType_ == VIDEO_YUV_FILE &&
         FrameGeometry{width, height}.frameSize() != layout_.pictureBytes)) {
        damaged_ = true;
    }
    videoReader_ = std::make_unique<VidFileReader>(this);
}

Y4mFileReader::~Y4mFileReader() {
    // source_ is held by reference, so the file must outlive this reader.
    source_.SeekToStart();
}

bool Y4mFileReader::EnterPicture() {
    std::string line(static_cast<size_t>(layout_.pictureHeaderBytes), '\0');
    // A short read here counts as the end: nothing is marked damaged and failure_ stays empty. A
    // FRAME line of another length than the first is damage, since RecordOffset counts on records
    // of one size.
    if (!source_.Seek(layout_.RecordOffset(picture_)) ||
        source_.Read(line.data(), layout_.pictureHeaderBytes) != layout_.pictureHeaderBytes) {
        return false;
    }
    if (!IsY4mPictureHeader(layout_, line)) {
        damaged_ = true;
        failure_ = "picture " + std::to_string(picture_) + " does not start with a FRAME line " +
                   std::to_string(layout_.pictureHeaderBytes) + " bytes long as the first: found " +
                   QuotedY4mText(line.substr(0, line.find('\n')));
        return false;
    }
    return true;
}

int32_t Y4mFileReader::ReadPictureBytes(uint8_t* buffer, int32_t count) {
    int32_t done = 0;
    while (done < count && !damaged_) {
        if (taken_ == 0 && !EnterPicture()) {
            break;
        }
        // With pictures of 100 bytes, a stream request for 150 takes picture 0 and 50 bytes of
        // picture 1; the next call goes on at taken_ 50 without checking the FRAME line again.
        const int64_t at = layout_.RecordOffset(picture_) + layout_.pictureHeaderBytes + taken_;
        const int32_t want = std::min(count - done, layout_.pictureBytes - taken_);
        const int32_t got = source_.Seek(at) ? source_.Read(buffer + done, want) : -1;
        if (got <= 0) {
            break;
        }
        done += got;
        taken_ += got;
        if (taken_ == layout_.pictureBytes) {
            ++picture_;
            taken_ = 0;
        } else if (got < want) {
            break;
        }
    }
    return done;
}

bool Y4mFileReader::ReadVideo(uint8_t* buffer, int32_t* count) {
    const int32_t requested = *count;
    if (requested <= 0) {
        return false;
    }
    switch (fileType_) {
        case VIDEO_YUV_FILE: {
            const int32_t pictureBytes = layout_.pictureBytes;
            if (damaged_ || pictureBytes <= 0 || pictureBytes > requested) {
                return false;
            }
            const int32_t got = ReadPictureBytes(buffer, pictureBytes);
            // A picture cut short by the file's end still counts as one, as in a raw file.
            *count = pictureBytes;
            // A cut picture leaves taken_ above 0, which would make the next call go on inside it.
            // A whole one has already moved picture_ on, so only a cut one is counted here.
            taken_ = 0;
            if (got > 0 && got < pictureBytes) {
                ++picture_;
            }
            return got > 0;
        }
        case VIDEO_MP4U_FILE:
        case VIDEO_H264_FILE:
        case VIDEO_RAW_FILE: {
            const int32_t got = ReadPictureBytes(buffer, requested);
            *count = got;
            return got > 0;
        }
        default:
            return false;
    }
}
