#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Reads a big-endian bit string of known length. Bits past the end read as zero and mark
// the reader exhausted, so a damaged stream can never make it touch memory outside the
// bytes it was given; callers check Exhausted() at points where they can give up cleanly.
class MotionBitReader {
public:
    MotionBitReader(const uint8_t* data, size_t length) : data_(data), length_(length) {}

    // The next `count` bits (0 to 32) without consuming them.
    uint32_t Peek(unsigned count) const {
        if (count == 0) {
            return 0;
        }
        const uint64_t window = Window();
        return static_cast<uint32_t>(window >> (64u - count));
    }

    void Skip(unsigned count) { position_ += count; }

    uint32_t Read(unsigned count) {
        const uint32_t value = Peek(count);
        position_ += count;
        return value;
    }

    bool ReadBit() { return Read(1) != 0; }

    size_t BitPosition() const { return position_; }
    size_t BitLength() const { return length_ * 8; }
    bool Exhausted() const { return position_ > length_ * 8; }

    // Bits left up to the next byte boundary: 1 to 8, never 0, as the resync marker rule
    // counts them (a byte-aligned position is followed by a full stuffing byte).
    unsigned BitsToByteAlign() const { return 8u - static_cast<unsigned>(position_ & 7u); }

    // `count` bits (1 to 24) starting at the next byte boundary.
    uint32_t PeekFromByteAlign(unsigned count) const {
        const uint64_t window = Window() << BitsToByteAlign();
        return static_cast<uint32_t>(window >> (64u - count));
    }

    // Bits of PeekWindow() that are input (or zero past its end) whatever the position.
    static constexpr unsigned kWindowBits = 57;

    // The next bits, first at the top, for decoders that take several code words at once.
    uint64_t PeekWindow() const { return Window(); }

private:
    // 64 bits starting at the current position, zero-filled past the end. At least 56 of
    // them are valid data bits whenever the position is inside the input.
    uint64_t Window() const {
        const size_t byte = position_ >> 3;
        const unsigned shift = static_cast<unsigned>(position_ & 7u);
        uint64_t word = 0;
        if (byte + 8 <= length_) {
            std::memcpy(&word, data_ + byte, 8);
            if constexpr (std::endian::native == std::endian::little) {
                word = __builtin_bswap64(word);
            }
        } else {
            for (size_t i = 0; i < 8; ++i) {
                word <<= 8;
                if (byte + i < length_) {
                    word |= data_[byte + i];
                }
            }
        }
        return word << shift;
    }

    const uint8_t* data_;
    size_t length_;
    size_t position_ = 0;
};
