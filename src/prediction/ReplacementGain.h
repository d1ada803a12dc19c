#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// What boundary matching weighs for one 8x8 block: the samples kept at its landing places
// and whether those places and the samples around them are filled, the samples the block
// offers, and its overlap flags (0 or 1). kept and filled point at the landing area's
// top-left sample, and the frame one sample around the area must be readable through them.
struct OverlapWindow {
    const uint8_t* kept = nullptr;
    ptrdiff_t keptStride = 0;
    const uint8_t* filled = nullptr;
    ptrdiff_t filledStride = 0;
    const uint8_t* offered = nullptr;
    ptrdiff_t offeredStride = 0;
    const uint8_t* flags = nullptr;
    ptrdiff_t flagStride = 0;
};

// How much the squared differences between the flagged samples and their filled, unflagged
// neighbours shrink when the offered samples replace the kept ones; replacing pays when
// the gain is positive. At most 64 x 4 x 255^2 either way.
inline int32_t ReplacementGainPlain(const OverlapWindow& w) {
    constexpr int32_t kBlock = 8;
    const auto flagged = [&w](int32_t i, int32_t j) {
        return i >= 0 && i < kBlock && j >= 0 && j < kBlock && w.flags[j * w.flagStride + i] == 1;
    };
    int32_t gain = 0;
    for (int32_t j = 0; j < kBlock; ++j) {
        for (int32_t i = 0; i < kBlock; ++i) {
            if (!flagged(i, j)) {
                continue;
            }
            const int32_t kept = w.kept[j * w.keptStride + i];
            const int32_t offered = w.offered[j * w.offeredStride + i];
            const int32_t neighbours[4][2] = {{i, j - 1}, {i, j + 1}, {i - 1, j}, {i + 1, j}};
            for (const auto& [ni, nj] : neighbours) {
                if (flagged(ni, nj) || w.filled[nj * w.filledStride + ni] != 1) {
                    continue;
                }
                const int32_t n = w.kept[nj * w.keptStride + ni];
                gain += (kept - n) * (kept - n) - (offered - n) * (offered - n);
            }
        }
    }
    return gain;
}

#if defined(__SSE2__)
// A row at a time: (k - n)^2 - (o - n)^2 = (k - o)(k + o - 2n), so the four neighbours'
// terms of a sample sum to (k - o) times a sum that fits in 16 bits (4 x 510).
inline int32_t ReplacementGainSse2(const OverlapWindow& w) {
    constexpr int32_t kBlock = 8;
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi8(1);
    const auto widened = [&zero](const uint8_t* p) {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    };
    // A 16-bit lane of ones per byte that is 1.
    const auto isOne = [&ones](const uint8_t* p) {
        const __m128i bytes =
            _mm_cmpeq_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), ones);
        return _mm_unpacklo_epi8(bytes, bytes);
    };
    // Rows -1 and 8 lie outside the block and hold no flag.
    __m128i flagged[kBlock + 2];
    flagged[0] = zero;
    flagged[kBlock + 1] = zero;
    for (int32_t j = 0; j < kBlock; ++j) {
        flagged[j + 1] = isOne(w.flags + j * w.flagStride);
    }
    __m128i gain = zero;
    for (int32_t j = 0; j < kBlock; ++j) {
        const __m128i here = flagged[j + 1];
        // A row without flags adds nothing, and most rows of a flagged block have none.
        if (_mm_movemask_epi8(here) == 0) {
            continue;
        }
        const uint8_t* kept = w.kept + j * w.keptStride;
        const uint8_t* filled = w.filled + j * w.filledStride;
        const __m128i k = widened(kept);
        const __m128i o = widened(w.offered + j * w.offeredStride);
        const __m128i sum = _mm_add_epi16(k, o);
        __m128i factor = zero;
        const auto neighbour = [&](ptrdiff_t keptOffset, ptrdiff_t filledOffset,
                                   __m128i neighbourFlagged) {
            const __m128i counts = _mm_andnot_si128(neighbourFlagged, isOne(filled + filledOffset));
            const __m128i n = widened(kept + keptOffset);
            factor = _mm_add_epi16(factor,
                                   _mm_and_si128(counts, _mm_sub_epi16(sum, _mm_add_epi16(n, n))));
        };
        neighbour(-w.keptStride, -w.filledStride, flagged[j]);
        neighbour(w.keptStride, w.filledStride, flagged[j + 2]);
        // Lane i of the row's flags moved to lane i + 1 is the left neighbour's flag.
        neighbour(-1, -1, _mm_slli_si128(here, 2));
        neighbour(1, 1, _mm_srli_si128(here, 2));
        const __m128i difference = _mm_and_si128(here, _mm_sub_epi16(k, o));
        gain = _mm_add_epi32(gain, _mm_madd_epi16(difference, factor));
    }
    gain = _mm_add_epi32(gain, _mm_shuffle_epi32(gain, 0x4E));
    gain = _mm_add_epi32(gain, _mm_shuffle_epi32(gain, 0xB1));
    return _mm_cvtsi128_si32(gain);
}
#endif

inline int32_t ReplacementGain(const OverlapWindow& w) {
#if defined(__SSE2__)
    return ReplacementGainSse2(w);
#else
    return ReplacementGainPlain(w);
#endif
}
