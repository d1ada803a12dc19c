/*
 * Times the table-driven conversion of one planar picture, with samples, tables and output buffer
 * made once outside the timed loop.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "viewer/ConversionTables.h"

namespace {

// One CIF picture of random samples converted to the 5:6:5 display picture.
void BM_ConvertCifToRgb565(benchmark::State& state) {
    constexpr int kWidth = 352;
    constexpr int kHeight = 288;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> sample(0, 255);
    std::vector<uint8_t> frame(kWidth * kHeight * 3 / 2);
    for (uint8_t& value : frame) {
        value = static_cast<uint8_t>(sample(random));
    }
    std::vector<uint16_t> display(kWidth * kHeight);
    const ConversionTables tables = BuildConversionTables();
    const uint8_t* luma = frame.data();
    for (auto _ : state) {
        // The two chroma planes follow the 101376 luma bytes, at offsets 101376 and 126720, 25344
        // bytes each.
        ConvertToRgb565(tables, luma, luma + kWidth * kHeight,
                        luma + kWidth * kHeight + kWidth * kHeight / 4, kWidth, kHeight,
                        display.data());
        // Without these two calls the compiler could drop the writes to a buffer nothing reads.
        benchmark::DoNotOptimize(display.data());
        benchmark::ClobberMemory();
    }
    // One item is one picture, so the rate reads as pictures per second.
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ConvertCifToRgb565)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
