#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// How many of bytes[0, most) are zero before the first that is not, read eight at a time.
inline int32_t ZeroRunLength(const uint8_t* bytes, int32_t most) {
    int32_t n = 0;
    for (; n + 8 <= most; n += 8) {
        uint64_t word = 0;
        std::memcpy(&word, bytes + n, sizeof word);
        if (word != 0) {
            const int bit = std::endian::native == std::endian::little ? std::countr_zero(word)
                                                                       : std::countl_zero(word);
            return n + bit / 8;
        }
    }
    while (n < most && bytes[n] == 0) {
        ++n;
    }
    return n;
}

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
        const int32_t n = ZeroRunLength(row + c, width - c);
        take(c, n);
        c += n;
    }
}
