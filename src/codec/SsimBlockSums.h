#pragma once

#include <cstdint>
#include <vector>

// The sums over 4 x 4 blocks of two pictures that the windows of SsimMeter are made of:
// per block the sum of a, of b, of a^2 + b^2 and of a b, each in an array of its own so
// that rows of them are added in vector code.
struct SsimBlockRow {
    std::vector<int32_t> a;
    std::vector<int32_t> b;
    std::vector<int32_t> squares;
    std::vector<int32_t> products;

    void Resize(int32_t blocks);
};

// The sums of the `blocks` blocks across the four rows from a and b on, in the fastest form
// this processor runs. Reads blocks x 4 samples of each row, no more.
void SumSsimBlocks(const uint8_t* a, int32_t aStride, const uint8_t* b, int32_t bStride,
                   int32_t blocks, SsimBlockRow& sums, SsimBlockRow& scratch);

// The plain form, which every processor runs and the fast form must equal; scratch holds
// its column sums.
void SumSsimBlocksPortable(const uint8_t* a, int32_t aStride, const uint8_t* b, int32_t bStride,
                           int32_t blocks, SsimBlockRow& sums, SsimBlockRow& scratch);

#if defined(__x86_64__)
// The form in 256-bit integer vectors, for processors with AVX2 only.
bool SsimBlocksVectorFormRuns();
void SumSsimBlocksVector(const uint8_t* a, int32_t aStride, const uint8_t* b, int32_t bStride,
                         int32_t blocks, SsimBlockRow& sums);
#endif
