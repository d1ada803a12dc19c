#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "prediction/PatchSearch.h"

namespace {

constexpr int32_t kStride = 96;
constexpr int32_t kRows = 48;

struct TemplateSample {
    uint8_t value;
    ptrdiff_t offset;
};

// Every candidate's cost in 64 bits, the first cheapest allowed one in row-then-lane order.
PatchSearch::Match PlainBest(const std::vector<uint8_t>& plane,
                             const std::vector<TemplateSample>& samples, int32_t rows,
                             int32_t lowLane, int32_t highLane) {
    PatchSearch::Match match;
    int64_t best = INT64_MAX;
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t lane = lowLane; lane <= highLane; ++lane) {
            int64_t cost = 0;
            for (const TemplateSample& s : samples) {
                const int64_t d =
                    plane[static_cast<size_t>(row * kStride + lane + s.offset)] - int64_t{s.value};
                cost += d * d;
            }
            if (cost < best) {
                best = cost;
                match = {true, row, lane};
            }
        }
    }
    return match;
}

// What every kernel this processor has finds, in the order of kernels.
std::vector<PatchSearch::Match> EveryKernelsBest(const std::vector<uint8_t>& plane,
                                                 const std::vector<TemplateSample>& samples,
                                                 int32_t rows, int32_t lowLane, int32_t highLane) {
    std::vector<PatchSearch::Match> found;
    for (const PatchSearch::Kernel kernel :
         {PatchSearch::Kernel::kPortable, PatchSearch::Kernel::kAvx2}) {
        if (!PatchSearch::Supported(kernel)) {
            continue;
        }
        // A small capacity makes the search grow its tables.
        PatchSearch search(4, kernel);
        const PatchSearch::Room room = search.Start(static_cast<int32_t>(samples.size()));
        for (size_t i = 0; i < samples.size(); ++i) {
            room.values[i] = samples[i].value;
            room.offsets[i] = samples[i].offset;
        }
        found.push_back(search.Best(plane.data(), kStride, rows, lowLane, highLane));
    }
    return found;
}

struct SearchCase {
    const char* name;
    int32_t samples;
    int32_t rows;
    int32_t lowLane;
    int32_t highLane;
    // Few distinct values, so that many candidates cost the same.
    int32_t levels;
    // Whether the template is a copy of the plane at row 5, lane 9: a cost of 0.
    bool exactCopy;
};

class PatchSearchKernels : public ::testing::TestWithParam<SearchCase> {};

// Each kernel gives up rows early in its own steps; every one must still find exactly the
// candidate a plain sum over all candidates finds, ties going to the first.
TEST_P(PatchSearchKernels, FindTheFirstCheapestAllowedCandidate) {
    const SearchCase& c = GetParam();
    std::mt19937 random(static_cast<uint32_t>(c.samples * 131 + c.rows));
    for (int32_t round = 0; round < 20; ++round) {
        std::vector<uint8_t> plane(size_t{kStride} * (kRows + 40));
        for (uint8_t& sample : plane) {
            sample = static_cast<uint8_t>(static_cast<int32_t>(random() % 256) * c.levels / 256 *
                                          (255 / std::max(c.levels - 1, 1)));
        }
        std::vector<TemplateSample> samples;
        for (int32_t i = 0; i < c.samples; ++i) {
            // A row of the template, then a column, as the engine's holes have.
            const ptrdiff_t offset =
                i < c.samples / 2 ? i % 60 : static_cast<ptrdiff_t>(i % 40) * kStride + i % 3;
            const uint8_t value = c.exactCopy ? plane[static_cast<size_t>(5 * kStride + 9 + offset)]
                                              : plane[static_cast<size_t>(random() % plane.size())];
            samples.push_back({value, offset});
        }
        const PatchSearch::Match expected =
            PlainBest(plane, samples, c.rows, c.lowLane, c.highLane);
        const std::vector<PatchSearch::Match> found =
            EveryKernelsBest(plane, samples, c.rows, c.lowLane, c.highLane);
        for (size_t kernel = 0; kernel < found.size(); ++kernel) {
            SCOPED_TRACE(::testing::Message() << "round " << round << ", kernel " << kernel);
            EXPECT_TRUE(found[kernel].found);
            EXPECT_EQ(found[kernel].row, expected.row);
            EXPECT_EQ(found[kernel].lane, expected.lane);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Templates, PatchSearchKernels,
    ::testing::Values(SearchCase{"one_sample", 1, 16, 0, 15, 256, false},
                      SearchCase{"odd_length", 23, 16, 0, 15, 256, false},
                      SearchCase{"even_length", 40, 16, 0, 15, 256, false},
                      SearchCase{"long", 181, 16, 0, 15, 256, false},
                      // The cheapest cost lies now below, now above 65 535.
                      SearchCase{"near_sixteen_bits", 19, 16, 0, 15, 256, false},
                      SearchCase{"ties", 17, 16, 0, 15, 2, false},
                      SearchCase{"all_equal", 30, 16, 0, 15, 1, false},
                      SearchCase{"excluded_lanes", 33, 16, 3, 11, 4, false},
                      SearchCase{"one_lane", 20, 7, 15, 15, 256, false},
                      SearchCase{"one_row", 26, 1, 2, 13, 256, false},
                      SearchCase{"more_rows_than_lanes", 35, 21, 0, 15, 3, false},
                      SearchCase{"exact_copy", 45, 16, 0, 15, 3, true}),
    [](const ::testing::TestParamInfo<SearchCase>& searchCase) { return searchCase.param.name; });

// Two candidates, one above the other, that read disjoint rows: the lower one costs 65 534,
// 65 535 or 65 536, the upper one 10 000 more. Around 65 535, where 16-bit sums run out,
// the cheaper one must still win over the first.
TEST(PatchSearch, CostsAroundSixteenBitsAreTold) {
    constexpr int32_t kLane = 15;
    // 255^2 + 22^2 + 5^2 = 65 534; the last two values add 0, 1 or 2.
    const std::vector<std::vector<uint8_t>> templates = {
        {255, 22, 5, 0, 0}, {255, 22, 5, 1, 0}, {255, 22, 5, 1, 1}};
    for (const std::vector<uint8_t>& values : templates) {
        std::vector<uint8_t> plane(size_t{kStride} * kRows, 0);
        // The upper candidate's last sample, 100 away from the template's 0.
        plane[size_t{8} * kStride + kLane] = 100;
        std::vector<TemplateSample> samples;
        for (size_t i = 0; i < values.size(); ++i) {
            samples.push_back({values[i], static_cast<ptrdiff_t>(2 * i) * kStride});
        }
        const std::vector<PatchSearch::Match> found =
            EveryKernelsBest(plane, samples, 2, kLane, kLane);
        for (size_t kernel = 0; kernel < found.size(); ++kernel) {
            SCOPED_TRACE(::testing::Message() << "last values " << int{values[3]} << ", "
                                              << int{values[4]} << ", kernel " << kernel);
            EXPECT_TRUE(found[kernel].found);
            EXPECT_EQ(found[kernel].row, 1);
            EXPECT_EQ(found[kernel].lane, kLane);
        }
    }
}

TEST(PatchSearch, NoAllowedLaneFindsNothing) {
    std::vector<uint8_t> plane(size_t{kStride} * kRows, 7);
    PatchSearch search(8);
    const PatchSearch::Room room = search.Start(1);
    room.values[0] = 1;
    room.offsets[0] = 0;
    EXPECT_FALSE(search.Best(plane.data(), kStride, 4, 9, 8).found);
    EXPECT_FALSE(search.Best(plane.data(), kStride, 0, 0, 15).found);
}

}  // namespace
