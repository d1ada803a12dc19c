/*
 * Uses lstat, which looks at a link itself and not at its target.
 */
#include "workbench/ReplaceByRename.h"

#include <sys/stat.h>

#include <cerrno>

bool IsReplaceableByRename(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return errno == ENOENT;
    }
    return S_ISREG(info.st_mode);
}
