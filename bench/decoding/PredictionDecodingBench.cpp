// Cost of the prediction mode per predicted picture, against the library's own decoding of
// the same stream: the motion side-channel and every stage, as ratios, and the cost per
// luma sample, at CIF, 720p and 1080p. A scene with a camera pan and several moving
// objects is coded at 3 and 6 Mbit/s with B-pictures between the P-pictures (I, then
// B B P repeated), so that the cost per sample shows whether a stage stays linear in the
// picture size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "codec/CXvidDecoder.h"
#include "codec/CodecRoundTrip.h"
#include "codec/DecoderEntry.h"
#include "codec/GopPattern.h"
#include "codec/Psnr.h"
#include "codec/Ssim.h"
#include "codec/SyntheticSequence.h"
#include "codec/motion/CCodedMotionReader.h"

namespace {

constexpr FrameGeometry kSizes[] = {{352, 288}, {1280, 720}, {1920, 1080}};
constexpr int32_t kPictures = 30;

struct StreamKey {
    int64_t size;
    int64_t rate;
    auto operator<=>(const StreamKey&) const = default;
};

FrameGeometry Geometry(const StreamKey& key) {
    return kSizes[key.size];
}

const std::vector<uint8_t>& Source(const StreamKey& key) {
    static std::map<int64_t, std::vector<uint8_t>> sources;
    auto found = sources.find(key.size);
    if (found == sources.end()) {
        found = sources.emplace(key.size, MakeSceneSequence(Geometry(key), kPictures)).first;
    }
    return found->second;
}

const std::vector<uint8_t>& Stream(const StreamKey& key) {
    static std::map<StreamKey, std::vector<uint8_t>> streams;
    auto found = streams.find(key);
    if (found == streams.end()) {
        XvidEncoderParams params = ParamsFor(Geometry(key));
        params.singlePassMode = 1;
        params.bitRates[0] = static_cast<int32_t>(key.rate);
        params.gopMode = 1;
        params.gopPatterns[0] = ParseGopPattern("IBBP", 0);
        found = streams.emplace(key, EncodeSequence(params, Source(key)).bytes).first;
    }
    return found->second;
}

// The source as the reference file a measured decoding maps, written once per size.
const ReferenceSequence* MappedSource(const StreamKey& key) {
    static std::map<int64_t, std::unique_ptr<MappedReference>> mapped;
    auto found = mapped.find(key.size);
    if (found == mapped.end()) {
        found = mapped
                    .emplace(key.size, MapReference(Source(key), "prediction-bench-reference-" +
                                                                     std::to_string(key.size)))
                    .first;
    }
    return found->second != nullptr ? found->second->get() : nullptr;
}

struct DecodeResult {
    double milliseconds = 0.0;
    int32_t pictures = 0;
    PredictionTimes times;
};

// measure: PSNR against the source, as a job with "DEC AVE STAT" on measures.
DecodeResult Decode(const StreamKey& key, int32_t framesAhead, int32_t mvAlgorithm,
                    bool measure = false) {
    CXvidDecoder decoder;
    XvidSettings settings = decoder.GetSettings();
    settings.psnrEnabled = measure ? 1 : 0;
    settings.predictionMode = framesAhead > 0 ? 1 : 0;
    settings.framesAhead = framesAhead;
    settings.mvAlgorithm = mvAlgorithm;
    decoder.SetSettings(settings);
    const int32_t outputBytes = Geometry(key).frameSize();
    decoder.SetOutputCapacity(outputBytes);
    decoder.MeasureAgainst(measure ? MappedSource(key) : nullptr);
    decoder.PrepareRun();
    decoder.Start(0);
    const std::vector<uint8_t>& stream = Stream(key);
    std::vector<uint8_t> input(stream);
    input.resize(input.size() + kDecoderInputPadding);
    std::vector<uint8_t> output(static_cast<size_t>(outputBytes));
    MediaSample in{0, input.data(), static_cast<int32_t>(stream.size())};
    MediaSample out{0, output.data(), outputBytes};
    MediaSample none;
    DecodeResult result;
    const auto start = std::chrono::steady_clock::now();
    while (in.length > 0) {
        decoder.Process(&in, &out, &none);
        result.pictures += decoder.LastPictureType() > 0 ? 1 : 0;
    }
    result.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    result.times = decoder.GetTimes();
    return result;
}

StreamKey KeyOf(const benchmark::State& state) {
    return {state.range(0), state.range(1)};
}

void AddStreamCounters(benchmark::State& state, const StreamKey& key) {
    state.counters["width"] = Geometry(key).width;
    state.counters["height"] = Geometry(key).height;
}

// The library's decoding time per picture, best of several runs.
double PlainMsPerPicture(const StreamKey& key) {
    static std::map<StreamKey, double> perPicture;
    auto found = perPicture.find(key);
    if (found == perPicture.end()) {
        double best = 1e30;
        for (int run = 0; run < 5; ++run) {
            const DecodeResult plain = Decode(key, 0, 0);
            best = std::min(best, plain.milliseconds / plain.pictures);
        }
        found = perPicture.emplace(key, best).first;
    }
    return found->second;
}

void BM_PlainDecoding(benchmark::State& state) {
    const StreamKey key = KeyOf(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Decode(key, 0, 0));
    }
    AddStreamCounters(state, key);
    state.counters["ms_per_picture"] = PlainMsPerPicture(key);
}

void BM_MotionSideChannel(benchmark::State& state) {
    const StreamKey key = KeyOf(state);
    const std::vector<uint8_t>& stream = Stream(key);
    int32_t pVops = 0;
    double milliseconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        CCodedMotionReader reader;
        pVops = 0;
        for (size_t at = 0; at < stream.size();) {
            const CodedMotionResult read = reader.Read(stream.data() + at, stream.size() - at);
            pVops += read.hasVop && read.vopType == VopType::P ? 1 : 0;
            if (read.consumed == 0) {
                break;
            }
            at += read.consumed;
        }
        milliseconds +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        benchmark::DoNotOptimize(pVops);
    }
    const double perPVop = milliseconds / static_cast<double>(state.iterations()) / pVops;
    AddStreamCounters(state, key);
    state.counters["ms_per_pvop"] = perPVop;
    state.counters["ratio_to_decoding"] = perPVop / PlainMsPerPicture(key);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Per predicted picture: the whole engine run, one step of it, and each stage of the last
// step, as ratios to the plain decoding of a picture, and the whole run in nanoseconds per
// luma sample. The machine may be shared, so every prediction decoding is paired with a
// plain decoding right before it, and each figure is the median over several pairs.
void BM_PredictionStages(benchmark::State& state) {
    const StreamKey key = KeyOf(state);
    const auto framesAhead = static_cast<int32_t>(state.range(2));
    const auto mvAlgorithm = static_cast<int32_t>(state.range(3));
    const double samples = static_cast<double>(Geometry(key).width) * Geometry(key).height;
    constexpr int kPairs = 3;
    std::vector<double> decode, total, step, mv, projection, overlap, holes, perSample;
    for (auto _ : state) {
        for (int pair = 0; pair < kPairs; ++pair) {
            const DecodeResult plain = Decode(key, 0, 0);
            const double base = plain.milliseconds / plain.pictures;
            const PredictionTimes t = Decode(key, framesAhead, mvAlgorithm).times;
            const double pictures = t.predictedPictures > 0 ? t.predictedPictures : 1.0;
            const double per = pictures * base;
            decode.push_back(base);
            total.push_back(t.predTotalMs / per);
            step.push_back(t.predTotalMs / per / framesAhead);
            mv.push_back(t.mvPredictionMs / per);
            projection.push_back(t.temporalMs / per);
            overlap.push_back(t.overlapMs / per);
            holes.push_back(t.holeFillMs / per);
            perSample.push_back(t.predTotalMs * 1e6 / pictures / samples);
        }
    }
    AddStreamCounters(state, key);
    state.counters["decode_ms"] = Median(decode);
    state.counters["total_ratio"] = Median(total);
    state.counters["step_ratio"] = Median(step);
    state.counters["mv_ratio"] = Median(mv);
    state.counters["projection_ratio"] = Median(projection);
    state.counters["overlap_ratio"] = Median(overlap);
    state.counters["holes_ratio"] = Median(holes);
    state.counters["ns_per_sample"] = Median(perSample);
}

// The frame-repeat measurement of a measured prediction decoding, as a ratio to that
// decoding: per predicted picture the decoder sums the squared luma differences of the
// decoded P-VOP against the reference picture, row by row, before the prediction replaces
// it, and the job turns the sum into a PSNR. Each measured decoding is paired with that work
// done as many times right after it, and the ratio is the median over the pairs.
void BM_FrameRepeatMeasurement(benchmark::State& state) {
    const auto framesAhead = static_cast<int32_t>(state.range(0));
    // The CIF scene at the lower rate.
    const StreamKey key{0, 3000000};
    constexpr int kPairs = 9;
    const int32_t w = Geometry(key).width;
    const int32_t h = Geometry(key).height;
    const int64_t frame = Geometry(key).frameSize();
    std::vector<double> ratios;
    std::vector<double> decodeMs;
    for (auto _ : state) {
        for (int pair = 0; pair < kPairs; ++pair) {
            const DecodeResult measured = Decode(key, framesAhead, 0, true);
            const auto pictures = static_cast<int32_t>(measured.times.predictedPictures);
            const auto start = std::chrono::steady_clock::now();
            for (int32_t p = 0; p < pictures; ++p) {
                const uint8_t* decoded = Source(key).data() + frame * p;
                const uint8_t* reference = Source(key).data() + frame * (p + framesAhead);
                uint64_t sse = 0;
                for (int32_t row = 0; row < h; ++row) {
                    sse +=
                        PlaneSse(decoded + int64_t{row} * w, reference + int64_t{row} * w, 0, w, 1);
                }
                benchmark::DoNotOptimize(PsnrFromSse(sse, w, h));
            }
            const double extra =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            decodeMs.push_back(measured.milliseconds);
            ratios.push_back(extra / measured.milliseconds);
        }
    }
    state.counters["decode_ms"] = Median(decodeMs);
    state.counters["repeat_ratio"] = Median(ratios);
}

// The structural similarity a measured prediction decoding computes, as a ratio to a
// measured decoding without it: one SSIM per picture against its reference picture and one
// per predicted picture as frame repeat. Each measured decoding (which includes that work)
// is paired with the same number of SSIMs of its size right after it; the ratio is the
// SSIMs' time over the decoding's time less theirs, the median over the pairs.
void BM_SsimMeasurement(benchmark::State& state) {
    const auto framesAhead = static_cast<int32_t>(state.range(0));
    const StreamKey key{0, 3000000};
    constexpr int kPairs = 9;
    const FrameGeometry geometry = Geometry(key);
    const int64_t frame = geometry.frameSize();
    SsimMeter meter;
    std::vector<double> ratios;
    for (auto _ : state) {
        for (int pair = 0; pair < kPairs; ++pair) {
            const DecodeResult measured = Decode(key, framesAhead, 0, true);
            const int32_t count =
                measured.pictures + static_cast<int32_t>(measured.times.predictedPictures);
            const auto start = std::chrono::steady_clock::now();
            for (int32_t p = 0; p < count; ++p) {
                const int64_t k = p % (kPictures - 1);
                benchmark::DoNotOptimize(meter.Picture(Source(key).data() + frame * k,
                                                       Source(key).data() + frame * (k + 1),
                                                       geometry));
            }
            const double ssimMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            ratios.push_back(ssimMs / (measured.milliseconds - ssimMs));
        }
    }
    state.counters["ssim_ratio"] = Median(ratios);
}

constexpr int64_t kSizeIndices[] = {0, 1, 2};
constexpr int64_t kRates[] = {3000000, 6000000};

BENCHMARK(BM_PlainDecoding)
    ->ArgsProduct({{std::begin(kSizeIndices), std::end(kSizeIndices)},
                   {std::begin(kRates), std::end(kRates)}})
    ->ArgNames({"size", "rate"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MotionSideChannel)
    ->ArgsProduct({{std::begin(kSizeIndices), std::end(kSizeIndices)},
                   {std::begin(kRates), std::end(kRates)}})
    ->ArgNames({"size", "rate"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PredictionStages)
    ->ArgsProduct({{std::begin(kSizeIndices), std::end(kSizeIndices)},
                   {std::begin(kRates), std::end(kRates)},
                   {1, 3},
                   {0, 1, 2, 3, 5, 6, 7}})
    ->ArgNames({"size", "rate", "ahead", "mv_algo"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SsimMeasurement)
    ->Arg(1)
    ->Arg(3)
    ->ArgName("ahead")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameRepeatMeasurement)
    ->Arg(1)
    ->Arg(6)
    ->ArgName("ahead")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
