#pragma once

#include <cstdint>
#include <string>

#include "media/FileStatus.h"

// An open input file as readers see it: a document's sequence or stream, or a job's
// reference sequence. Readers never open or close it.
class SourceFile {
public:
    SourceFile() = default;
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;
    ~SourceFile();

    // Opens an existing file for reading; on failure errno says why (EISDIR for a folder).
    FileStatus Open(const std::string& path);
    // Takes an open descriptor, which the file closes from then on, holding what was read
    // from origin: origin then counts as this file, so that nothing overwrites it while
    // it is being read.
    void Adopt(int fd, const std::string& origin);
    void Close();
    bool IsOpen() const { return handle_ >= 0; }
    // The descriptor, for mapping the file; -1 when none is open.
    int NativeHandle() const { return handle_; }
    // Opens this file once more into other, with a read position of its own, so that
    // readers on several threads can each go through it; other counts as the same file.
    FileStatus OpenAnother(SourceFile& other) const;

    // Reads up to count bytes, retrying short transfers: the bytes read (0 at the end of
    // the file), or -1 when the host read fails or no file is open.
    int32_t Read(void* buffer, int32_t count);
    bool SeekToStart();
    // Moves to offset bytes from the start; false without an open file or for a bad offset.
    bool Seek(int64_t offset);
    // The length in bytes, or -1 when unknown.
    int64_t GetLength() const;
    // Whether path names this open file, by any name or link: the same device and inode.
    bool IsSameFile(const std::string& path) const;

private:
    int handle_ = -1;
    bool hasOrigin_ = false;
    uint64_t originDevice_ = 0;
    uint64_t originInode_ = 0;
};

// Whether two paths name one file, by any names or links: the same device and inode. False
// when either cannot be looked up, as for a file not yet created.
bool PathsNameTheSameFile(const std::string& first, const std::string& second);
