/*
 * Folds host error numbers into a few statuses; a busy file counts as access denied, an exceeded
 * quota as a full disk, and any unlisted error as FileIoError.
 */
#include "media/FileStatus.h"

#include <cerrno>

FileStatus FileStatusFromErrno(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EBUSY:
        case ETXTBSY:
            return FileAccessDenied;
        case ENOENT:
            return FileNotFound;
        case ENOSPC:
        case EDQUOT:
            return FileDiskFull;
        default:
            return FileIoError;
    }
}
