#pragma once

#include <cstdint>
#include <string>

#include "media/FileStatus.h"

// The file interface through which processing output reaches disk. The order of the
// operations is part of the interface.
class IFileOps {
public:
    IFileOps() = default;
    IFileOps(const IFileOps&) = delete;
    IFileOps& operator=(const IFileOps&) = delete;

    virtual ~IFileOps() = default;
    virtual FileStatus Open(const std::string& name, bool create) = 0;
    virtual FileStatus Close() = 0;
    virtual FileStatus Read(void* destination, int32_t* count) = 0;
    virtual FileStatus Write(const void* source, int32_t* count) = 0;
    virtual FileStatus Truncate(int32_t length) = 0;
    virtual FileStatus Seek(int32_t* position, int32_t origin) = 0;
    virtual bool Exists(const std::string& name) = 0;
    virtual bool IsOpen() const = 0;
    virtual int32_t GetSize() = 0;
};
