#pragma once

#include <cstdio>

// Closes an open stream and clears the pointer; false when its last bytes could not be
// written. A null stream counts as closed.
inline bool CloseStdioFile(std::FILE*& file) {
    if (file == nullptr) {
        return true;
    }
    const bool flushed = std::fflush(file) == 0;
    const bool closed = std::fclose(file) == 0;
    file = nullptr;
    return flushed && closed;
}
