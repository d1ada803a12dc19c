/*
 * Checks the fast ways of summing 4 x 4 sample blocks against a plain loop over the same samples.
 * Each case builds two sample areas with different strides, takes the expected sums from the loop,
 * then compares the portable form, the general entry point and, on x86-64 where it can run, the
 * vector form. All forms must match exactly, as the sums are integers.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "codec/SsimBlockSums.h"

namespace {

// Rows of samples with a stride beyond their width, the gap filled with a value the sums
// must never see.
struct Rows {
    int32_t stride;
    std::vector<uint8_t> samples;
};

Rows MakeRows(int32_t width, int32_t gap, uint32_t seed, int low, int high) {
    Rows rows{width + gap, {}};
    // Four rows are one row of blocks. With width 4 and gap 5 the stride is 9, so a form that
    // reads column 4 as a sample picks up 77.
    rows.samples.assign(static_cast<size_t>(rows.stride) * 4, 77);
    std::mt19937 random(seed);
    // The distribution draws int because the standard does not allow uint8_t here. Equal bounds
    // give a constant area.
    std::uniform_int_distribution<int> sample(low, high);
    for (int32_t row = 0; row < 4; ++row) {
        for (int32_t column = 0; column < width; ++column) {
            rows.samples[static_cast<size_t>(row * rows.stride + column)] =
                static_cast<uint8_t>(sample(random));
        }
    }
    return rows;
}

// The sums of one block straight from their definition.
SsimBlockRow DefinitionSums(const Rows& a, const Rows& b, int32_t blocks) {
    SsimBlockRow sums;
    // The loops below only add, so they rely on Resize leaving zeros in a new row.
    sums.Resize(blocks);
    for (int32_t block = 0; block < blocks; ++block) {
        for (int32_t row = 0; row < 4; ++row) {
            for (int32_t column = block * 4; column < block * 4 + 4; ++column) {
                const int32_t p = a.samples[static_cast<size_t>(row * a.stride + column)];
                const int32_t q = b.samples[static_cast<size_t>(row * b.stride + column)];
                const auto i = static_cast<size_t>(block);
                sums.a[i] += p;
                sums.b[i] += q;
                // For 16 samples of 255 in both areas, squares reaches 16 * 130050 = 2080800 and
                // products 1040400, far beyond 16 bits.
                sums.squares[i] += p * p + q * q;
                sums.products[i] += p * q;
            }
        }
    }
    return sums;
}

void ExpectEqualSums(const SsimBlockRow& actual, const SsimBlockRow& expected, int32_t blocks) {
    // EXPECT rather than ASSERT, so one mismatch does not hide the other sums.
    EXPECT_EQ(actual.a, expected.a) << blocks << " blocks";
    EXPECT_EQ(actual.b, expected.b) << blocks << " blocks";
    EXPECT_EQ(actual.squares, expected.squares) << blocks << " blocks";
    EXPECT_EQ(actual.products, expected.products) << blocks << " blocks";
}

// Widths of whole groups of four blocks, of groups and a rest, and of a rest alone; contents
// of noise, of the largest samples (the widest sums) and of largest against smallest.
TEST(SsimBlockSums, EveryFormGivesTheSumsOfTheDefinition) {
    const struct {
        const char* name;
        int low;
        int high;
        int otherLow;
        int otherHigh;
    } contents[] = {
        {"noise", 0, 255, 0, 255},
        {"largest samples", 255, 255, 255, 255},
        {"largest against smallest", 255, 255, 0, 0},
    };
    for (const auto& content : contents) {
        for (const int32_t blocks : {1, 2, 3, 4, 5, 7, 8, 11, 44, 88, 90}) {
            SCOPED_TRACE(content.name);
            const Rows a = MakeRows(blocks * 4, 5, 11, content.low, content.high);
            const Rows b = MakeRows(blocks * 4, 12, 29, content.otherLow, content.otherHigh);
            const SsimBlockRow expected = DefinitionSums(a, b, blocks);
            SsimBlockRow sums;
            SsimBlockRow scratch;
            SumSsimBlocksPortable(a.samples.data(), a.stride, b.samples.data(), b.stride, blocks,
                                  sums, scratch);
            ExpectEqualSums(sums, expected, blocks);
            // sums still holds the portable result, so a form that added to old contents would
            // fail here.
            SumSsimBlocks(a.samples.data(), a.stride, b.samples.data(), b.stride, blocks, sums,
                          scratch);
            ExpectEqualSums(sums, expected, blocks);
#if defined(__x86_64__)
            // Where this returns false, the vector form is skipped and the test can still pass.
            if (SsimBlocksVectorFormRuns()) {
                SsimBlockRow vector;
                SumSsimBlocksVector(a.samples.data(), a.stride, b.samples.data(), b.stride, blocks,
                                    vector);
                ExpectEqualSums(vector, expected, blocks);
            }
#endif
        }
    }
}

}  // namespace
