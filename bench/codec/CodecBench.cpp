// Encoding and decoding of a CIF sequence through the processors against a bare loop over
// the library with the same settings. The paired runs give the cost of our layer as
// "ratio"; "allocs_per_picture" counts C++ allocations inside the timed loops.
#include <benchmark/benchmark.h>
#include <xvid.h>

#include <chrono>
#include <vector>

#include "CountingAllocator.h"
#include "codec/CXvidDecoder.h"
#include "codec/CXvidEncoder.h"
#include "codec/DecoderEntry.h"
#include "codec/SyntheticSequence.h"

namespace {

// One I420 picture of this size takes 352 * 288 * 3 / 2 = 152064 bytes.
constexpr FrameGeometry kCif{352, 288};
constexpr int32_t kPictures = 30;
// 2 MiB, far above the 152064 bytes of a raw picture, so the same size serves for coded and for
// decoded output.
constexpr int32_t kOutputBytes = 1 << 21;

// Settings of a default encoder: quality 6 presets, ten B-pictures, 25 pictures a second.
constexpr int kVopFlags = 0x8E;
constexpr int kMotionFlags = 0x3C53;

// Built on the first call and then shared by every benchmark, so its contents must stay unchanged.
const std::vector<uint8_t>& Sequence() {
    static const std::vector<uint8_t> sequence = MakeMovingSequence(kCif, kPictures, 6);
    return sequence;
}

// Wraps around, so a loop may run for any number of iterations: index 31 gives picture 1, at byte
// 152064. The index must not be negative, since the remainder is converted to an unsigned type.
uint8_t* PictureAt(int64_t index) {
    const auto picture = static_cast<size_t>(index % kPictures);
    // The library only reads its input.
    return const_cast<uint8_t*>(Sequence().data()) +
           picture * static_cast<size_t>(kCif.frameSize());
}

// Takes the count read just before the loop and must be called after the loop, when iterations()
// is final. Only operator new is counted; memory that the C library allocates for itself does not
// show.
void ReportAllocations(benchmark::State& state, uint64_t before) {
    state.counters["allocs_per_picture"] =
        static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations());
}

// XVID_CPU_FORCE without any instruction set flag turns detection off and leaves the library its
// plain C code. The choice holds for the whole process, not for one handle.
void InitialisePlainCode() {
    xvid_gbl_init_t init{};
    init.version = kXvidRecordVersion;
    init.cpu_flags = static_cast<unsigned int>(XVID_CPU_FORCE);
    xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr);
}

// The caller owns the returned handle and must end it with XVID_ENC_DESTROY.
void* CreateBareEncoder() {
    InitialisePlainCode();
    xvid_enc_create_t create{};
    create.version = kXvidRecordVersion;
    create.profile = 0xF4;
    create.width = kCif.width;
    create.height = kCif.height;
    create.max_bframes = 10;
    // Percentages that derive a B-picture's quantizer from its neighbours: with both at 4, it
    // becomes 4 * 1.5 + 1 = 7.
    create.bquant_ratio = 150;
    create.bquant_offset = 100;
    create.fincr = 1;
    create.fbase = 25;
    create.max_key_interval = 250;
    xvid_encore(nullptr, XVID_ENC_CREATE, &create, nullptr);
    return create.handle;
}

// Returns the bytes written, or 0 while the library holds the picture back to code B-pictures. No
// buffer size is passed, so output must have room for the largest coded picture.
int BareEncode(void* handle, uint8_t* picture, uint8_t* output) {
    xvid_enc_frame_t frame{};
    frame.version = kXvidRecordVersion;
    frame.bitstream = output;
    frame.length = -1;
    // For I420 the library finds both chroma planes behind the luma from this one pointer and
    // stride, so the picture must be contiguous.
    frame.input.plane[0] = picture;
    frame.input.stride[0] = kCif.width;
    frame.input.csp = XVID_CSP_I420;
    frame.vop_flags = kVopFlags;
    frame.motion = kMotionFlags;
    xvid_enc_stats_t stats{};
    stats.version = kXvidRecordVersion;
    return xvid_encore(handle, XVID_ENC_ENCODE, &frame, &stats);
}

void BM_EncodeBareLibrary(benchmark::State& state) {
    void* handle = CreateBareEncoder();
    std::vector<uint8_t> output(kOutputBytes);
    int64_t index = 0;
    const uint64_t before = AllocationCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(BareEncode(handle, PictureAt(index++), output.data()));
    }
    // Counted before the encoder is destroyed, so that only the loop contributes.
    ReportAllocations(state, before);
    xvid_encore(handle, XVID_ENC_DESTROY, nullptr, nullptr);
}

// A default encoder for CIF pictures, started.
void StartCifEncoder(CXvidEncoder& encoder) {
    // Edits a copy of the parameters, so everything but the size keeps its default; the size is
    // set before Start.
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

// Codes the sequence once into a single stream, followed by the padding the decoder input needs.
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
        // While pictures are held back for B-pictures a call yields no bytes.
        if (coded.length > 0) {
            append();
        }
    }
    // Fetches the pictures still held after the last input; without this the stream would lack its
    // end. An empty result ends the loop.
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

// Length without the padding, which must not be offered to the decoders as coded data.
int32_t StreamBytes() {
    return static_cast<int32_t>(Stream().size()) - kDecoderInputPadding;
}

uint8_t* StreamStart() {
    return const_cast<uint8_t*>(Stream().data());
}

// The library's decoder driven directly, one picture per call, looping over the stream.
class BareDecoder {
public:
    BareDecoder() : output_(kOutputBytes) {
        InitialisePlainCode();
        xvid_dec_create_t create{};
        create.version = kXvidRecordVersion;
        xvid_decore(nullptr, XVID_DEC_CREATE, &create, nullptr);
        handle_ = create.handle;
    }
    BareDecoder(const BareDecoder&) = delete;
    BareDecoder& operator=(const BareDecoder&) = delete;
    ~BareDecoder() { xvid_decore(handle_, XVID_DEC_DESTROY, nullptr, nullptr); }

    // One call of the library may consume only a header and yield no picture, so it is repeated
    // until the type is positive, which means a decoded picture.
    void NextPicture() {
        xvid_dec_stats_t stats{};
        do {
            // Starts over at the end of the stream, where a single leftover byte counts as the
            // end. As left_ begins at 0, the first call also sets the position here.
            if (left_ <= 1) {
                position_ = StreamStart();
                left_ = StreamBytes();
            }
            xvid_dec_frame_t frame{};
            frame.version = kXvidRecordVersion;
            frame.bitstream = position_;
            frame.length = left_;
            frame.output.plane[0] = output_.data();
            frame.output.stride[0] = width_;
            frame.output.csp = XVID_CSP_I420;
            // Cleared for each call, so that the loop condition cannot see the type of an earlier
            // one.
            stats = xvid_dec_stats_t{};
            stats.version = kXvidRecordVersion;
            const int used = xvid_decore(handle_, XVID_DEC_DECODE, &frame, &stats);
            // The decoder is created without a size; the stream's VOL header supplies the width,
            // which is the output stride from the next call on.
            if (stats.type == XVID_TYPE_VOL) {
                width_ = stats.data.vol.width;
            }
            position_ += used;
            left_ -= used;
        } while (stats.type <= 0);
    }

private:
    void* handle_ = nullptr;
    std::vector<uint8_t> output_;
    uint8_t* position_ = nullptr;
    int32_t left_ = 0;
    int width_ = 0;
};

// CXvidDecoder fed the same way.
class ProcessorDecoder {
public:
    ProcessorDecoder() : output_(kOutputBytes) {
        decoder_.SetOutputCapacity(kOutputBytes);
        decoder_.Start(0);
    }

    void NextPicture() {
        do {
            // Process moves in_ past what it consumed, so this rewinds under the same condition as
            // BareDecoder.
            if (in_.length <= 1) {
                in_ = {0, StreamStart(), StreamBytes()};
            }
            // Renewed each time, because Process may change the sample while the full capacity
            // must be offered again.
            out_ = {0, output_.data(), kOutputBytes};
            decoder_.Process(&in_, &out_, &none_);
        } while (decoder_.LastPictureType() <= 0);
    }

private:
    CXvidDecoder decoder_;
    std::vector<uint8_t> output_;
    MediaSample in_;
    MediaSample out_;
    MediaSample none_;
};

// Decoder needs a default constructor and NextPicture(). It is built before the count is read, so
// its setup is left out of the figure.
template <typename Decoder>
void BM_Decode(benchmark::State& state) {
    Decoder decoder;
    const uint64_t before = AllocationCount();
    for (auto _ : state) {
        decoder.NextPicture();
    }
    ReportAllocations(state, before);
}

double Seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// Both ways take turns on the same picture, so that a busy machine slows both alike;
// "ratio" is the processor's time over the bare loop's.
template <typename Bare, typename Ours, typename Next>
void ReportPairedRatio(benchmark::State& state, Bare bare, Ours ours, Next next) {
    std::chrono::steady_clock::duration bareTime{};
    std::chrono::steady_clock::duration ourTime{};
    bool bareFirst = true;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (bareFirst) {
            bare();
        } else {
            ours();
        }
        const auto middle = std::chrono::steady_clock::now();
        if (bareFirst) {
            ours();
        } else {
            bare();
        }
        const auto end = std::chrono::steady_clock::now();
        // The middle interval belongs to whichever ran first: in round one the bare time is middle
        // - start, in round two end - middle. Swapping the order spreads any advantage of running
        // second over both.
        bareTime += bareFirst ? middle - start : end - middle;
        ourTime += bareFirst ? end - middle : middle - start;
        bareFirst = !bareFirst;
        // Runs after the last clock reading, so it does not enter the ratio.
        next();
    }
    // A ratio of 1.05 means that the processor takes 5 % longer than the bare loop.
    state.counters["ratio"] = Seconds(ourTime) / Seconds(bareTime);
}

void BM_EncodePaired(benchmark::State& state) {
    void* handle = CreateBareEncoder();
    CXvidEncoder encoder;
    StartCifEncoder(encoder);
    std::vector<uint8_t> bareOutput(kOutputBytes);
    std::vector<uint8_t> output(kOutputBytes);
    MediaSample coded{0, output.data(), kOutputBytes};
    MediaSample none;
    int64_t index = 0;
    // Both lambdas read the same index, and only the third advances it; advancing it in either one
    // would give the two encoders different pictures.
    ReportPairedRatio(
        state, [&] { BareEncode(handle, PictureAt(index), bareOutput.data()); },
        [&] {
            MediaSample input{0, PictureAt(index), kCif.frameSize()};
            encoder.Process(&input, &coded, &none);
        },
        [&] { ++index; });
    xvid_encore(handle, XVID_ENC_DESTROY, nullptr, nullptr);
}

void BM_DecodePaired(benchmark::State& state) {
    BareDecoder bare;
    ProcessorDecoder ours;
    // Each decoder keeps its own position in the shared stream and moves on by one picture a
    // round, so there is nothing left to advance.
    ReportPairedRatio(
        state, [&] { bare.NextPicture(); }, [&] { ours.NextPicture(); }, [] {});
}

}  // namespace

BENCHMARK(BM_EncodeBareLibrary)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_EncodeThroughProcessor)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Decode<BareDecoder>)
    ->Name("BM_DecodeBareLibrary")
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);
BENCHMARK(BM_Decode<ProcessorDecoder>)
    ->Name("BM_DecodeThroughProcessor")
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);
// The time reported for a paired run covers both ways together; the figure to read is "ratio".
BENCHMARK(BM_EncodePaired)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_DecodePaired)->Unit(benchmark::kMicrosecond)->MinTime(3.0);
