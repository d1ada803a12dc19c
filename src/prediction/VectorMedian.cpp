// Sums of squared distances in linear time: sum_j |w_i - w_j|^2 = n |w_i|^2 - 2 w_i . S + Q,
// with S the sum of the members and Q the sum of their squared lengths. The sums do not
// change when every member moves by the same amount, so they are taken relative to
// member 0, which keeps the terms small.
#include "prediction/VectorMedian.h"

#include <array>
#include <bit>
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

#if defined(__SSE2__)

namespace {

static_assert(sizeof(MotionVector) == 2 * sizeof(int32_t));

// Sixteen members at once as 16-bit (x, y) pairs, four to a register. Slots beyond the
// count are cleared, so that they add nothing to S and Q. The 32-bit differences wrap
// only where components lie more than 2^31 apart.
int32_t Sse2MedianIndex(const CandidateList& list) {
    const MotionVector origin = list.vectors[0];
    const __m128i originPairs = _mm_set_epi32(origin.y, origin.x, origin.y, origin.x);
    const __m128i count = _mm_set1_epi16(static_cast<int16_t>(list.count));
    const auto* slots = reinterpret_cast<const __m128i*>(list.vectors.data());
    __m128i members[4] = {};
    for (size_t k = 0; k < 4; ++k) {
        const __m128i low = _mm_sub_epi32(_mm_loadu_si128(slots + 2 * k), originPairs);
        const __m128i high = _mm_sub_epi32(_mm_loadu_si128(slots + 2 * k + 1), originPairs);
        const auto first = static_cast<int16_t>(4 * k);
        const __m128i index =
            _mm_add_epi16(_mm_set1_epi16(first), _mm_set_epi16(3, 3, 2, 2, 1, 1, 0, 0));
        // Saturation keeps differences beyond reach beyond it.
        members[k] = _mm_and_si128(_mm_packs_epi32(low, high), _mm_cmpgt_epi16(count, index));
    }
    const __m128i largest =
        _mm_max_epi16(_mm_max_epi16(members[0], members[1]), _mm_max_epi16(members[2], members[3]));
    const __m128i smallest =
        _mm_min_epi16(_mm_min_epi16(members[0], members[1]), _mm_min_epi16(members[2], members[3]));
    const __m128i beyond = _mm_or_si128(_mm_cmpgt_epi16(largest, _mm_set1_epi16(kReach)),
                                        _mm_cmplt_epi16(smallest, _mm_set1_epi16(-kReach)));
    if (_mm_movemask_epi8(beyond) != 0) {
        return 0;
    }
    // All members equal, as in still or evenly moving areas: every sum is zero.
    const __m128i any =
        _mm_or_si128(_mm_or_si128(members[0], members[1]), _mm_or_si128(members[2], members[3]));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF) {
        return 0;
    }

    // Every 32-bit lane ends up holding (Sx, Sy), or Q.
    __m128i sum =
        _mm_add_epi16(_mm_add_epi16(members[0], members[1]), _mm_add_epi16(members[2], members[3]));
    sum = _mm_add_epi16(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
    sum = _mm_add_epi16(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
    __m128i squares = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(members[0], members[0]),
                                                  _mm_madd_epi16(members[1], members[1])),
                                    _mm_add_epi32(_mm_madd_epi16(members[2], members[2]),
                                                  _mm_madd_epi16(members[3], members[3])));
    squares = _mm_add_epi32(squares, _mm_shuffle_epi32(squares, _MM_SHUFFLE(1, 0, 3, 2)));
    squares = _mm_add_epi32(squares, _mm_shuffle_epi32(squares, _MM_SHUFFLE(2, 3, 0, 1)));

    // The full sums, n w.w - 2 w.S + Q, saturated to 16 bits: all from the bound up become
    // the bound. A cleared slot sits on member 0, so its sum is member 0's and, coming
    // later, never wins.
    const __m128i twiceSum = _mm_add_epi16(sum, sum);
    __m128i sums[4] = {};
    for (size_t k = 0; k < 4; ++k) {
        const __m128i weights = _mm_sub_epi16(_mm_mullo_epi16(members[k], count), twiceSum);
        sums[k] = _mm_add_epi32(_mm_madd_epi16(members[k], weights), squares);
    }
    const __m128i firstEight = _mm_packs_epi32(sums[0], sums[1]);
    const __m128i lastEight = _mm_packs_epi32(sums[2], sums[3]);
    __m128i least = _mm_min_epi16(firstEight, lastEight);
    least = _mm_min_epi16(least, _mm_shuffle_epi32(least, _MM_SHUFFLE(1, 0, 3, 2)));
    least = _mm_min_epi16(least, _mm_shuffle_epi32(least, _MM_SHUFFLE(2, 3, 0, 1)));
    least = _mm_min_epi16(least, _mm_shufflelo_epi16(least, _MM_SHUFFLE(2, 3, 0, 1)));
    least = _mm_shufflelo_epi16(least, 0);
    least = _mm_unpacklo_epi64(least, least);
    if (_mm_cvtsi128_si32(least) == (kMedianBound | (kMedianBound << 16))) {
        return 0;
    }
    // Two mask bits a member; the lowest set one is the first member with the least sum.
    const auto firstMask =
        static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(firstEight, least)));
    const auto lastMask =
        static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(lastEight, least)));
    const uint32_t equal = firstMask | (lastMask << 16);
    return std::countr_zero(equal) / 2;
}

}  // namespace

int32_t MedianIndex(const CandidateList& list) {
    return Sse2MedianIndex(list);
}

#else

int32_t MedianIndex(const CandidateList& list) {
    return PortableMedianIndex(list);
}

#endif
