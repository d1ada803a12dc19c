/*
 * Finds VOP start codes, 00 00 01 B6, by a plain byte scan and reads the coding type from the byte
 * behind each.
 */
#include "codec/StreamInspection.h"

#include <cstddef>

std::vector<int32_t> VopCodingTypes(const std::vector<uint8_t>& stream) {
    std::vector<int32_t> types;
    for (size_t at = 0; at + 4 < stream.size(); ++at) {
        if (stream[at] == 0 && stream[at + 1] == 0 && stream[at + 2] == 1 &&
            stream[at + 3] == 0xB6) {
            // The type is the top two bits: 0x40 gives 1, reported as 2 (P).
            types.push_back((stream[at + 4] >> 6) + 1);
        }
    }
    return types;
}
