/*
 * Reduces four rows of two pictures to per-block sums of samples, squares and products, one entry
 * for each 4 x 4 block. The entry point asks once per process whether the processor has AVX2 and
 * then takes either the vector form or the portable one. Both work in exact integers, so the
 * choice does not change the results. The output row is resized and fully overwritten by each
 * call, so callers can reuse the same rows from call to call.
 */
#include "codec/SsimBlockSums.h"

#include <cstddef>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// The four arrays keep one common length, because a block's sums are found under the same index in
// each. Old entries are not cleared, so whoever resizes must write every entry. Going back to a
// size used before allocates nothing.
void SsimBlockRow::Resize(int32_t blocks) {
    const auto count = static_cast<size_t>(blocks);
    a.resize(count);
    b.resize(count);
    squares.resize(count);
    products.resize(count);
}

void SumSsimBlocksPortable(const uint8_t* a, int32_t aStride, const uint8_t* b, int32_t bStride,
                           int32_t blocks, SsimBlockRow& sums, SsimBlockRow& scratch) {
    // Column sums over the block row's four rows first, one kind of sum to a loop: loops
    // over whole rows with one output each, which the compiler turns into vector code.
    const auto width = static_cast<size_t>(blocks) * 4;
    const uint8_t* x[4];
    const uint8_t* y[4];
    for (int32_t row = 0; row < 4; ++row) {
        // The row is widened before the multiplication, so the offset is not computed in 32 bits.
        x[row] = a + static_cast<ptrdiff_t>(row) * aStride;
        y[row] = b + static_cast<ptrdiff_t>(row) * bStride;
    }
    // A column sum stays small: with both samples at 255 the squares give 4 x (65025 + 65025) =
    // 520200, far inside 32 bits.
    const auto columnSums = [width, &x, &y](std::vector<int32_t>& out, auto term) {
        out.resize(width);
        int32_t* column = out.data();
        for (size_t c = 0; c < width; ++c) {
            column[c] = term(x[0][c], y[0][c]) + term(x[1][c], y[1][c]) + term(x[2][c], y[2][c]) +
                        term(x[3][c], y[3][c]);
        }
    };
    columnSums(scratch.a, [](int32_t p, int32_t) { return p; });
    columnSums(scratch.b, [](int32_t, int32_t q) { return q; });
    columnSums(scratch.squares, [](int32_t p, int32_t q) { return p * p + q * q; });
    columnSums(scratch.products, [](int32_t p, int32_t q) { return p * q; });
    // This must come before the block sums, which take their block count from the size of the
    // output array.
    sums.Resize(blocks);
    const auto blockSums = [](const std::vector<int32_t>& column, std::vector<int32_t>& out) {
        for (size_t block = 0; block < out.size(); ++block) {
            // Block 3, for example, adds columns 12 to 15.
            const int32_t* c = column.data() + block * 4;
            out[block] = c[0] + c[1] + c[2] + c[3];
        }
    };
    blockSums(scratch.a, sums.a);
    blockSums(scratch.b, sums.b);
    blockSums(scratch.squares, sums.squares);
    blockSums(scratch.products, sums.products);
}

#if defined(__x86_64__)

bool SsimBlocksVectorFormRuns() {
    // The processor is asked on the first call only. A true answer is the precondition for calling
    // the vector form, whose instructions would fault on a processor without AVX2.
    static const bool runs = __builtin_cpu_supports("avx2") != 0;
    return runs;
}

// Four blocks at a time: the 16 samples of a row widened to 16 bits, whose column sums over
// four rows fit 16 bits; squares and products are added in pairs of columns into 32 bits
// by multiply-add, and pairs of pairs make the blocks.
__attribute__((target("avx2"))) void SumSsimBlocksVector(const uint8_t* a, int32_t aStride,
                                                         const uint8_t* b, int32_t bStride,
                                                         int32_t blocks, SsimBlockRow& sums) {
    sums.Resize(blocks);
    const __m256i ones = _mm256_set1_epi16(1);
    // Horizontal adds leave the blocks of one kind in both halves; this brings them together.
    const __m256i blockOrder = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
    int32_t block = 0;
    // Runs only while four whole blocks remain, so the 16-byte loads stay within the blocks x 4
    // samples of a row. With 10 blocks it handles 0 to 7 and leaves 8 and 9 to the scalar loop.
    for (; block + 4 <= blocks; block += 4) {
        __m256i sumA = _mm256_setzero_si256();
        __m256i sumB = _mm256_setzero_si256();
        __m256i squares = _mm256_setzero_si256();
        __m256i products = _mm256_setzero_si256();
        for (int32_t row = 0; row < 4; ++row) {
            const auto* p16 = reinterpret_cast<const __m128i*>(
                a + static_cast<ptrdiff_t>(row) * aStride + static_cast<ptrdiff_t>(block) * 4);
            const auto* q16 = reinterpret_cast<const __m128i*>(
                b + static_cast<ptrdiff_t>(row) * bStride + static_cast<ptrdiff_t>(block) * 4);
            const __m256i p = _mm256_cvtepu8_epi16(_mm_loadu_si128(p16));
            const __m256i q = _mm256_cvtepu8_epi16(_mm_loadu_si128(q16));
            sumA = _mm256_add_epi16(sumA, p);
            sumB = _mm256_add_epi16(sumB, q);
            // Samples of at most 255 are nonnegative as signed 16-bit values, and a pair of
            // squares reaches 130050, which is why these sums need 32-bit lanes.
            squares = _mm256_add_epi32(
                squares, _mm256_add_epi32(_mm256_madd_epi16(p, p), _mm256_madd_epi16(q, q)));
            products = _mm256_add_epi32(products, _mm256_madd_epi16(p, q));
        }
        // Multiplying by ones adds neighbouring columns into 32 bits. After the reordering the low
        // half holds the four sums of a and the high half those of b.
        const __m256i ab = _mm256_permutevar8x32_epi32(
            _mm256_hadd_epi32(_mm256_madd_epi16(sumA, ones), _mm256_madd_epi16(sumB, ones)),
            blockOrder);
        const __m256i squaresProducts =
            _mm256_permutevar8x32_epi32(_mm256_hadd_epi32(squares, products), blockOrder);
        const auto store = [block](std::vector<int32_t>& out, __m128i four) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data() + block), four);
        };
        store(sums.a, _mm256_castsi256_si128(ab));
        store(sums.b, _mm256_extracti128_si256(ab, 1));
        store(sums.squares, _mm256_castsi256_si128(squaresProducts));
        store(sums.products, _mm256_extracti128_si256(squaresProducts, 1));
    }
    for (; block < blocks; ++block) {
        int32_t sumA = 0;
        int32_t sumB = 0;
        int32_t squares = 0;
        int32_t products = 0;
        for (int32_t row = 0; row < 4; ++row) {
            for (int32_t column = block * 4; column < block * 4 + 4; ++column) {
                const int32_t p = a[static_cast<ptrdiff_t>(row) * aStride + column];
                const int32_t q = b[static_cast<ptrdiff_t>(row) * bStride + column];
                sumA += p;
                sumB += q;
                squares += p * p + q * q;
                products += p * q;
            }
        }
        const auto index = static_cast<size_t>(block);
        sums.a[index] = sumA;
        sums.b[index] = sumB;
        sums.squares[index] = squares;
        sums.products[index] = products;
    }
}

#endif

// On the vector path scratch is left untouched, so its contents mean nothing to the caller
// afterwards.
void SumSsimBlocks(const uint8_t* a, int32_t aStride, const uint8_t* b, int32_t bStride,
                   int32_t blocks, SsimBlockRow& sums, SsimBlockRow& scratch) {
#if defined(__x86_64__)
    if (SsimBlocksVectorFormRuns()) {
        SumSsimBlocksVector(a, aStride, b, bStride, blocks, sums);
        return;
    }
#endif
    SumSsimBlocksPortable(a, aStride, b, bStride, blocks, sums, scratch);
}
