#pragma once

#include <string>

// Whether a file can be written whole under a temporary name and then moved over path:
// when nothing is there yet, or a regular file. A device, a pipe or a link is written
// where it is, since the move would put a file in its place.
bool IsReplaceableByRename(const std::string& path);
