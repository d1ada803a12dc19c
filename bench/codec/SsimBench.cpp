// The structural similarity of one picture against the next, at the sizes researchers
// measure: the time per picture and per sample of all three planes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "codec/Ssim.h"
#include "codec/SyntheticSequence.h"

namespace {

constexpr FrameGeometry kSizes[] = {{352, 288}, {1280, 720}, {1920, 1080}};

void BM_SsimPicture(benchmark::State& state) {
    const FrameGeometry geometry = kSizes[state.range(0)];
    const std::vector<uint8_t> pictures = MakeSceneSequence(geometry, 2);
    const uint8_t* first = pictures.data();
    const uint8_t* second = first + geometry.frameSize();
    SsimMeter meter;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(meter.Picture(first, second, geometry));
    }
    const double nanoseconds =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    state.counters["ns_per_sample"] =
        nanoseconds / (static_cast<double>(state.iterations()) *
                       static_cast<double>(geometry.frameSize()));
}

}  // namespace

BENCHMARK(BM_SsimPicture)->DenseRange(0, 2)->ArgName("size")->Unit(benchmark::kMicrosecond);
