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
        std::vector<uint8_t> plane(kStride * (kRows + 40));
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
            const PatchSearch::Match found =
                search.Best(plane.data(), kStride, c.rows, c.lowLane, c.highLane);
            SCOPED_TRACE(::testing::Message()
                         << "round " << round << ", kernel " << static_cast<int>(kernel));
            EXPECT_TRUE(found.found);
            EXPECT_EQ(found.row, expected.row);
            EXPECT_EQ(found.lane, expected.lane);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Templates, PatchSearchKernels,
    ::testing::Values(SearchCase{"one_sample", 1, 16, 0, 15, 256, false},
                      SearchCase{"odd_length", 23, 16, 0, 15, 256, false},
                      SearchCase{"even_length", 40, 16, 0, 15, 256, false},
                      SearchCase{"long", 181, 16, 0, 15, 256, false},
                      SearchCase{"ties", 17, 16, 0, 15, 2, false},
                      SearchCase{"all_equal", 30, 16, 0, 15, 1, false},
                      SearchCase{"excluded_lanes", 33, 16, 3, 11, 4, false},
                      SearchCase{"one_lane", 20, 7, 15, 15, 256, false},
                      SearchCase{"one_row", 26, 1, 2, 13, 256, false},
                      SearchCase{"more_rows_than_lanes", 35, 21, 0, 15, 3, false},
                      SearchCase{"exact_copy", 45, 16, 0, 15, 3, true}),
    [](const ::testing::TestParamInfo<SearchCase>& searchCase) { return searchCase.param.name; });

TEST(PatchSearch, NoAllowedLaneFindsNothing) {
    std::vector<uint8_t> plane(kStride * kRows, 7);
    PatchSearch search(8);
    const PatchSearch::Room room = search.Start(1);
    room.values[0] = 1;
    room.offsets[0] = 0;
    EXPECT_FALSE(search.Best(plane.data(), kStride, 4, 9, 8).found);
    EXPECT_FALSE(search.Best(plane.data(), kStride, 0, 0, 15).found);
}

}  // namespace
