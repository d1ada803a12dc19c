// Time per prediction step on CIF pictures, per recipe, with the last step's stage times
// as counters (milliseconds).
#include <benchmark/benchmark.h>

#include "prediction/PanningSequence.h"

namespace {

constexpr int32_t kWidth = 352;
constexpr int32_t kHeight = 288;
constexpr int32_t kMbw = kWidth / 16;
constexpr int32_t kMbh = kHeight / 16;

// A camera pan of (-5, 3) half samples with a faster object in the middle, vectors that
// wander by a half sample as coded ones do, some four-vector macroblocks and a
// few intra macroblocks.
std::vector<MacroblockMotion> RealisticMotion() {
    std::mt19937 random(3);
    const auto jitter = [&] { return static_cast<int32_t>(random() % 3) - 1; };
    auto motion = UniformMotion(kMbw, kMbh, {0, 0});
    for (int32_t r = 0; r < kMbh; ++r) {
        for (int32_t c = 0; c < kMbw; ++c) {
            MacroblockMotion& m = motion[static_cast<size_t>(r * kMbw + c)];
            const bool object = r >= 6 && r < 12 && c >= 8 && c < 15;
            const MotionVector base = object ? MotionVector{14, -6} : MotionVector{-5, 3};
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
    const auto algorithm = static_cast<int32_t>(state.range(0));
    const auto steps = static_cast<int32_t>(state.range(1));
    const PannedTexture texture(kWidth + 128, kHeight + 128, 9);
    const I420Picture picture = texture.Picture(kWidth, kHeight, 0, 3, -2);
    const auto motion = RealisticMotion();
    EngineFixture f(kMbw, kMbh, algorithm, steps);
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
}

BENCHMARK(PredictionStep)
    ->ArgNames({"mvAlgorithm", "steps"})
    ->ArgsProduct({{0, 1, 2, 3, 7}, {1, 3}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
