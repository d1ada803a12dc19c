/*
 * Replaces the global new and delete of the test binary with versions on malloc and free that can
 * count, then checks how often prediction reaches the heap. A test raises `counting` just around
 * the Predict calls and reads `allocations` once it is lowered again. The count is shared by both
 * tests, so it must be zero before counting starts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "PanningSequence.h"
#include "RegionSideFolder.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<int64_t> allocations{0};

}  // namespace

// Every allocation of this test binary passes through here.
void* operator new(std::size_t size) {
    if (counting.load()) {
        ++allocations;
    }
    // malloc(0) may return null, which would look like exhausted memory here, while operator new
    // owes its caller a real pointer even for size 0.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    // Forwarding to the plain form counts an array once, not twice.
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

TEST(PredictionAllocation, PredictingAllocatesNothing) {
    const PannedTexture texture(160 + 128, 128 + 128, 5);
    const I420Picture decoded = texture.Picture(160, 128, 0, 3, -2);
    // Mixed motion so that every recipe segments, merges, gathers and fills holes.
    auto motion = UniformMotion(10, 8, {-6, 4});
    for (size_t i = 0; i < motion.size(); ++i) {
        const auto k = static_cast<int32_t>(i);
        // Multiples of 7 win over multiples of 5, so macroblock 35 is intra and macroblock 10 has
        // four vectors.
        motion[i].mode = k % 7 == 0 ? kModeIntra : (k % 5 == 0 ? kModeInter4V : kModeInter);
        motion[i].blockMv[1] = {k % 9 - 4, k % 5 - 2};
        // The minus binds before %, so y runs through 0, -6, -12 and -18 along a row. Macroblock
        // 17 gets x = 1 * 8 - 8 = 0 and y = -7 % 4 * 6 = -18.
        motion[i].blockMv[0] = {(k / 10) % 3 * 8 - 8, -(k % 10) % 4 * 6};
        motion[i].chromaMv = {motion[i].blockMv[0].x / 2, motion[i].blockMv[0].y / 2};
    }
    for (const int32_t algorithm : {0, 1, 2, 3, 5, 7}) {
        EngineFixture f(10, 8, algorithm, 4);
        PredictionTimes times;
        // The fixture and its buffers are built before this point, so their allocations do not
        // count.
        counting = true;
        f->Predict(decoded.View(), motion, &times);
        f->Predict(decoded.View(), motion, &times);
        counting = false;
        EXPECT_EQ(allocations.load(), 0) << "algorithm " << algorithm;
        EXPECT_EQ(times.predictedFlag, 1);
        // Starts the next algorithm from zero, so that one failure does not spill into the others.
        allocations = 0;
    }
    // The counter itself works.
    counting = true;
    // Without this probe, a counter that never moved would pass the checks above. The loop left
    // the count at 0, so exactly 1 is due.
    auto* probe = new int(3);
    counting = false;
    EXPECT_EQ(allocations.load(), 1);
    delete probe;
}

// Region mode sizes its hole lists with its first picture; the pictures after it allocate
// nothing.
TEST(PredictionAllocation, RegionModeAllocatesWithItsFirstPictureOnly) {
    const PannedTexture texture(160 + 128, 128 + 128, 5);
    const I420Picture decoded = texture.Picture(160, 128, 0, 3, -2);
    RegionSideFolder folder;
    std::string blocks;
    for (int32_t k = 0; k < 3; ++k) {
        // The last numbers of the two regions, 18 880 and 1600, add up to the 20 480 luma samples
        // of a picture; 1600 is 40 * 40.
        blocks += RegionBlock({{2, 0, 2, 160 * 128 - 1600}, {-12 + 6 * k, 8, 1, 1600}},
                              SquareRows(160, 128, 40, 30, 40));
    }
    folder.WriteRegionFile(blocks);
    folder.WriteBackground(std::vector<uint8_t>(3 * 160 * 128 * 3 / 2, 128));
    RegionSideFiles files;
    EngineFixture f(10, 8, MvRegionFiles, 2);
    f->UseRegionSideFiles(&files, folder.path());
    f->OpenRegionSideFilesNext();
    PredictionTimes times;
    f->Predict(decoded.View(), {}, &times);
    // The test above ends with a count of 1, which would otherwise be read as an allocation here.
    allocations = 0;
    counting = true;
    f->Predict(decoded.View(), {}, &times);
    f->Predict(decoded.View(), {}, &times);
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    // A picture that was skipped might allocate nothing either, so the zero count means something
    // only if every picture was predicted.
    EXPECT_TRUE(f->regionProblems().empty());
    EXPECT_EQ(f->unpredictedRegionPictures(), 0);
}

}  // namespace
