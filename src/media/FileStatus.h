#pragma once

#include <cstdint>

enum FileStatus : int32_t {
    FileOk = 0,
    FileNotOpen = 1,
    FileAccessDenied = 2,
    FileNotFound = 3,
    FileDiskFull = 6,
    FileIoError = 7,
};

// The status a host error number stands for.
FileStatus FileStatusFromErrno(int error);
