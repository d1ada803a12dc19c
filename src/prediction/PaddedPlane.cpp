#include "prediction/PaddedPlane.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int32_t kCacheLine = 64;

// Rows lie an odd number of cache lines apart. At a power-of-two pitch (2048 samples at
// 1080p) the eight rows of a block fall into two cache sets, shared with the same rows of
// every other plane, and keep evicting each other.
int32_t RowPitch(int32_t width) {
    const int32_t lines = (width + kCacheLine - 1) / kCacheLine;
    return kCacheLine * (lines % 2 == 0 ? lines + 1 : lines);
}

// Calls set(row, count) for each row of the width x height samples from the area's
// top-left corner that lies in the plane, with the samples of it that do.
template <typename SetRow>
void EachRowToFill(PaddedPlane& plane, int32_t width, int32_t height, const SetRow& set) {
    const auto count =
        static_cast<size_t>(std::clamp(width, 0, plane.areaWidth() + plane.margin()));
    for (int32_t y = 0; y < std::min(height, plane.rows() - plane.margin()); ++y) {
        set(plane.Row(y), count);
    }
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
    EachRowToFill(*this, width, height,
                  [value](uint8_t* row, size_t count) { std::memset(row, value, count); });
}

void PaddedPlane::FillPastCache(int32_t width, int32_t height, uint8_t value) {
#if defined(__SSE2__)
    constexpr size_t kLane = sizeof(__m128i);
    const __m128i lanes = _mm_set1_epi8(static_cast<char>(value));
    EachRowToFill(*this, width, height, [value, lanes](uint8_t* row, size_t count) {
        // The streaming stores need aligned lanes; the ends of the row are set as usual.
        const size_t head =
            std::min(count, (kLane - reinterpret_cast<uintptr_t>(row) % kLane) % kLane);
        const size_t body = (count - head) / kLane * kLane;
        std::memset(row, value, head);
        for (size_t at = head; at < head + body; at += kLane) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(row + at), lanes);
        }
        std::memset(row + head + body, value, count - head - body);
    });
    // The streaming stores are ordered weakly against later stores of other threads.
    _mm_sfence();
#else
    Fill(width, height, value);
#endif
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
