/*
 * Maps a reference file read-only and hands out pointers straight into the mapping, so no picture
 * is copied. Map settles whether the file is raw, where the layout follows from the geometry given
 * to each later call, or .y4m, where size and layout are kept from its header. Picture turns a
 * display position into an address, and ReleaseBefore uses the same layout to let go of the pages
 * behind a position. Pointers from Picture hold only until the sequence that owns the mapping is
 * destroyed or assigned over.
 */
#include "media/ReferenceSequence.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "media/Y4mSource.h"

std::optional<ReferenceSequence> ReferenceSequence::Map(SourceFile& file, std::string& error) {
    struct stat info {};
    if (!file.IsOpen() || ::fstat(file.NativeHandle(), &info) != 0) {
        error = "it cannot be looked up";
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        error =
            "it is not a regular file, and its pictures are read in display order, not "
            "one after another";
        return std::nullopt;
    }
    ReferenceSequence sequence;
    if (StartsWithY4mSignature(file)) {
        const std::optional<Y4mSource> y4m = ReadY4mSource(file, error);
        if (!y4m) {
            return std::nullopt;
        }
        sequence.y4mGeometry_ = y4m->header.geometry();
        sequence.y4mLayout_ = y4m->layout;
    }
    const auto length = static_cast<size_t>(info.st_size);
    // mmap refuses a length of zero, so an empty file gives a sequence without bytes, for which
    // Picture answers null.
    if (length == 0) {
        return sequence;
    }
    void* mapped = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, file.NativeHandle(), 0);
    if (mapped == MAP_FAILED) {
        error = std::string("it cannot be mapped into memory: ") + std::strerror(errno);
        return std::nullopt;
    }
    // Pictures are read in display order, mostly one after another.
    ::madvise(mapped, length, MADV_SEQUENTIAL);
    sequence.bytes_ = static_cast<const uint8_t*>(mapped);
    sequence.length_ = length;
    return sequence;
}

// Leaves other with null bytes_, so that only one of the two objects unmaps the file.
ReferenceSequence::ReferenceSequence(ReferenceSequence&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)),
      length_(std::exchange(other.length_, 0)),
      released_(std::exchange(other.released_, 0)),
      y4mGeometry_(other.y4mGeometry_),
      y4mLayout_(other.y4mLayout_) {}

ReferenceSequence& ReferenceSequence::operator=(ReferenceSequence&& other) noexcept {
    // Without this check, assigning a sequence to itself would unmap the very bytes it is about to
    // take over.
    if (this != &other) {
        Release();
        bytes_ = std::exchange(other.bytes_, nullptr);
        length_ = std::exchange(other.length_, 0);
        released_ = std::exchange(other.released_, 0);
        y4mGeometry_ = other.y4mGeometry_;
        y4mLayout_ = other.y4mLayout_;
    }
    return *this;
}

ReferenceSequence::~ReferenceSequence() {
    Release();
}

void ReferenceSequence::Release() {
    if (bytes_ != nullptr) {
        ::munmap(const_cast<uint8_t*>(bytes_), length_);
        bytes_ = nullptr;
        length_ = 0;
        released_ = 0;
    }
}

void ReferenceSequence::ReleaseBefore(int64_t k, FrameGeometry geometry) const {
    const int64_t pictureBytes = int64_t{geometry.width} * geometry.height * 3 / 2;
    if (bytes_ == nullptr || k <= 0 || pictureBytes <= 0) {
        return;
    }
    const SequenceLayout layout =
        y4mGeometry_ ? y4mLayout_ : SequenceLayout{0, 0, static_cast<int32_t>(pictureBytes)};
    const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    // Rounded down to a whole page, because the page where picture k starts may also hold the end
    // of picture k - 1. With 4096-byte pages and raw 176x144 pictures of 38016 bytes, k = 1 gives
    // 38016 / 4096 * 4096 = 36864. The minimum keeps a k past the end of the file inside the
    // mapping.
    const auto end = std::min(static_cast<size_t>(layout.RecordOffset(k)), length_) / page * page;
    if (end <= released_) {
        return;
    }
    ::madvise(const_cast<uint8_t*>(bytes_) + released_, end - released_, MADV_DONTNEED);
    released_ = end;
}

const uint8_t* ReferenceSequence::Picture(int64_t k, FrameGeometry geometry) const {
    const int64_t pictureBytes = int64_t{geometry.width} * geometry.height * 3 / 2;
    if (k < 0 || bytes_ == nullptr || geometry.width <= 0 || geometry.height <= 0) {
        return nullptr;
    }
    SequenceLayout layout{0, 0, static_cast<int32_t>(pictureBytes)};
    if (y4mGeometry_) {
        if (y4mGeometry_->width != geometry.width || y4mGeometry_->height != geometry.height) {
            return nullptr;
        }
        layout = y4mLayout_;
    }
    const auto length = static_cast<int64_t>(length_);
    // Must come before the record is looked at: the picture header below is read from the mapping
    // itself.
    if (k >= layout.PictureCount(length)) {
        return nullptr;
    }
    const uint8_t* record = bytes_ + layout.RecordOffset(k);
    const std::string_view pictureHeader(reinterpret_cast<const char*>(record),
                                         static_cast<size_t>(layout.pictureHeaderBytes));
    // Offsets assume records of equal length, so a picture header that does not fit the layout
    // means that the planes cannot be relied on to start here.
    if (y4mGeometry_ && !IsY4mPictureHeader(layout, pictureHeader)) {
        return nullptr;
    }
    return record + layout.pictureHeaderBytes;
}
