#include "prediction/PaddedPlane.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kCacheLine = 64;

// Rows lie an odd number of cache lines apart. At a power-of-two pitch (2048 samples at
// 1080p) the eight rows of a block fall into two cache sets, shared with the same rows of
// every other plane, and keep evicting each other.
int32_t RowPitch(int32_t width) {
    const int32_t lines = (width + kCacheLine - 1) / kCacheLine;
    return kCacheLine * (lines % 2 == 0 ? lines + 1 : lines);
}

}  // namespace

PaddedPlane::PaddedPlane(int32_t areaWidth, int32_t areaHeight, int32_t margin)
    : areaWidth_(areaWidth),
      areaHeight_(areaHeight),
      margin_(margin),
      stride_(RowPitch(areaWidth + 2 * margin)),
      rows_(areaHeight + 2 * margin),
      samples_(static_cast<size_t>(stride_) * static_cast<size_t>(rows_), 0) {}

void PaddedPlane::Fill(int32_t width, int32_t height, uint8_t value) {
    const auto count = static_cast<size_t>(std::clamp(width, 0, areaWidth_ + margin_));
    for (int32_t y = 0; y < std::min(height, rows_ - margin_); ++y) {
        std::memset(Row(y), value, count);
    }
}

void PaddedPlane::FillAll(uint8_t value) {
    std::fill(samples_.begin(), samples_.end(), value);
}

void PaddedPlane::ExtendEdges(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) {
        return;
    }
    const auto side = static_cast<size_t>(margin_);
    const auto rightSide = static_cast<size_t>(areaWidth_ + margin_ - width);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = Row(y);
        std::memset(row - margin_, row[0], side);
        std::memset(row + width, row[width - 1], rightSide);
    }
    const auto fullRow = static_cast<size_t>(stride_);
    for (int32_t y = -margin_; y < 0; ++y) {
        std::memcpy(Row(y) - margin_, Row(0) - margin_, fullRow);
    }
    for (int32_t y = height; y < rows_ - margin_; ++y) {
        std::memcpy(Row(y) - margin_, Row(height - 1) - margin_, fullRow);
    }
}

PaddedPicture::PaddedPicture(int32_t lumaWidth, int32_t lumaHeight, int32_t lumaMargin)
    : y(lumaWidth, lumaHeight, lumaMargin),
      u(lumaWidth / 2, lumaHeight / 2, lumaMargin / 2),
      v(lumaWidth / 2, lumaHeight / 2, lumaMargin / 2) {}
