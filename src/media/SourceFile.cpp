/*
 * Wraps one POSIX descriptor for reading, together with an optional second identity: the device
 * and inode of the file its content came from. Open, Adopt and OpenAnother each close what the
 * target held before filling it again, and Close clears both parts. IsSameFile compares a path
 * with either identity, so an adopted file is recognised by its origin's name too.
 */
#include "media/SourceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

bool SameIdentity(const struct stat& first, const struct stat& second) {
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

SourceFile::~SourceFile() {
    Close();
}

FileStatus SourceFile::Open(const std::string& path) {
    Close();
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // A disk-full answer would mislead a caller that only reads, so it becomes FileIoError.
        const FileStatus status = FileStatusFromErrno(errno);
        return status == FileDiskFull ? FileIoError : status;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        // A folder opens without error under O_RDONLY, so it is turned away here. The reason is
        // put aside before close, which may set errno itself, and restored for the caller.
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        errno = error;
        return FileIoError;
    }
    handle_ = fd;
    return FileOk;
}

void SourceFile::Adopt(int fd, const std::string& origin) {
    Close();
    handle_ = fd;
    struct stat info {};
    // When origin cannot be looked up, hasOrigin_ stays false from Close and the descriptor's own
    // identity alone counts.
    if (::stat(origin.c_str(), &info) == 0) {
        hasOrigin_ = true;
        originDevice_ = static_cast<uint64_t>(info.st_dev);
        originInode_ = static_cast<uint64_t>(info.st_ino);
    }
}

FileStatus SourceFile::OpenAnother(SourceFile& other) const {
    other.Close();
    if (!IsOpen()) {
        return FileIoError;
    }
    // A new open file description through the descriptor's own entry, so that the file is
    // the one this holds open even when its name has since gone or names another file.
    const std::string entry = "/proc/self/fd/" + std::to_string(handle_);
    int fd = -1;
    do {
        fd = ::open(entry.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return FileStatusFromErrno(errno);
    }
    other.handle_ = fd;
    other.hasOrigin_ = hasOrigin_;
    other.originDevice_ = originDevice_;
    other.originInode_ = originInode_;
    return FileOk;
}

void SourceFile::Close() {
    if (handle_ >= 0) {
        ::close(handle_);
        handle_ = -1;
    }
    hasOrigin_ = false;
}

int32_t SourceFile::Read(void* buffer, int32_t count) {
    if (!IsOpen() || count < 0) {
        return -1;
    }
    auto* bytes = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    while (done < count) {
        const ssize_t got = ::read(handle_, bytes + done, static_cast<size_t>(count - done));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Bytes already read are not lost to a later error: with 100 asked for, 60 read and
            // then a failure, the answer is 60, and the next call meets the error if it persists.
            return done > 0 ? done : -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<int32_t>(got);
    }
    return done;
}

bool SourceFile::SeekToStart() {
    return IsOpen() && ::lseek(handle_, 0, SEEK_SET) == 0;
}

bool SourceFile::Seek(int64_t offset) {
    return IsOpen() && offset >= 0 &&
           ::lseek(handle_, static_cast<off_t>(offset), SEEK_SET) == offset;
}

int64_t SourceFile::GetLength() const {
    struct stat info {};
    if (!IsOpen() || ::fstat(handle_, &info) != 0) {
        return -1;
    }
    return static_cast<int64_t>(info.st_size);
}

bool SourceFile::IsSameFile(const std::string& path) const {
    struct stat open {};
    struct stat named {};
    if (!IsOpen() || ::fstat(handle_, &open) != 0 || ::stat(path.c_str(), &named) != 0) {
        return false;
    }
    // An adopted descriptor may have another inode than the file its bytes came from, so a match
    // with either one counts.
    if (hasOrigin_ && static_cast<uint64_t>(named.st_dev) == originDevice_ &&
        static_cast<uint64_t>(named.st_ino) == originInode_) {
        return true;
    }
    return SameIdentity(open, named);
}

bool PathsNameTheSameFile(const std::string& first, const std::string& second) {
    struct stat one {};
    struct stat other {};
    return ::stat(first.c_str(), &one) == 0 && ::stat(second.c_str(), &other) == 0 &&
           SameIdentity(one, other);
}
