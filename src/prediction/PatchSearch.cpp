#include "prediction/PatchSearch.h"

#include <algorithm>
#include <bit>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TAVELIN_PATCH_AVX2 1
#endif

namespace {

constexpr uint32_t kExcludedCost = UINT32_MAX;
// Rows are given up in steps of this many template samples: often enough to save most of
// a hopeless row, seldom enough that the test costs little.
constexpr int32_t kSamplesPerCheck = 8;

struct Terms {
    const uint8_t* values;
    const ptrdiff_t* offsets;
    // Template samples 2k and 2k + 1 as one word, the first in the lower half, and each
    // template sample's value in sixteen 16-bit lanes: the vector searches fill them
    // before they read them.
    uint32_t* pairs;
    uint16_t* valueLanes;
    int32_t count;
    // kExcludedCost for the lanes that may not be chosen, else 0.
    const uint32_t* excluded;
};

// A row's least cost and its first lane, or no cost when the row was given up.
struct RowLowest {
    bool weighed = false;
    uint32_t cost = 0;
    int32_t lane = 0;
};

// Weighs the rows of candidates in order and keeps the first cheapest. weighRow(row
// start, bar) weighs one row and may give it up once no lane can cost less than bar,
// which is above 0. Costs only grow as samples are added, so a given-up row holds no
// better candidate; and nothing beats 0.
template <typename WeighRow>
PatchSearch::Match SearchRows(const uint8_t* firstRow, ptrdiff_t stride, int32_t rows,
                              const WeighRow& weighRow) {
    PatchSearch::Match match;
    uint32_t best = kExcludedCost;
    for (int32_t row = 0; row < rows && best > 0; ++row) {
        const RowLowest lowest = weighRow(firstRow + row * stride, best);
        if (lowest.weighed && lowest.cost < best) {
            best = lowest.cost;
            match = {true, row, lowest.lane};
        }
    }
    return match;
}

RowLowest PortableWeighRow(const Terms& terms, const uint8_t* candidates, uint32_t bar) {
    uint32_t costs[PatchSearch::kLanes] = {};
    const auto anyBelowBar = [&] {
        bool any = false;
        for (int32_t lane = 0; lane < PatchSearch::kLanes; ++lane) {
            any = any || (costs[lane] | terms.excluded[lane]) < bar;
        }
        return any;
    };
    for (int32_t i = 0; i < terms.count; ++i) {
        const uint8_t* samples = candidates + terms.offsets[i];
        const int32_t value = terms.values[i];
        for (int32_t lane = 0; lane < PatchSearch::kLanes; ++lane) {
            const int32_t difference = samples[lane] - value;
            costs[lane] += static_cast<uint32_t>(difference * difference);
        }
        if (i % kSamplesPerCheck == kSamplesPerCheck - 1 && !anyBelowBar()) {
            return {};
        }
    }
    for (int32_t lane = 0; lane < PatchSearch::kLanes; ++lane) {
        costs[lane] |= terms.excluded[lane];
    }
    const uint32_t* lowest = std::min_element(costs, costs + PatchSearch::kLanes);
    return {true, *lowest, static_cast<int32_t>(lowest - costs)};
}

#if defined(TAVELIN_PATCH_AVX2)
#define TAVELIN_AVX2 __attribute__((target("avx2")))

TAVELIN_AVX2 __m128i LoadSixteen(const uint8_t* samples) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples));
}

// Adds template samples 2 pair and 2 pair + 1 to the costs of candidates 0 to 7 (low) and
// 8 to 15 (high). Their candidates' samples are interleaved and widened to 16 bits, so
// that one multiply-add per eight candidates squares both differences and adds them into
// that candidate's own 32-bit lane.
TAVELIN_AVX2 void AddPair(const Terms& terms, const uint8_t* candidates, ptrdiff_t pair,
                          __m256i& low, __m256i& high) {
    const __m128i first = LoadSixteen(candidates + terms.offsets[2 * pair]);
    const __m128i second = LoadSixteen(candidates + terms.offsets[2 * pair + 1]);
    const __m256i values = _mm256_set1_epi32(static_cast<int32_t>(terms.pairs[pair]));
    const __m256i lowDifferences =
        _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_unpacklo_epi8(first, second)), values);
    const __m256i highDifferences =
        _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_unpackhi_epi8(first, second)), values);
    low = _mm256_add_epi32(low, _mm256_madd_epi16(lowDifferences, lowDifferences));
    high = _mm256_add_epi32(high, _mm256_madd_epi16(highDifferences, highDifferences));
}

// Whether any lane of low or high is at most limit.
TAVELIN_AVX2 bool AnyAtMost(__m256i low, __m256i high, __m256i limit) {
    const __m256i atMost = _mm256_or_si256(_mm256_cmpeq_epi32(_mm256_min_epu32(low, limit), low),
                                           _mm256_cmpeq_epi32(_mm256_min_epu32(high, limit), high));
    return _mm256_movemask_epi8(atMost) != 0;
}

TAVELIN_AVX2 RowLowest LowestLane(__m256i low, __m256i high) {
    __m256i least = _mm256_min_epu32(low, high);
    least = _mm256_min_epu32(least, _mm256_permute2x128_si256(least, least, 1));
    least = _mm256_min_epu32(least, _mm256_shuffle_epi32(least, 0x4E));
    least = _mm256_min_epu32(least, _mm256_shuffle_epi32(least, 0xB1));
    const auto lanesLow = static_cast<uint32_t>(
        _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(low, least))));
    const auto lanesHigh = static_cast<uint32_t>(
        _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(high, least))));
    return {true, static_cast<uint32_t>(_mm256_cvtsi256_si32(least)),
            std::countr_zero(lanesLow | lanesHigh << 8)};
}

TAVELIN_AVX2 RowLowest Avx2WeighRow(const Terms& terms, const uint8_t* candidates, uint32_t bar) {
    const auto* excluded = reinterpret_cast<const __m256i*>(terms.excluded);
    const __m256i excludedLow = _mm256_loadu_si256(excluded);
    const __m256i excludedHigh = _mm256_loadu_si256(excluded + 1);
    __m256i low = _mm256_setzero_si256();
    __m256i high = _mm256_setzero_si256();
    const __m256i limit = _mm256_set1_epi32(static_cast<int32_t>(bar - 1));
    const int32_t pairCount = terms.count / 2;
    constexpr int32_t kPairsPerCheck = kSamplesPerCheck / 2;
    int32_t pair = 0;
    for (; pair + kPairsPerCheck <= pairCount; pair += kPairsPerCheck) {
        for (int32_t k = 0; k < kPairsPerCheck; ++k) {
            AddPair(terms, candidates, pair + k, low, high);
        }
        if (!AnyAtMost(_mm256_or_si256(low, excludedLow), _mm256_or_si256(high, excludedHigh),
                       limit)) {
            return {};
        }
    }
    for (; pair < pairCount; ++pair) {
        AddPair(terms, candidates, pair, low, high);
    }
    if (terms.count % 2 != 0) {
        // A square of a difference in -255..255 fits 16 unsigned bits.
        const int32_t last = terms.count - 1;
        const __m256i differences =
            _mm256_sub_epi16(_mm256_cvtepu8_epi16(LoadSixteen(candidates + terms.offsets[last])),
                             _mm256_set1_epi16(static_cast<int16_t>(terms.values[last])));
        const __m256i squares = _mm256_mullo_epi16(differences, differences);
        low = _mm256_add_epi32(low, _mm256_cvtepu16_epi32(_mm256_castsi256_si128(squares)));
        high = _mm256_add_epi32(high, _mm256_cvtepu16_epi32(_mm256_extracti128_si256(squares, 1)));
    }
    return LowestLane(_mm256_or_si256(low, excludedLow), _mm256_or_si256(high, excludedHigh));
}

// The narrow search sums costs in 16 bits, saturating: a cost below kNarrowCeiling is
// exact, and a candidate that reaches it costs more than any that stays below. So the
// cheapest candidate below the ceiling is the cheapest of all; only when every candidate
// reaches it must the search be weighed again in 32 bits. A sample of sixteen candidates
// then takes a widening load, a subtraction, a multiplication and an addition, where the
// 32-bit weighing spends half as much again on interleaving pairs of samples.
constexpr uint32_t kNarrowCeiling = UINT16_MAX;

// Adds template sample i to the costs of two rows of candidates, which share its offset
// and value.
TAVELIN_AVX2 void AddNarrowSample(const Terms& terms, const uint8_t* candidates,
                                  ptrdiff_t secondRow, int32_t i, __m256i& first, __m256i& second) {
    const uint8_t* samples = candidates + terms.offsets[i];
    const __m256i value = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(
        terms.valueLanes + static_cast<ptrdiff_t>(PatchSearch::kLanes) * i));
    const __m256i a = _mm256_sub_epi16(_mm256_cvtepu8_epi16(LoadSixteen(samples)), value);
    const __m256i b =
        _mm256_sub_epi16(_mm256_cvtepu8_epi16(LoadSixteen(samples + secondRow)), value);
    // A square of a difference in -255..255 fits 16 unsigned bits.
    first = _mm256_adds_epu16(first, _mm256_mullo_epi16(a, a));
    second = _mm256_adds_epu16(second, _mm256_mullo_epi16(b, b));
}

TAVELIN_AVX2 bool AnyNarrowAtMost(__m256i first, __m256i second, __m256i limit) {
    const __m256i atMost =
        _mm256_or_si256(_mm256_cmpeq_epi16(_mm256_min_epu16(first, limit), first),
                        _mm256_cmpeq_epi16(_mm256_min_epu16(second, limit), second));
    return _mm256_movemask_epi8(atMost) != 0;
}

TAVELIN_AVX2 RowLowest LowestNarrowLane(__m256i costs) {
    // Each half's least cost in bits 0 to 15 and its first lane in bits 16 to 18.
    const auto low =
        static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_minpos_epu16(_mm256_castsi256_si128(costs))));
    const auto high = static_cast<uint32_t>(
        _mm_cvtsi128_si32(_mm_minpos_epu16(_mm256_extracti128_si256(costs, 1))));
    const bool lowHalf = (low & 0xFFFF) <= (high & 0xFFFF);
    const uint32_t cost = lowHalf ? low & 0xFFFF : high & 0xFFFF;
    if (cost == kNarrowCeiling) {
        return {};
    }
    const auto lane = static_cast<int32_t>(lowHalf ? low >> 16 : 8 + (high >> 16));
    return {true, cost, lane};
}

struct PairLowest {
    RowLowest first;
    RowLowest second;
};

// Weighs two rows of candidates side by side, the second secondRow after the first; gives
// both up once no lane of either can cost less than bar.
TAVELIN_AVX2 PairLowest NarrowWeighPair(const Terms& terms, __m256i excluded,
                                        const uint8_t* candidates, ptrdiff_t secondRow,
                                        uint32_t bar) {
    __m256i first = _mm256_setzero_si256();
    __m256i second = _mm256_setzero_si256();
    // A lane at the ceiling can only be given up, so rows are weighed against the ceiling
    // until some row finds a cost below it.
    const __m256i limit =
        _mm256_set1_epi16(static_cast<int16_t>(std::min(bar, kNarrowCeiling) - 1));
    int32_t i = 0;
    for (; i + kSamplesPerCheck <= terms.count; i += kSamplesPerCheck) {
        for (int32_t k = 0; k < kSamplesPerCheck; ++k) {
            AddNarrowSample(terms, candidates, secondRow, i + k, first, second);
        }
        if (!AnyNarrowAtMost(_mm256_or_si256(first, excluded), _mm256_or_si256(second, excluded),
                             limit)) {
            return {};
        }
    }
    for (; i < terms.count; ++i) {
        AddNarrowSample(terms, candidates, secondRow, i, first, second);
    }
    return {LowestNarrowLane(_mm256_or_si256(first, excluded)),
            LowestNarrowLane(_mm256_or_si256(second, excluded))};
}

// The first cheapest candidate, or none when every candidate reaches the ceiling. Spreads
// the template's values into their lanes first.
TAVELIN_AVX2 PatchSearch::Match NarrowSearch(const Terms& terms, const uint8_t* firstRow,
                                             ptrdiff_t stride, int32_t rows) {
    for (int32_t i = 0; i < terms.count; ++i) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(
                                terms.valueLanes + static_cast<ptrdiff_t>(PatchSearch::kLanes) * i),
                            _mm256_set1_epi16(terms.values[i]));
    }
    // The 32-bit marks narrowed to 16 bits, lanes 0 to 15 in order.
    const auto* wideExcluded = reinterpret_cast<const __m256i*>(terms.excluded);
    const __m256i excluded = _mm256_permute4x64_epi64(
        _mm256_packs_epi32(_mm256_loadu_si256(wideExcluded), _mm256_loadu_si256(wideExcluded + 1)),
        0xD8);
    PatchSearch::Match match;
    uint32_t best = kExcludedCost;
    const auto keep = [&match, &best](const RowLowest& lowest, int32_t row) {
        if (lowest.weighed && lowest.cost < best) {
            best = lowest.cost;
            match = {true, row, lowest.lane};
        }
    };
    for (int32_t row = 0; row < rows && best > 0; row += 2) {
        // A last row without a partner is weighed twice over rather than read past.
        const bool paired = row + 1 < rows;
        const PairLowest lowest =
            NarrowWeighPair(terms, excluded, firstRow + row * stride, paired ? stride : 0, best);
        keep(lowest.first, row);
        if (paired) {
            keep(lowest.second, row + 1);
        }
    }
    return match;
}

// Flattened: the shared row loop is not compiled for these vectors, so without it every
// row's weighing would stay a call of its own.
TAVELIN_AVX2 __attribute__((flatten)) PatchSearch::Match WideSearch(const Terms& terms,
                                                                    const uint8_t* firstRow,
                                                                    ptrdiff_t stride,
                                                                    int32_t rows) {
    for (ptrdiff_t pair = 0; 2 * pair + 1 < terms.count; ++pair) {
        terms.pairs[pair] = terms.values[2 * pair] | uint32_t{terms.values[2 * pair + 1]} << 16;
    }
    return SearchRows(firstRow, stride, rows, [&terms](const uint8_t* candidates, uint32_t bar) {
        return Avx2WeighRow(terms, candidates, bar);
    });
}

TAVELIN_AVX2 PatchSearch::Match Avx2Search(const Terms& terms, const uint8_t* firstRow,
                                           ptrdiff_t stride, int32_t rows) {
    const PatchSearch::Match narrow = NarrowSearch(terms, firstRow, stride, rows);
    return narrow.found ? narrow : WideSearch(terms, firstRow, stride, rows);
}
#undef TAVELIN_AVX2
#endif

}  // namespace

bool PatchSearch::Supported(Kernel kernel) {
    if (kernel == Kernel::kPortable) {
        return true;
    }
#if defined(TAVELIN_PATCH_AVX2)
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

PatchSearch::Kernel PatchSearch::Fastest() {
    return Supported(Kernel::kAvx2) ? Kernel::kAvx2 : Kernel::kPortable;
}

PatchSearch::PatchSearch(int32_t capacity, Kernel kernel)
    : kernel_(Supported(kernel) ? kernel : Kernel::kPortable),
      values_(static_cast<size_t>(std::max(capacity, 1))),
      offsets_(values_.size()),
      pairs_(values_.size() / 2 + 1),
      valueLanes_(kernel_ == Kernel::kAvx2 ? values_.size() * kLanes : 0) {}

PatchSearch::Room PatchSearch::Start(int32_t count) {
    count_ = std::max(count, 0);
    const auto size = static_cast<size_t>(count_);
    if (size > values_.size()) {
        values_.resize(size);
        offsets_.resize(size);
        pairs_.resize(size / 2 + 1);
        if (kernel_ == Kernel::kAvx2) {
            valueLanes_.resize(size * kLanes);
        }
    }
    return {std::span(values_).first(size), std::span(offsets_).first(size)};
}

PatchSearch::Match PatchSearch::Best(const uint8_t* firstRow, ptrdiff_t stride, int32_t rows,
                                     int32_t lowLane, int32_t highLane) {
    uint32_t excluded[kLanes];
    for (int32_t lane = 0; lane < kLanes; ++lane) {
        excluded[lane] = lane < lowLane || lane > highLane ? kExcludedCost : 0;
    }
    const Terms terms{values_.data(),     offsets_.data(), pairs_.data(),
                      valueLanes_.data(), count_,          excluded};
#if defined(TAVELIN_PATCH_AVX2)
    if (kernel_ == Kernel::kAvx2) {
        return Avx2Search(terms, firstRow, stride, rows);
    }
#endif
    return SearchRows(firstRow, stride, rows, [&terms](const uint8_t* candidates, uint32_t bar) {
        return PortableWeighRow(terms, candidates, bar);
    });
}
