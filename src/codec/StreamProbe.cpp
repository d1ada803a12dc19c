#include "codec/StreamProbe.h"

#include <algorithm>

#include "codec/VolHeader.h"
#include "codec/motion/StartCode.h"

std::optional<FrameGeometry> ProbeStreamGeometry(const uint8_t* bytes, int32_t length) {
    const std::optional<VideoObjectLayer> header = FindVolHeader(bytes, length);
    if (!header || header->width <= 0 || header->height <= 0) {
        return std::nullopt;
    }
    return FrameGeometry{header->width, header->height};
}

size_t StartCodeStretch::Take(const uint8_t* bytes, size_t count) {
    if (tooLong_) {
        return 0;
    }
    const int64_t start = taken_;
    // The bytes of this piece before the cut, once the stretch is found too long. A
    // prefix at or past the cut comes too late, even in the piece that ends the stretch.
    const auto cutAt = [this, start, count] {
        tooLong_ = true;
        const int64_t cut = StretchStart() + kLongestStretchWithoutStartCode;
        return static_cast<size_t>(
            std::clamp<int64_t>(cut - start, 0, static_cast<int64_t>(count)));
    };
    const auto tooLate = [this](int64_t prefix) {
        return prefix >= StretchStart() + kLongestStretchWithoutStartCode;
    };
    // A prefix that begins in the tail ends in the first two bytes of this piece.
    uint8_t seam[4] = {};
    std::copy_n(tail_, tailLength_, seam);
    const size_t front = std::min<size_t>(count, 2);
    std::copy_n(bytes, front, seam + tailLength_);
    const size_t inSeam = FindStartCode(seam, tailLength_ + front, 0);
    if (inSeam < tailLength_) {
        const int64_t prefix =
            start - static_cast<int64_t>(tailLength_) + static_cast<int64_t>(inSeam);
        if (tooLate(prefix)) {
            return cutAt();
        }
        latest_ = prefix;
    }
    // Prefixes never overlap: the byte after 00 00 01 cannot start another.
    for (size_t at = FindStartCode(bytes, count, 0); at < count;
         at = FindStartCode(bytes, count, at + 3)) {
        if (tooLate(start + static_cast<int64_t>(at))) {
            return cutAt();
        }
        latest_ = start + static_cast<int64_t>(at);
    }
    if (count >= 2) {
        std::copy_n(bytes + count - 2, 2, tail_);
        tailLength_ = 2;
    } else if (count == 1) {
        if (tailLength_ == 2) {
            tail_[0] = tail_[1];
        }
        tail_[tailLength_ == 0 ? 0 : 1] = bytes[0];
        tailLength_ = std::min<size_t>(tailLength_ + 1, 2);
    }
    const int64_t end = start + static_cast<int64_t>(count);
    taken_ = end;
    // Only once two bytes beyond the stretch are known can no prefix begin inside it.
    if (end < StretchStart() + kLongestStretchWithoutStartCode + 2) {
        return count;
    }
    return cutAt();
}

std::string StretchWithoutStartCodeText(const std::string& path, int64_t stretchStart) {
    return path + " holds no MPEG-4 start code (00 00 01) in the " +
           std::to_string(kLongestStretchWithoutStartCode >> 20) + " MiB from offset " +
           std::to_string(stretchStart) + ", so it is read no further";
}
