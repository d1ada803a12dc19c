#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "prediction/ShortOverlapRuns.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// An 8x8 block whose landing area lies inside the planes: the filled flags (0 or 1) and
// samples of the landing area and its source samples, each at its top-left sample, and
// the block's overlap flags.
struct BlockLanding {
    uint8_t* taken = nullptr;
    ptrdiff_t takenStride = 0;
    uint8_t* target = nullptr;
    ptrdiff_t targetStride = 0;
    BlockFlags* flags = nullptr;
    const uint8_t* source = nullptr;
    ptrdiff_t sourceStride = 0;
};

// Places the block: free landing places take the source sample and become filled, taken
// ones keep theirs and the block's flag for the sample is set, unless the sample lies in a
// short run (TakeShortOverlapRuns), which is blended with the kept samples instead.
inline void LandBlockPlain(const BlockLanding& b) {
    constexpr int32_t kBlock = 8;
    constexpr uint64_t kAllOnes = 0x0101010101010101ULL;
    // Eight samples at once: the flag bytes being 0 or 1, a multiple makes the mask.
    BlockFlags wasTaken = 0;
    uint8_t* taken = b.taken;
    uint8_t* target = b.target;
    const uint8_t* source = b.source;
    for (int32_t j = 0; j < kBlock; ++j) {
        uint64_t rowTaken = 0;
        uint64_t kept = 0;
        uint64_t offered = 0;
        std::memcpy(&rowTaken, taken, sizeof rowTaken);
        std::memcpy(&kept, target, sizeof kept);
        std::memcpy(&offered, source, sizeof offered);
        const uint64_t keepMask = rowTaken * 0xFF;
        const uint64_t placed = (kept & keepMask) | (offered & ~keepMask);
        std::memcpy(target, &placed, sizeof placed);
        std::memcpy(taken, &kAllOnes, sizeof kAllOnes);
        wasTaken |= BlockFlags{RowBits(rowTaken)} << (8 * j);
        taken += b.takenStride;
        target += b.targetStride;
        source += b.sourceStride;
    }
    if (wasTaken != 0) {
        const BlockFlags blended = TakeShortOverlapRuns(wasTaken);
        for (int32_t j = kBlock - 1; j >= 0; --j) {
            target -= b.targetStride;
            source -= b.sourceStride;
            const auto rowBlended = static_cast<uint32_t>(blended >> (8 * j)) & 0xFF;
            if (rowBlended != 0) {
                uint64_t placed = 0;
                uint64_t offered = 0;
                std::memcpy(&placed, target, sizeof placed);
                std::memcpy(&offered, source, sizeof offered);
                placed = BlendBytes(placed, offered, ByteMask(rowBlended));
                std::memcpy(target, &placed, sizeof placed);
            }
        }
    }
    *b.flags = wasTaken;
}

#if defined(__SSE2__)
// Two rows to a register, one in each 64-bit lane, so that the shifts of the row words
// in TakeShortOverlapRuns are lane shifts, and its walk down the columns pairs rows.
inline void LandBlockSse2(const BlockLanding& b) {
    constexpr int32_t kPairs = 4;
    const __m128i zero = _mm_setzero_si128();
    const auto load = [](const uint8_t* row, ptrdiff_t stride) {
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + stride)));
    };
    const auto store = [](uint8_t* row, ptrdiff_t stride, __m128i rows) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row), rows);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row + stride), _mm_unpackhi_epi64(rows, rows));
    };
    // Bytes 0 or 1 to masks of 0x00 or 0xFF.
    const auto mask = [&zero](__m128i flags) { return _mm_sub_epi8(zero, flags); };
    __m128i flags[kPairs];
    __m128i placed[kPairs];
    __m128i offered[kPairs];
    __m128i any = zero;
    for (int32_t k = 0; k < kPairs; ++k) {
        const ptrdiff_t row = 2 * static_cast<ptrdiff_t>(k);
        uint8_t* taken = b.taken + row * b.takenStride;
        flags[k] = load(taken, b.takenStride);
        offered[k] = load(b.source + row * b.sourceStride, b.sourceStride);
        store(taken, b.takenStride, _mm_set1_epi8(1));
        any = _mm_or_si128(any, flags[k]);
    }
    // Most blocks land on free places only: they need not read what the places hold.
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) == 0xFFFF) {
        for (int32_t k = 0; k < kPairs; ++k) {
            const ptrdiff_t row = 2 * static_cast<ptrdiff_t>(k);
            store(b.target + row * b.targetStride, b.targetStride, offered[k]);
        }
        *b.flags = 0;
        return;
    }
    for (int32_t k = 0; k < kPairs; ++k) {
        const ptrdiff_t row = 2 * static_cast<ptrdiff_t>(k);
        const __m128i kept = load(b.target + row * b.targetStride, b.targetStride);
        const __m128i keep = mask(flags[k]);
        placed[k] = _mm_or_si128(_mm_and_si128(keep, kept), _mm_andnot_si128(keep, offered[k]));
    }
    __m128i blended[kPairs];
    for (int32_t k = 0; k < kPairs; ++k) {
        const __m128i f = flags[k];
        const __m128i thirdOfRun =
            _mm_and_si128(f, _mm_and_si128(_mm_slli_epi64(f, 8), _mm_slli_epi64(f, 16)));
        __m128i kept = _mm_srli_epi64(thirdOfRun, 16);
        kept = _mm_or_si128(kept, _mm_slli_epi64(kept, 8));
        kept = _mm_or_si128(kept, _mm_slli_epi64(kept, 16));
        kept = _mm_or_si128(kept, _mm_slli_epi64(kept, 32));
        blended[k] = _mm_andnot_si128(kept, f);
        flags[k] = _mm_and_si128(f, kept);
    }
    // Both lanes of keptBefore hold the columns whose long run began above the pair.
    __m128i keptBefore = zero;
    for (int32_t k = 0; k < kPairs; ++k) {
        const __m128i below = k + 1 < kPairs ? flags[k + 1] : zero;
        const __m128i nextRows = _mm_castpd_si128(
            _mm_shuffle_pd(_mm_castsi128_pd(flags[k]), _mm_castsi128_pd(below), 1));
        const __m128i runStarts = _mm_and_si128(flags[k], _mm_and_si128(nextRows, below));
        __m128i kept = _mm_or_si128(runStarts, _mm_slli_si128(runStarts, 8));
        kept = _mm_or_si128(kept, keptBefore);
        keptBefore = _mm_unpackhi_epi64(kept, kept);
        blended[k] = _mm_or_si128(blended[k], _mm_andnot_si128(kept, flags[k]));
        flags[k] = _mm_and_si128(flags[k], kept);
    }
    for (int32_t k = 0; k < kPairs; ++k) {
        const __m128i blend = mask(blended[k]);
        placed[k] = _mm_or_si128(_mm_and_si128(blend, _mm_avg_epu8(placed[k], offered[k])),
                                 _mm_andnot_si128(blend, placed[k]));
    }
    BlockFlags kept = 0;
    for (int32_t k = 0; k < kPairs; ++k) {
        const ptrdiff_t row = 2 * static_cast<ptrdiff_t>(k);
        store(b.target + row * b.targetStride, b.targetStride, placed[k]);
        // A flag byte's 1 moved to its top bit, as the mask takes them.
        const auto pair = static_cast<uint32_t>(_mm_movemask_epi8(_mm_slli_epi64(flags[k], 7)));
        kept |= BlockFlags{pair} << (16 * k);
    }
    *b.flags = kept;
}
#endif

inline void LandBlock(const BlockLanding& b) {
#if defined(__SSE2__)
    LandBlockSse2(b);
#else
    LandBlockPlain(b);
#endif
}
