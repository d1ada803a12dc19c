// Time per prediction step at CIF, 720p and 1080p, per recipe, with the last step's stage
// times as counters (milliseconds) and the cost per luma sample, which stays flat across
// the sizes as long as every stage does work in proportion to the picture.
#include <benchmark/benchmark.h>

#include "prediction/PanningSequence.h"

namespace {

struct Size {
    int32_t width;
    int32_t height;
};

constexpr Size kSizes[] = {{352, 288}, {1280, 720}, {1920, 1080}};

// A camera pan with a faster object in the middle, both scaled with the picture as in a
// clip filmed once and shown at every size; vectors that wander by a half sample as coded
// ones do, some four-vector macroblocks and a few intra macroblocks.
std::vector<MacroblockMotion> RealisticMotion(int32_t mbw, int32_t mbh) {
    std::mt19937 random(3);
    const auto jitter = [&] { return static_cast<int32_t>(random() % 3) - 1; };
    const double scale = mbw / 22.0;
    const auto scaled = [&](int32_t v) { return static_cast<int32_t>(v * scale); };
    auto motion = UniformMotion(mbw, mbh, {0, 0});
    for (int32_t r = 0; r < mbh; ++r) {
        for (int32_t c = 0; c < mbw; ++c) {
            MacroblockMotion& m = motion[static_cast<size_t>(r * mbw + c)];
            const bool object = r * 3 >= mbh && r * 3 < 2 * mbh && c * 3 >= mbw && c * 3 < 2 * mbw;
            const MotionVector base =
                object ? MotionVector{scaled(14), scaled(-6)} : MotionVector{scaled(-5), scaled(3)};
            const auto kind = random() % 20;
            m.mode = kind == 0 ? kModeIntra : (kind < 4 ? kModeInter4V : kModeInter);
            for (auto& v : m.blockMv) {
                v = {base.x + jitter(), base.y + jitter()};
            }
            m.chromaMv = {m.blockMv[0].x / 2, m.blockMv[0].y / 2};
        }
    }
    return motion;
}

void PredictionStep(benchmark::State& state) {
    const Size size = kSizes[state.range(0)];
    const auto algorithm = static_cast<int32_t>(state.range(1));
    const auto steps = static_cast<int32_t>(state.range(2));
    const int32_t mbw = (size.width + 15) / 16;
    const int32_t mbh = (size.height + 15) / 16;
    const PannedTexture texture(size.width + 128, size.height + 128, 9);
    const I420Picture picture = texture.Picture(size.width, size.height, 0, 3, -2);
    const auto motion = RealisticMotion(mbw, mbh);
    EngineFixture f(mbw, mbh, algorithm, steps, size.width, size.height);
    PredictionTimes sum;
    for (auto _ : state) {
        PredictionTimes times;
        f->Predict(picture.View(), motion, &times);
        benchmark::DoNotOptimize(f->predicted().y.At(0, 0));
        sum.mvPredictionMs += times.mvPredictionMs;
        sum.temporalMs += times.temporalMs;
        sum.overlapMs += times.overlapMs;
        sum.holeFillMs += times.holeFillMs;
        sum.predTotalMs += times.predTotalMs;
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["step_ms"] = sum.predTotalMs / runs / steps;
    state.counters["motion_ms"] = sum.mvPredictionMs / runs;
    state.counters["projection_ms"] = sum.temporalMs / runs;
    state.counters["overlap_ms"] = sum.overlapMs / runs;
    state.counters["holes_ms"] = sum.holeFillMs / runs;
    state.counters["step_ns_per_sample"] =
        sum.predTotalMs * 1e6 / runs / steps / (static_cast<double>(size.width) * size.height);
}

BENCHMARK(PredictionStep)
    ->ArgNames({"size", "mvAlgorithm", "steps"})
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3, 5, 6, 7}, {1, 3}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
