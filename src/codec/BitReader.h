#pragma once

#include <cstddef>
#include <cstdint>

// Reads bits most significant first from a byte run and remembers whether it ran past its
// end; bits beyond the end read as 0.
class BitReader {
public:
    BitReader(const uint8_t* bytes, size_t length) : bytes_(bytes), bits_(length * 8) {}

    uint32_t Read(int count) {
        uint32_t value = 0;
        for (int bit = 0; bit < count; ++bit) {
            value <<= 1;
            if (position_ < bits_) {
                const auto byte = static_cast<uint32_t>(bytes_[position_ / 8]);
                value |= (byte >> (7 - position_ % 8)) & 1U;
            } else {
                exhausted_ = true;
            }
            ++position_;
        }
        return value;
    }

    bool Exhausted() const { return exhausted_; }

private:
    const uint8_t* bytes_;
    size_t bits_;
    size_t position_ = 0;
    bool exhausted_ = false;
};
