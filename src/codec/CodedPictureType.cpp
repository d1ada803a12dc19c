#include "codec/CodedPictureType.h"

#include "codec/motion/StartCode.h"
#include "codec/motion/StreamHeaders.h"

int32_t CodedPictureType(const uint8_t* bytes, int32_t length) {
    const auto size = static_cast<size_t>(length > 0 ? length : 0);
    for (size_t at = FindStartCode(bytes, size, 0); at + 4 < size;
         at = FindStartCode(bytes, size, at + 3)) {
        if (bytes[at + 3] == kVopStart) {
            // vop_coding_type is the first two bits after the start code.
            return (bytes[at + 4] >> 6) + 1;
        }
    }
    return 0;
}
