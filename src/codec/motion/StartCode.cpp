/*
 * Finds the prefix by letting memchr look for its 01 byte and then checking the two bytes before
 * it for zeros.
 */
#include "codec/motion/StartCode.h"

#include <cstring>

size_t FindStartCode(const uint8_t* data, size_t length, size_t from) {
    size_t i = from;
    while (i + 3 <= length) {
        const void* one = std::memchr(data + i + 2, 1, length - i - 2);
        if (one == nullptr) {
            return length;
        }
        const size_t at = static_cast<size_t>(static_cast<const uint8_t*>(one) - data);
        if (data[at - 1] == 0 && data[at - 2] == 0) {
            return at - 2;
        }
        // The next search begins at i + 2, just after this 01.
        i = at - 1;
    }
    return length;
}
