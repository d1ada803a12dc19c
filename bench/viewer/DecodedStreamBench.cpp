// Steps through a 1080p stream in a shown decoded view, as Right does, with the motion
// overlay on: each step decodes the next picture, reads its motion and draws picture and
// overlay. The rates are given as ratios to 25 pictures a second (ratio_to_25_per_s), beside
// the decoding alone and the view without the overlay, so that one run shows where the
// time goes. Pin it to one core: taskset -c 2 ./bench_viewer_decoded_stream.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "codec/CodecRoundTrip.h"
#include "codec/DecoderEntry.h"
#include "codec/SyntheticSequence.h"
#include "streamview/PictureMotion.h"
#include "viewer/CDecodedStreamView.h"

namespace {

constexpr FrameGeometry k1080p{1920, 1080};
constexpr int32_t kPictures = 24;

// The camera scene coded as I, then B B P repeated, as the decoding benchmarks code it.
const std::vector<uint8_t>& Stream() {
    static const std::vector<uint8_t> stream = [] {
        XvidEncoderParams params = ParamsFor(k1080p);
        params.maxBFrames = 2;
        params.singlePassMode = 1;
        params.bitRates[0] = 6000000;
        std::vector<uint8_t> bytes =
            EncodeSequence(params, MakeSceneSequence(k1080p, kPictures)).bytes;
        bytes.resize(bytes.size() + kDecoderInputPadding);
        return bytes;
    }();
    return stream;
}

void Report(benchmark::State& state) {
    state.counters["ratio_to_25_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) / 25.0, benchmark::Counter::kIsRate);
}

void StepView(benchmark::State& state, bool overlay) {
    // A view keeps the pictures it decoded, so each pass over the stream gets a new one,
    // which has to decode every picture again.
    const auto open = [overlay] {
        auto view = std::make_unique<CDecodedStreamView>(nullptr, Stream());
        view->resize(1600, 1000);
        view->show();
        view->SetOverlay(overlay);
        view->repaint();
        return view;
    };
    std::unique_ptr<CDecodedStreamView> view = open();
    for (auto _ : state) {
        if (view->currentPicture() + 1 >= view->pictureCount()) {
            state.PauseTiming();
            view = open();
            state.ResumeTiming();
        } else {
            view->OnJogForward();
        }
        view->repaint();
    }
    Report(state);
}

void BM_StepWithOverlay(benchmark::State& state) {
    StepView(state, true);
}

void BM_StepWithoutOverlay(benchmark::State& state) {
    StepView(state, false);
}

// The decoding and motion reading of each step alone.
void BM_DecodeAndReadMotion(benchmark::State& state) {
    const std::vector<uint8_t>& stream = Stream();
    const std::span<const uint8_t> bytes(stream.data(), stream.size() - kDecoderInputPadding);
    const StreamPictureIndex index = StreamPictureIndex::Build(bytes);
    auto decoder = std::make_unique<StreamPictureDecoder>(stream, index, k1080p);
    int32_t position = 0;
    for (auto _ : state) {
        if (position == index.pictureCount()) {
            state.PauseTiming();
            decoder = std::make_unique<StreamPictureDecoder>(stream, index, k1080p);
            position = 0;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(decoder->Picture(position));
        benchmark::DoNotOptimize(
            ReadPictureMotion(bytes, index, index.displayOrder()[static_cast<size_t>(position)]));
        ++position;
    }
    Report(state);
}

BENCHMARK(BM_DecodeAndReadMotion)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_StepWithoutOverlay)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_StepWithOverlay)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace
