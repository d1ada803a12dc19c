#include <gtest/gtest.h>

#include <array>
#include <random>

#include "RandomBytes.h"
#include "prediction/ReplacementGain.h"

namespace {

// A 10 x 10 landing area with its frame, and the block's offered samples and flags.
struct Window {
    std::array<uint8_t, 100> kept{};
    std::array<uint8_t, 100> filled{};
    std::array<uint8_t, 64> offered{};
    std::array<uint8_t, 64> flags{};

    OverlapWindow View() const {
        return {kept.data() + 11, 10, filled.data() + 11, 10, offered.data(), 8, flags.data(), 8};
    }
};

// Sample (i, j) of the block, and of the landing area with its frame.
size_t InBlock(int32_t i, int32_t j) {
    const int32_t index = 8 * j + i;
    return static_cast<size_t>(index);
}
size_t InFrame(int32_t i, int32_t j) {
    const int32_t index = 10 * (j + 1) + i + 1;
    return static_cast<size_t>(index);
}

// The four neighbours of every flagged sample, summed straight from their definition.
int64_t Gain(const Window& w) {
    int64_t oldErr = 0;
    int64_t newErr = 0;
    const auto flagged = [&w](int32_t i, int32_t j) {
        return i >= 0 && i < 8 && j >= 0 && j < 8 && w.flags[InBlock(i, j)] == 1;
    };
    for (int32_t j = 0; j < 8; ++j) {
        for (int32_t i = 0; i < 8; ++i) {
            if (!flagged(i, j)) {
                continue;
            }
            const int64_t k = w.kept[InFrame(i, j)];
            const int64_t o = w.offered[InBlock(i, j)];
            for (const auto& [ni, nj] : {std::pair{i, j - 1}, {i, j + 1}, {i - 1, j}, {i + 1, j}}) {
                const size_t at = InFrame(ni, nj);
                if (!flagged(ni, nj) && w.filled[at] == 1) {
                    oldErr += (k - w.kept[at]) * (k - w.kept[at]);
                    newErr += (o - w.kept[at]) * (o - w.kept[at]);
                }
            }
        }
    }
    return oldErr - newErr;
}

void ExpectEveryPathGives(const Window& w, const char* what) {
    const int64_t expected = Gain(w);
    EXPECT_EQ(ReplacementGainPlain(w.View()), expected) << what;
#if defined(__SSE2__)
    EXPECT_EQ(ReplacementGainSse2(w.View()), expected) << what;
#endif
    EXPECT_EQ(ReplacementGain(w.View()), expected) << what;
}

// Flags of every density, filled bytes that are neither 0 nor 1, and samples from the
// whole range, so that any lane left out, shifted the wrong way or overflowing shows.
TEST(ReplacementGain, EveryPathGivesTheSumsOfSquaredDifferences) {
    std::mt19937 random(7);
    for (int32_t trial = 0; trial < 2000; ++trial) {
        Window w;
        FillFlags(w.flags, random, static_cast<uint32_t>(random() % 9));
        for (uint8_t& f : w.filled) {
            const auto kind = static_cast<uint32_t>(random() % 8);
            f = kind < 5 ? 1 : (kind < 7 ? 0 : 2);
        }
        FillSamples(w.kept, random);
        FillSamples(w.offered, random);
        ExpectEveryPathGives(w, "random");
    }
}

// The largest gains either way: every flagged sample alone among filled neighbours at the
// far end of the range from one of its two candidates.
TEST(ReplacementGain, ExtremeSamplesStayExact) {
    for (const bool chequered : {false, true}) {
        for (const uint8_t kept : {uint8_t{0}, uint8_t{255}}) {
            Window w;
            w.filled.fill(1);
            w.kept.fill(static_cast<uint8_t>(255 - kept));
            w.offered.fill(static_cast<uint8_t>(255 - kept));
            for (int32_t j = 0; j < 8; ++j) {
                for (int32_t i = 0; i < 8; ++i) {
                    const bool flagged = !chequered || (i + j) % 2 == 0;
                    w.flags[InBlock(i, j)] = flagged ? 1 : 0;
                    w.kept[InFrame(i, j)] = flagged ? kept : static_cast<uint8_t>(255 - kept);
                    w.offered[InBlock(i, j)] = static_cast<uint8_t>(255 - kept);
                }
            }
            ExpectEveryPathGives(w, chequered ? "chequered" : "whole block");
            EXPECT_NE(Gain(w), 0);
        }
    }
}

}  // namespace
