#pragma once

#include <cstdint>
#include <cstring>

// Calls take(start, length) for every run of zero bytes in row[0, width), left to right, and
// goes on after the run, so take may fill the run's bytes. The bytes between runs are passed
// over with memchr: in a fill mask they are nearly all set.
template <typename Take>
void ForEachZeroRun(const uint8_t* row, int32_t width, Take&& take) {
    int32_t c = 0;
    while (c < width) {
        const void* zero = std::memchr(row + c, 0, static_cast<size_t>(width - c));
        if (zero == nullptr) {
            return;
        }
        c = static_cast<int32_t>(static_cast<const uint8_t*>(zero) - row);
        int32_t n = 0;
        while (c + n < width && row[c + n] == 0) {
            ++n;
        }
        take(c, n);
        c += n;
    }
}
