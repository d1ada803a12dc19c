#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codec/motion/CCodedMotionReader.h"

// One VOP as the reader reported it, with its motion copied out.
struct VopRecord {
    VopType type = VopType::I;
    int32_t mbWidth = 0;
    int32_t mbHeight = 0;
    std::vector<MacroblockMotion> motion;
    std::vector<int32_t> packetStarts;
    std::string skipReason;
};

// Reads a whole stream VOP by VOP, as the batch command does.
std::vector<VopRecord> ReadStreamMotion(const std::vector<uint8_t>& stream);

// The P-VOPs of a stream read whole.
std::vector<VopRecord> PictureVops(const std::vector<VopRecord>& vops);
