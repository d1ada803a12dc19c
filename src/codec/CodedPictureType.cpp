#include "codec/CodedPictureType.h"

namespace {

constexpr uint8_t kVopStartCode = 0xB6;

}  // namespace

int32_t CodedPictureType(const uint8_t* bytes, int32_t length) {
    for (int32_t at = 0; at + 4 < length; ++at) {
        if (bytes[at] == 0 && bytes[at + 1] == 0 && bytes[at + 2] == 1 &&
            bytes[at + 3] == kVopStartCode) {
            // vop_coding_type is the first two bits after the start code.
            return (bytes[at + 4] >> 6) + 1;
        }
    }
    return 0;
}
