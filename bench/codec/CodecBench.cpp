// Encoding and decoding of a CIF sequence through the processors against a bare loop over
// the library with the same settings. Compare the pairs' times for the cost of our layer;
// "allocs_per_picture" counts C++ allocations inside the timed loops.
#include <benchmark/benchmark.h>
#include <xvid.h>

#include <vector>

#include "CountingAllocator.h"
#include "codec/CXvidDecoder.h"
#include "codec/CXvidEncoder.h"
#include "codec/DecoderEntry.h"
#include "codec/SyntheticSequence.h"

namespace {

constexpr FrameGeometry kCif{352, 288};
constexpr int32_t kPictures = 30;
constexpr int32_t kOutputBytes = 1 << 21;

// Settings of a default encoder: quality 6 presets, ten B-pictures, 25 pictures a second.
constexpr int kVopFlags = 0x8E;
constexpr int kMotionFlags = 0x3C53;

const std::vector<uint8_t>& Sequence() {
    static const std::vector<uint8_t> sequence = MakeMovingSequence(kCif, kPictures, 6);
    return sequence;
}

uint8_t* PictureAt(int64_t index) {
    const auto picture = static_cast<size_t>(index % kPictures);
    // The library only reads its input.
    return const_cast<uint8_t*>(Sequence().data()) +
           picture * static_cast<size_t>(kCif.frameSize());
}

void ReportAllocations(benchmark::State& state, uint64_t before) {
    state.counters["allocs_per_picture"] =
        static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations());
}

void InitialisePlainCode() {
    xvid_gbl_init_t init{};
    init.version = kXvidRecordVersion;
    init.cpu_flags = static_cast<unsigned int>(XVID_CPU_FORCE);
    xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr);
}

void* CreateBareEncoder() {
    InitialisePlainCode();
    xvid_enc_create_t create{};
    create.version = kXvidRecordVersion;
    create.profile = 0xF4;
    create.width = kCif.width;
    create.height = kCif.height;
    create.max_bframes = 10;
    create.bquant_ratio = 150;
    create.bquant_offset = 100;
    create.fincr = 1;
    create.fbase = 25;
    create.max_key_interval = 250;
    xvid_encore(nullptr, XVID_ENC_CREATE, &create, nullptr);
    return create.handle;
}

void BM_EncodeBareLibrary(benchmark::State& state) {
    void* handle = CreateBareEncoder();
    std::vector<uint8_t> output(kOutputBytes);
    int64_t index = 0;
    const uint64_t before = AllocationCount();
    for (auto _ : state) {
        xvid_enc_frame_t frame{};
        frame.version = kXvidRecordVersion;
        frame.bitstream = output.data();
        frame.length = -1;
        frame.input.plane[0] = PictureAt(index++);
        frame.input.stride[0] = kCif.width;
        frame.input.csp = XVID_CSP_I420;
        frame.vop_flags = kVopFlags;
        frame.motion = kMotionFlags;
        xvid_enc_stats_t stats{};
        stats.version = kXvidRecordVersion;
        benchmark::DoNotOptimize(xvid_encore(handle, XVID_ENC_ENCODE, &frame, &stats));
    }
    ReportAllocations(state, before);
    xvid_encore(handle, XVID_ENC_DESTROY, nullptr, nullptr);
}

// A default encoder for CIF pictures, started.
void StartCifEncoder(CXvidEncoder& encoder) {
    XvidEncoderParams params = encoder.GetParams();
    params.width = kCif.width;
    params.height = kCif.height;
    encoder.SetParams(params);
    encoder.Start(0);
}

void BM_EncodeThroughProcessor(benchmark::State& state) {
    CXvidEncoder encoder;
    StartCifEncoder(encoder);
    std::vector<uint8_t> output(kOutputBytes);
    MediaSample coded{0, output.data(), kOutputBytes};
    MediaSample none;
    int64_t index = 0;
    const uint64_t before = AllocationCount();
    for (auto _ : state) {
        MediaSample input{0, PictureAt(index++), kCif.frameSize()};
        encoder.Process(&input, &coded, &none);
        benchmark::DoNotOptimize(coded.length);
    }
    ReportAllocations(state, before);
}

std::vector<uint8_t> EncodedSequence() {
    CXvidEncoder encoder;
    StartCifEncoder(encoder);
    std::vector<uint8_t> output(kOutputBytes);
    MediaSample coded{0, output.data(), kOutputBytes};
    std::vector<uint8_t> stream;
    auto append = [&] {
        stream.insert(stream.end(), output.begin(), output.begin() + coded.length);
    };
    for (int32_t picture = 0; picture < kPictures; ++picture) {
        MediaSample input{0, PictureAt(picture), kCif.frameSize()};
        encoder.Process(&input, &coded, nullptr);
        if (coded.length > 0) {
            append();
        }
    }
    for (encoder.Drain(&coded); coded.length > 0; encoder.Drain(&coded)) {
        append();
    }
    stream.resize(stream.size() + kDecoderInputPadding);
    return stream;
}

const std::vector<uint8_t>& Stream() {
    static const std::vector<uint8_t> stream = EncodedSequence();
    return stream;
}

int32_t StreamBytes() {
    return static_cast<int32_t>(Stream().size()) - kDecoderInputPadding;
}

uint8_t* StreamStart() {
    return const_cast<uint8_t*>(Stream().data());
}

void BM_DecodeBareLibrary(benchmark::State& state) {
    InitialisePlainCode();
    xvid_dec_create_t create{};
    create.version = kXvidRecordVersion;
    xvid_decore(nullptr, XVID_DEC_CREATE, &create, nullptr);
    std::vector<uint8_t> output(kOutputBytes);
    uint8_t* position = StreamStart();
    int32_t left = StreamBytes();
    int width = 0;
    const uint64_t before = AllocationCount();
    for (auto _ : state) {
        xvid_dec_stats_t stats{};
        do {
            if (left <= 1) {
                position = StreamStart();
                left = StreamBytes();
            }
            xvid_dec_frame_t frame{};
            frame.version = kXvidRecordVersion;
            frame.bitstream = position;
            frame.length = left;
            frame.output.plane[0] = output.data();
            frame.output.stride[0] = width;
            frame.output.csp = XVID_CSP_I420;
            stats = xvid_dec_stats_t{};
            stats.version = kXvidRecordVersion;
            const int used = xvid_decore(create.handle, XVID_DEC_DECODE, &frame, &stats);
            if (stats.type == XVID_TYPE_VOL) {
                width = stats.data.vol.width;
            }
            position += used;
            left -= used;
        } while (stats.type <= 0);
    }
    ReportAllocations(state, before);
    xvid_decore(create.handle, XVID_DEC_DESTROY, nullptr, nullptr);
}

void BM_DecodeThroughProcessor(benchmark::State& state) {
    CXvidDecoder decoder;
    decoder.SetOutputCapacity(kOutputBytes);
    decoder.Start(0);
    std::vector<uint8_t> output(kOutputBytes);
    MediaSample out{0, output.data(), kOutputBytes};
    MediaSample in{0, StreamStart(), StreamBytes()};
    MediaSample none;
    const uint64_t before = AllocationCount();
    for (auto _ : state) {
        do {
            if (in.length <= 1) {
                in = {0, StreamStart(), StreamBytes()};
            }
            decoder.Process(&in, &out, &none);
        } while (decoder.LastPictureType() <= 0);
    }
    ReportAllocations(state, before);
}

}  // namespace

BENCHMARK(BM_EncodeBareLibrary)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_EncodeThroughProcessor)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DecodeBareLibrary)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_DecodeThroughProcessor)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
