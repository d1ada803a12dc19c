// Sums of squared distances in linear time: sum_j |w_i - w_j|^2 = n |w_i|^2 - 2 w_i . S + Q,
// with S the sum of the members and Q the sum of their squared lengths. The sums do not
// change when every member moves by the same amount, so they are taken relative to
// member 0, which keeps the terms small.
#include "prediction/VectorMedian.h"

#include <array>
#include <cstddef>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A member farther than this from member 0 in either component gives every member a sum
// above the bound: for any i, |w_i - w_0|^2 + |w_i - w_j|^2 >= |w_j - w_0|^2 / 2, which is
// at least (kReach + 1)^2 / 2. Within reach, n w - 2 S and the squared lengths fit 16 bits.
constexpr int32_t kReach = 255;
static_assert((kReach + 1) * (kReach + 1) / 2 > kMedianBound);
static_assert(CandidateList::kCapacity * kReach * 3 < 32768);

}  // namespace

int32_t PortableMedianIndex(const CandidateList& list) {
    const auto members = static_cast<size_t>(list.count);
    const MotionVector origin = list.vectors[0];
    std::array<int32_t, CandidateList::kCapacity> wx{};
    std::array<int32_t, CandidateList::kCapacity> wy{};
    int32_t sumX = 0;
    int32_t sumY = 0;
    int32_t sumOfSquares = 0;
    for (size_t j = 0; j < members; ++j) {
        const int64_t dx = int64_t{list.vectors[j].x} - origin.x;
        const int64_t dy = int64_t{list.vectors[j].y} - origin.y;
        if (std::abs(dx) > kReach || std::abs(dy) > kReach) {
            return 0;
        }
        wx[j] = static_cast<int32_t>(dx);
        wy[j] = static_cast<int32_t>(dy);
        sumX += wx[j];
        sumY += wy[j];
        sumOfSquares += wx[j] * wx[j] + wy[j] * wy[j];
    }
    const auto n = static_cast<int32_t>(members);
    int32_t chosen = 0;
    // Q is common to all sums, so it moves to the bound's side.
    int32_t best = kMedianBound - sumOfSquares;
    for (size_t i = 0; i < members; ++i) {
        const int32_t sum = wx[i] * (n * wx[i] - 2 * sumX) + wy[i] * (n * wy[i] - 2 * sumY);
        if (sum < best) {
            best = sum;
            chosen = static_cast<int32_t>(i);
        }
    }
    return chosen;
}

int32_t MedianIndex(const CandidateList& list) {
    return PortableMedianIndex(list);
}
