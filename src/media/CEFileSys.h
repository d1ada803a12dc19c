#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "media/IFileOps.h"

// IFileOps over POSIX calls, with an optional 64 KiB write-behind buffer so that the many
// small writes of a coded stream cost one host write per 64 KiB. Whole buffers of a large
// write (a decoded picture) reach the host straight from the caller's bytes.
class CEFileSys final : public IFileOps {
public:
    static constexpr int32_t kBufferBytes = 65536;

    explicit CEFileSys(bool direct);
    ~CEFileSys() override;

    FileStatus Open(const std::string& name, bool create) override;
    FileStatus Close() override;
    FileStatus Read(void* destination, int32_t* count) override;
    FileStatus Write(const void* source, int32_t* count) override;
    FileStatus Truncate(int32_t length) override;
    FileStatus Seek(int32_t* position, int32_t origin) override;
    bool Exists(const std::string& name) override;
    bool IsOpen() const override { return handle_ >= 0; }
    int32_t GetSize() override;

    // FileOk, or the status of the first host write that failed since the file was
    // opened: buffered data was lost then and the file on disk is incomplete.
    FileStatus LostWriteStatus() const { return lostWrite_; }
    // The host's error number of that write, 0 while none was lost.
    int LostWriteError() const { return lostError_; }
    int32_t Pending() const { return pending_; }

private:
    void Flush();
    // Writes all bytes, retrying short transfers; answers FileOk or the failure.
    FileStatus WriteAll(const uint8_t* bytes, int32_t count, int32_t* written);
    void RememberLoss(FileStatus status);

    int handle_ = -1;
    bool direct_;
    // Not cleared: only the first pending_ bytes are ever read.
    std::array<uint8_t, kBufferBytes> buffer_;
    int32_t pending_ = 0;
    FileStatus lostWrite_ = FileOk;
    int lostError_ = 0;
};
