#include <gtest/gtest.h>

#include <array>
#include <random>

#include "RandomBytes.h"
#include "prediction/BlockLanding.h"

namespace {

// The planes of one landing, each 8 rows of a stride wider than the block so that a
// write beyond a row shows, and the block's flags.
struct Landing {
    static constexpr ptrdiff_t kStride = 11;
    std::array<uint8_t, 8 * kStride> taken{};
    std::array<uint8_t, 8 * kStride> target{};
    BlockFlags flags = 0;
    std::array<uint8_t, 8 * kStride> source{};

    BlockLanding View() {
        return {taken.data(), kStride, target.data(), kStride, &flags, source.data(), kStride};
    }
    uint8_t Flag(size_t i) const {
        const size_t bit = 8 * (i / kStride) + i % kStride;
        return static_cast<uint8_t>((flags >> bit) & 1);
    }
    bool operator==(const Landing&) const = default;
};

// Taken places of every density and in lines of every length, so that runs of one, two and
// more samples meet in rows and columns alike.
TEST(BlockLanding, TheVectorPathPlacesAndBlendsAsThePlainOne) {
    std::mt19937 random(11);
    for (int32_t trial = 0; trial < 4000; ++trial) {
        Landing before;
        FillFlags(before.taken, random, static_cast<uint32_t>(random() % 9));
        FillSamples(before.target, random);
        FillSamples(before.source, random);
        // Whatever the word held before is overwritten.
        before.flags = uint64_t{random()} << 32 | random();
        Landing plain = before;
        LandBlockPlain(plain.View());
        // Outside the block nothing changes; a free place takes the source sample, a taken
        // one keeps its sample and flags it, or blends and clears the flag.
        for (size_t i = 0; i < before.taken.size(); ++i) {
            const uint8_t mean =
                static_cast<uint8_t>((before.source[i] + before.target[i] + 1) >> 1);
            if (i % Landing::kStride >= 8) {
                ASSERT_EQ(plain.taken[i], before.taken[i]);
                ASSERT_EQ(plain.target[i], before.target[i]);
            } else if (before.taken[i] == 0) {
                ASSERT_EQ(plain.target[i], before.source[i]);
                ASSERT_EQ(plain.Flag(i), 0);
            } else {
                ASSERT_EQ(plain.target[i], plain.Flag(i) == 1 ? before.target[i] : mean);
            }
            ASSERT_EQ(plain.taken[i], i % Landing::kStride < 8 ? 1 : before.taken[i]);
        }
#if defined(__SSE2__)
        Landing vector = before;
        LandBlockSse2(vector.View());
        ASSERT_EQ(vector, plain) << "trial " << trial;
#endif
    }
}

}  // namespace
