/*
 * Wraps a POSIX descriptor with a write buffer and reports results as FileStatus values. Small
 * writes gather in the buffer; reading, seeking, truncating, asking the size and closing flush it
 * first, so the host's offset and size include them. A buffered write can fail long after the call
 * that supplied its bytes, so the first loss is remembered and returned by later calls until a
 * file is opened anew. In direct mode writes bypass the buffer and report their own status.
 */
#include "media/CEFileSys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace {

// Repeats an open that a signal interrupted. The mode 0666 matters only with O_CREAT, and the
// process umask narrows it. Callers read errno straight after a failure.
int OpenRetrying(const char* name, int flags) {
    int fd = -1;
    do {
        fd = ::open(name, flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

// NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): the buffer is filled before use.
CEFileSys::CEFileSys(bool direct) : direct_(direct) {}

// A loss found here reaches no caller; to learn of it, call Close first.
CEFileSys::~CEFileSys() {
    if (IsOpen()) {
        Flush();
        ::close(handle_);
    }
}

FileStatus CEFileSys::Open(const std::string& name, bool create) {
    // With a file already open, the name and the create flag are ignored and the open file stays.
    if (IsOpen()) {
        return FileOk;
    }
    // Both ways ask for reading and writing, so a read-only file does not open. Creating empties
    // an existing file.
    const int fd = OpenRetrying(name.c_str(), create ? (O_RDWR | O_CREAT | O_TRUNC) : O_RDWR);
    if (fd < 0) {
        const FileStatus status = FileStatusFromErrno(errno);
        if (create) {
            return status == FileAccessDenied ? FileAccessDenied : FileIoError;
        }
        return status == FileNotFound ? FileNotFound : FileIoError;
    }
    handle_ = fd;
    pending_ = 0;
    lostWrite_ = FileOk;
    lostError_ = 0;
    return FileOk;
}

FileStatus CEFileSys::Close() {
    if (!IsOpen()) {
        return FileNotOpen;
    }
    Flush();
    // On Linux the descriptor is released even when close reports EINTR. Closing again could hit a
    // descriptor opened elsewhere since, so it is neither retried nor counted as a loss.
    if (::close(handle_) != 0 && errno != EINTR) {
        RememberLoss(FileStatusFromErrno(errno) == FileDiskFull ? FileDiskFull : FileIoError);
    }
    handle_ = -1;
    return lostWrite_;
}

FileStatus CEFileSys::Read(void* destination, int32_t* count) {
    if (!IsOpen()) {
        return FileNotOpen;
    }
    // Pending bytes belong before the current position, so they must go out before the host reads
    // from its own offset.
    Flush();
    const int32_t wanted = std::max<int32_t>(*count, 0);
    auto* bytes = static_cast<uint8_t*>(destination);
    int32_t done = 0;
    while (done < wanted) {
        const ssize_t got = ::read(handle_, bytes + done, static_cast<size_t>(wanted - done));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            *count = done;
            return FileIoError;
        }
        // The end of the file is no error: asking for 100 bytes with 30 left sets the count to 30.
        if (got == 0) {
            break;
        }
        done += static_cast<int32_t>(got);
    }
    *count = done;
    return lostWrite_;
}

FileStatus CEFileSys::Write(const void* source, int32_t* count) {
    if (!IsOpen()) {
        return FileNotOpen;
    }
    const auto* bytes = static_cast<const uint8_t*>(source);
    if (direct_) {
        int32_t written = 0;
        const FileStatus status = WriteAll(bytes, std::max<int32_t>(*count, 0), &written);
        *count = written;
        return status;
    }
    int32_t remaining = *count;
    while (remaining > 0) {
        // Only with an empty buffer may bytes go straight out; otherwise they would overtake those
        // still pending.
        if (pending_ == 0 && remaining >= kBufferBytes) {
            // Whole buffers of the caller's bytes go to the host from where they are, as the
            // buffer would send them: copying a picture into it first costs a copy of every
            // byte and leaves the file as it is.
            const int32_t whole = remaining - remaining % kBufferBytes;
            int32_t written = 0;
            RememberLoss(WriteAll(bytes, whole, &written));
            bytes += whole;
            remaining -= whole;
            continue;
        }
        const int32_t chunk = std::min(remaining, kBufferBytes - pending_);
        std::memcpy(buffer_.data() + pending_, bytes, static_cast<size_t>(chunk));
        pending_ += chunk;
        bytes += chunk;
        remaining -= chunk;
        // Flushing as soon as the buffer is full keeps room for at least one byte on the next
        // pass, so the loop always advances.
        if (pending_ == kBufferBytes) {
            Flush();
        }
    }
    return lostWrite_;
}

FileStatus CEFileSys::Truncate(int32_t length) {
    if (!IsOpen()) {
        return FileNotOpen;
    }
    int32_t position = length;
    // Seek flushes first, so no buffered byte lands beyond the cut afterwards, and it leaves the
    // position at the new end.
    if (Seek(&position, SEEK_SET) == FileOk) {
        if (::ftruncate(handle_, length) != 0) {
            return FileIoError;
        }
    }
    return lostWrite_;
}

FileStatus CEFileSys::Seek(int32_t* position, int32_t origin) {
    if (!IsOpen() || origin < 0 || origin > 2) {
        *position = -1;
        return FileIoError;
    }
    Flush();
    static_assert(SEEK_SET == 0 && SEEK_CUR == 1 && SEEK_END == 2);
    // With 10 bytes flushed just now at offset 100, a move of 0 from the current position gives
    // 110. The origin goes to the host unchanged, which the assertion above guards.
    const off_t moved = ::lseek(handle_, *position, origin);
    if (moved < 0 || moved > std::numeric_limits<int32_t>::max()) {
        *position = -1;
        return FileIoError;
    }
    *position = static_cast<int32_t>(moved);
    return lostWrite_;
}

bool CEFileSys::Exists(const std::string& name) {
    const int fd = OpenRetrying(name.c_str(), O_RDONLY);
    if (fd < 0) {
        // A file that exists but may not be opened still counts as existing; only ENOENT means it
        // is absent.
        return errno != ENOENT;
    }
    ::close(fd);
    return true;
}

int32_t CEFileSys::GetSize() {
    if (!IsOpen()) {
        return -1;
    }
    Flush();
    struct stat info {};
    if (::fstat(handle_, &info) != 0 || info.st_size > std::numeric_limits<int32_t>::max()) {
        return -1;
    }
    return static_cast<int32_t>(info.st_size);
}

void CEFileSys::Flush() {
    if (direct_ || pending_ <= 0) {
        return;
    }
    int32_t written = 0;
    const FileStatus status = WriteAll(buffer_.data(), pending_, &written);
    // The buffer is emptied even when the write failed: the bytes are dropped, not retried, and
    // the loss is remembered.
    pending_ = 0;
    RememberLoss(status);
}

// The host may accept fewer bytes than offered; if it takes 60 of 100, the next pass offers the
// other 40. The count written is set on failure too.
FileStatus CEFileSys::WriteAll(const uint8_t* bytes, int32_t count, int32_t* written) {
    int32_t done = 0;
    while (done < count) {
        const ssize_t put = ::write(handle_, bytes + done, static_cast<size_t>(count - done));
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            *written = done;
            return FileStatusFromErrno(errno) == FileDiskFull ? FileDiskFull : FileIoError;
        }
        if (put == 0) {
            // A device that accepts nothing without an error would loop forever.
            *written = done;
            // A write that returns 0 sets no errno, and RememberLoss stores errno, so one is
            // supplied.
            errno = EIO;
            return FileIoError;
        }
        done += static_cast<int32_t>(put);
    }
    *written = done;
    return FileOk;
}

void CEFileSys::RememberLoss(FileStatus status) {
    // Keeps the first failure only. It reads errno, so nothing that could change errno may come
    // between the failing call and this one.
    if (status != FileOk && lostWrite_ == FileOk) {
        lostWrite_ = status;
        lostError_ = errno;
    }
}
