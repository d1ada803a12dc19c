/*
 * Replays the fuzz target's entry over a directory of seed streams, first as they are and then
 * with random damage. The first test shows that the seeds hold real motion, without which the
 * second would prove little. The generator has a fixed seed, so the damage repeats from run to run
 * as long as the seeds are listed in the same order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "MotionReaderFuzzEntry.h"
#include "TestStreams.h"

namespace {

// The directory iterator promises no order, so the pairing of rounds and seeds may differ between
// machines.
std::vector<std::vector<uint8_t>> SeedCorpus() {
    std::vector<std::vector<uint8_t>> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(MOTION_SEED_CORPUS)) {
        seeds.push_back(ReadFileBytes(entry.path().string()));
    }
    return seeds;
}

// One of the damages a stream meets: flipped bits, overwritten or lost bytes, a false
// start code, a cut.
std::vector<uint8_t> Mutate(std::vector<uint8_t> bytes, std::mt19937& random) {
    // `at` needs at least one byte, because its range ends at size - 1.
    if (bytes.empty()) {
        return bytes;
    }
    // Reads the current size on each call, since earlier damage may have changed it.
    auto at = [&]() { return std::uniform_int_distribution<size_t>(0, bytes.size() - 1)(random); };
    const int damages = std::uniform_int_distribution<int>(1, 4)(random);
    for (int i = 0; i < damages && !bytes.empty(); ++i) {
        switch (random() % 5) {
            case 0:
                bytes[at()] ^= static_cast<uint8_t>(1u << (random() % 8));
                break;
            case 1:
                bytes[at()] = static_cast<uint8_t>(random());
                break;
            case 2: {
                const size_t from = at();
                // Loses 0 to 63 bytes, stopping at the end: from 80 in 100 bytes, a draw of 40
                // removes only the last 20.
                bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                            bytes.begin() + static_cast<std::ptrdiff_t>(
                                                std::min(bytes.size(), from + random() % 64)));
                break;
            }
            case 3: {
                static constexpr uint8_t kFalseStart[] = {0, 0, 1, 0xB6};
                const size_t where = at();
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(where), kFalseStart,
                             kFalseStart + 4);
                break;
            }
            default:
                // The new size is below the old one, possibly zero, which is why the loop checks
                // for empty again.
                bytes.resize(at());
                break;
        }
    }
    return bytes;
}

TEST(FuzzReplay, SeedsReadWhole) {
    const auto seeds = SeedCorpus();
    ASSERT_GE(seeds.size(), 3u);
    size_t withMotion = 0;
    for (const auto& seed : seeds) {
        const MotionReadSummary summary = ReadMotionOfAnyBytes(seed.data(), seed.size());
        EXPECT_GT(summary.vops, 0u);
        withMotion += summary.picturesWithMotion;
    }
    EXPECT_GT(withMotion, 20u);
}

// A short, deterministic run of the fuzz target's entry over damaged seeds; the entry
// aborts on any broken promise, and the sanitizer builds catch any stray access.
TEST(FuzzReplay, DamagedSeedsKeepTheReaderSound) {
    const auto seeds = SeedCorpus();
    std::mt19937 random(20240601);
    size_t skipped = 0;
    for (int round = 0; round < 300; ++round) {
        // Takes the seeds in turn; with three seeds each is damaged 100 times.
        const auto& seed = seeds[static_cast<size_t>(round) % seeds.size()];
        const std::vector<uint8_t> damaged = Mutate(seed, random);
        skipped += ReadMotionOfAnyBytes(damaged.data(), damaged.size()).picturesSkipped;
    }
    // Shows that the damage did reach pictures and made the reader refuse some.
    EXPECT_GT(skipped, 0u);
}

}  // namespace
