// Cost of the prediction mode per predicted picture, against the library's own decoding of
// the same CIF stream at 1 Mbit/s: the motion side-channel and every stage, as ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "codec/CXvidDecoder.h"
#include "codec/CodecRoundTrip.h"
#include "codec/DecoderEntry.h"
#include "codec/Psnr.h"
#include "codec/SyntheticSequence.h"
#include "codec/motion/CCodedMotionReader.h"

namespace {

constexpr FrameGeometry kCif{352, 288};
constexpr int32_t kOutputBytes = 1 << 20;

const std::vector<uint8_t>& Source() {
    static const std::vector<uint8_t> source = MakeMovingSequence(kCif, 60, 12);
    return source;
}

const std::vector<uint8_t>& Stream() {
    static const std::vector<uint8_t> stream = [] {
        XvidEncoderParams params = ParamsFor(kCif);
        params.singlePassMode = 1;
        params.bitRates[0] = 1000000;
        params.maxBFrames = 0;
        return EncodeSequence(params, Source()).bytes;
    }();
    return stream;
}

struct DecodeResult {
    double milliseconds = 0.0;
    int32_t pictures = 0;
    PredictionTimes times;
};

// measure: PSNR against the source, as a job with "DEC AVE STAT" on measures.
DecodeResult Decode(int32_t framesAhead, int32_t mvAlgorithm, bool measure = false) {
    CXvidDecoder decoder;
    XvidSettings settings = decoder.GetSettings();
    settings.psnrEnabled = measure ? 1 : 0;
    settings.predictionMode = framesAhead > 0 ? 1 : 0;
    settings.framesAhead = framesAhead;
    settings.mvAlgorithm = mvAlgorithm;
    decoder.SetSettings(settings);
    decoder.SetOutputCapacity(kOutputBytes);
    decoder.PrepareRun();
    decoder.Start(0);
    std::vector<uint8_t> input(Stream());
    input.resize(input.size() + kDecoderInputPadding);
    std::vector<uint8_t> output(kOutputBytes);
    MediaSample in{0, input.data(), static_cast<int32_t>(Stream().size())};
    MediaSample out{0, output.data(), kOutputBytes};
    std::vector<uint8_t> reference(Source());
    MediaSample none{0, measure ? reference.data() : nullptr,
                     measure ? static_cast<int32_t>(reference.size()) : 0};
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

// The library's decoding time per picture, best of several runs.
double PlainMsPerPicture() {
    static const double perPicture = [] {
        double best = 1e30;
        for (int run = 0; run < 5; ++run) {
            const DecodeResult plain = Decode(0, 0);
            best = std::min(best, plain.milliseconds / plain.pictures);
        }
        return best;
    }();
    return perPicture;
}

void BM_PlainDecoding(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(Decode(0, 0));
    }
    state.counters["ms_per_picture"] = PlainMsPerPicture();
}

void BM_MotionSideChannel(benchmark::State& state) {
    const std::vector<uint8_t>& stream = Stream();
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
    state.counters["ms_per_pvop"] = perPVop;
    state.counters["ratio_to_decoding"] = perPVop / PlainMsPerPicture();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Per predicted picture: the whole engine run, one step of it, and each stage of the last
// step, as ratios to the plain decoding of a picture. The machine may be shared, so every
// prediction decoding is paired with a plain decoding right before it, and each ratio is
// the median over several pairs.
void BM_PredictionStages(benchmark::State& state) {
    const auto framesAhead = static_cast<int32_t>(state.range(0));
    const auto mvAlgorithm = static_cast<int32_t>(state.range(1));
    constexpr int kPairs = 7;
    std::vector<double> decode, total, step, mv, projection, overlap, holes;
    for (auto _ : state) {
        for (int pair = 0; pair < kPairs; ++pair) {
            const DecodeResult plain = Decode(0, 0);
            const double base = plain.milliseconds / plain.pictures;
            const PredictionTimes t = Decode(framesAhead, mvAlgorithm).times;
            const double per = (t.predictedPictures > 0 ? t.predictedPictures : 1.0) * base;
            decode.push_back(base);
            total.push_back(t.predTotalMs / per);
            step.push_back(t.predTotalMs / per / framesAhead);
            mv.push_back(t.mvPredictionMs / per);
            projection.push_back(t.temporalMs / per);
            overlap.push_back(t.overlapMs / per);
            holes.push_back(t.holeFillMs / per);
        }
    }
    state.counters["decode_ms"] = Median(decode);
    state.counters["total_ratio"] = Median(total);
    state.counters["step_ratio"] = Median(step);
    state.counters["mv_ratio"] = Median(mv);
    state.counters["projection_ratio"] = Median(projection);
    state.counters["overlap_ratio"] = Median(overlap);
    state.counters["holes_ratio"] = Median(holes);
}

// The frame-repeat measurement of a measured prediction decoding, as a ratio to that
// decoding: per predicted picture the decoder sums the squared luma differences of the
// decoded P-VOP against the reference picture, row by row, before the prediction replaces
// it, and the job turns the sum into a PSNR. Each measured decoding is paired with that work
// done as many times right after it, and the ratio is the median over the pairs.
void BM_FrameRepeatMeasurement(benchmark::State& state) {
    const auto framesAhead = static_cast<int32_t>(state.range(0));
    constexpr int kPairs = 9;
    const int32_t w = kCif.width;
    const int32_t h = kCif.height;
    const int64_t frame = kCif.frameSize();
    std::vector<double> ratios;
    std::vector<double> decodeMs;
    for (auto _ : state) {
        for (int pair = 0; pair < kPairs; ++pair) {
            const DecodeResult measured = Decode(framesAhead, 0, true);
            const auto pictures = static_cast<int32_t>(measured.times.predictedPictures);
            const auto start = std::chrono::steady_clock::now();
            for (int32_t p = 0; p < pictures; ++p) {
                const uint8_t* decoded = Source().data() + frame * p;
                const uint8_t* reference = Source().data() + frame * (p + framesAhead);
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

BENCHMARK(BM_PlainDecoding)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MotionSideChannel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PredictionStages)
    ->ArgsProduct({{1, 6}, {0, 1, 2, 3, 5, 6, 7}})
    ->ArgNames({"ahead", "mv_algo"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameRepeatMeasurement)
    ->Arg(1)
    ->Arg(6)
    ->ArgName("ahead")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
