#include <benchmark/benchmark.h>
#include <xvid.h>

#include <chrono>

#include "TestStreams.h"
#include "codec/motion/CCodedMotionReader.h"

namespace {

constexpr int kCifWidth = 352;
constexpr int kCifHeight = 288;
constexpr int kPictures = 50;

std::vector<uint8_t> MakeCifStream(int maxBFrames) {
    XvidOptions options;
    options.vopFlags = 0x8E;
    options.motionFlags = 0x3C53;
    options.maxBFrames = maxBFrames;
    options.bitrate = 1000000;
    return EncodeWithXvid(MakeMovingPictures(kPictures, kCifWidth, kCifHeight), kCifWidth,
                          kCifHeight, options);
}

// A CIF stream at 1 Mbit/s made with the system's default motion and VOP flags, with up
// to two B-VOPs in a row or (the heaviest case for the reader) only P-VOPs after the first
// picture.
const std::vector<uint8_t>& CifStream(int64_t maxBFrames) {
    static const std::vector<uint8_t> withB = MakeCifStream(2);
    static const std::vector<uint8_t> onlyP = MakeCifStream(0);
    return maxBFrames > 0 ? withB : onlyP;
}

// The library's processor-specific code, or its plain code as the system uses it unless
// "Ena Optimization" is set.
enum CodePath : int64_t { kPlainCode = 0, kDetectedCode = 1 };

// Decodes the whole stream with the library, as the decoder processor does.
int DecodeWithXvid(const std::vector<uint8_t>& stream, std::vector<uint8_t>& picture,
                   int64_t codePath) {
    xvid_gbl_init_t init{};
    init.version = XVID_VERSION;
    init.cpu_flags = codePath == kPlainCode ? static_cast<unsigned>(XVID_CPU_FORCE) : 0u;
    xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr);
    xvid_dec_create_t create{};
    create.version = XVID_VERSION;
    if (xvid_decore(nullptr, XVID_DEC_CREATE, &create, nullptr) < 0) {
        return -1;
    }
    int pictures = 0;
    size_t position = 0;
    while (position < stream.size()) {
        xvid_dec_frame_t frame{};
        frame.version = XVID_VERSION;
        frame.bitstream = const_cast<uint8_t*>(stream.data()) + position;
        frame.length = static_cast<int>(stream.size() - position);
        frame.output.csp = XVID_CSP_I420;
        frame.output.plane[0] = picture.data();
        frame.output.stride[0] = kCifWidth;
        xvid_dec_stats_t stats{};
        stats.version = XVID_VERSION;
        const int used = xvid_decore(create.handle, XVID_DEC_DECODE, &frame, &stats);
        if (used <= 0) {
            break;
        }
        pictures += stats.type > 0 ? 1 : 0;
        position += static_cast<size_t>(used);
    }
    xvid_decore(create.handle, XVID_DEC_DESTROY, nullptr, nullptr);
    return pictures;
}

size_t ReadMotion(const std::vector<uint8_t>& stream, CCodedMotionReader& reader) {
    reader.Reset();
    size_t macroblocks = 0;
    size_t position = 0;
    while (position < stream.size()) {
        const CodedMotionResult result =
            reader.Read(stream.data() + position, stream.size() - position);
        if (!result.hasVop) {
            break;
        }
        macroblocks += result.motion.size();
        position += result.consumed;
    }
    return macroblocks;
}

void BM_XvidDecode(benchmark::State& state) {
    const std::vector<uint8_t>& stream = CifStream(state.range(0));
    std::vector<uint8_t> picture(kCifWidth * kCifHeight * 3 / 2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecodeWithXvid(stream, picture, state.range(1)));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(stream.size()));
}
BENCHMARK(BM_XvidDecode)
    ->ArgNames({"bframes", "detected_code"})
    ->ArgsProduct({{0, 2}, {kPlainCode, kDetectedCode}})
    ->Unit(benchmark::kMillisecond);

void BM_ReadMotion(benchmark::State& state) {
    const std::vector<uint8_t>& stream = CifStream(state.range(0));
    CCodedMotionReader reader;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadMotion(stream, reader));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(stream.size()));
}
BENCHMARK(BM_ReadMotion)->ArgName("bframes")->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

// Both over the same stream in one run; the counter "motion_share" is the reading's time
// as a share of the decoding's (the target is at most 0.15), for either code path of the
// library.
void BM_MotionShareOfDecoding(benchmark::State& state) {
    const std::vector<uint8_t>& stream = CifStream(state.range(0));
    std::vector<uint8_t> picture(kCifWidth * kCifHeight * 3 / 2);
    CCodedMotionReader reader;
    std::chrono::duration<double> decoding{};
    std::chrono::duration<double> reading{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(DecodeWithXvid(stream, picture, state.range(1)));
        const auto decoded = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ReadMotion(stream, reader));
        const auto read = std::chrono::steady_clock::now();
        decoding += decoded - start;
        reading += read - decoded;
    }
    state.counters["motion_share"] = reading.count() / decoding.count();
    state.counters["stream_kbit_per_s"] =
        static_cast<double>(stream.size()) * 8.0 / (kPictures / 25.0) / 1000.0;
}
BENCHMARK(BM_MotionShareOfDecoding)
    ->ArgNames({"bframes", "detected_code"})
    ->ArgsProduct({{0, 2}, {kPlainCode, kDetectedCode}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
