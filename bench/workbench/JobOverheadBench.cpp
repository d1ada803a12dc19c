// What a whole job run costs beyond its codec calls: a 300-picture CIF sequence encoded and
// decoded by a processing job (reading the source file, writing the destination, progress,
// log and statistics) against the same codec calls over pictures held in memory, with and
// without bare writes of their output. Also counts the heap allocations a run makes for
// every further picture.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <vector>

#include "codec/CXvidDecoder.h"
#include "codec/CXvidEncoder.h"
#include "support/BenchHandover.h"
#include "support/QuietPorts.h"
#include "support/ThreadClock.h"
#include "workbench/ProcessingJob.h"
#include "workbench/ProfileKeys.h"
#include "workbench/SampleSequence.h"

namespace {

std::atomic<bool> countingAllocations{false};
std::atomic<int64_t> allocations{0};

}  // namespace

void* operator new(size_t size) {
    if (countingAllocations.load(std::memory_order_relaxed)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, size_t /*size*/) noexcept {
    std::free(memory);
}

namespace {

constexpr FrameGeometry kCif{352, 288};
constexpr int32_t kPictures = 300;
constexpr int32_t kFewerPictures = 100;

struct Workspace {
    QTemporaryDir dir;
    std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }
};

Workspace& Files() {
    static Workspace workspace;
    static const bool made = [] {
        const SampleSequence sample(kCif);
        return sample.WriteFile(workspace.Path("sample.yuv"), kPictures) &&
               sample.WriteFile(workspace.Path("fewer.yuv"), kFewerPictures);
    }();
    if (!made) {
        std::fprintf(stderr, "cannot write the sample sequences\n");
        std::exit(1);
    }
    return workspace;
}

// One job run as Start does it; answers its seconds and the allocations it made.
std::pair<double, int64_t> RunJob(bool encode, const std::string& source,
                                  const std::string& destination) {
    ProfileStore store(Files().Path("profile.json"));
    ProfileOverlay profile(store);
    profile.OverlayString(profile_keys::kJobSection, profile_keys::kDestinationFile, destination);
    profile.OverlayInt(profile_keys::kAdvanceSection, profile_keys::kMaxFramesDecode, 100000);
    QuietPorts ports;
    ProcessingJob job(ports.Ports(), profile, BenchHandover(encode, source, kCif));
    job.OnInitialUpdate();
    AlgorithmSelection& s = job.selection();
    s.videoEncoderSelected = encode;
    s.videoDecoderSelected = !encode;
    s.workMode = encode ? 1 : 0;
    job.OnSettingConfirmed();
    allocations = 0;
    countingAllocations = true;
    const double start = ThreadSeconds();
    job.OnStart();
    const double elapsed = ThreadSeconds() - start;
    countingAllocations = false;
    if (!job.LastStartSucceeded()) {
        std::fprintf(stderr, "the job failed: %s\n", ports.lastMessage.c_str());
        std::exit(1);
    }
    return {elapsed, allocations.load()};
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        uint8_t block[65536];
        size_t got = 0;
        while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
            bytes.insert(bytes.end(), block, block + got);
        }
        std::fclose(file);
    }
    return bytes;
}

// The destination written with bare host calls, which is the least that writing a run's
// output costs; with no path it writes nothing.
class BareFile {
public:
    explicit BareFile(const std::string& path)
        : file_(path.empty() ? -1 : ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)) {}
    ~BareFile() {
        if (file_ >= 0) {
            ::close(file_);
        }
    }
    BareFile(const BareFile&) = delete;
    BareFile& operator=(const BareFile&) = delete;
    void Put(const MediaSample& sample) const {
        if (file_ >= 0 && sample.length > 0 &&
            ::write(file_, sample.data, static_cast<size_t>(sample.length)) != sample.length) {
            std::fprintf(stderr, "cannot write the codec's output\n");
            std::exit(1);
        }
    }

private:
    int file_;
};

// The encoder's calls alone, over pictures already in memory, and the stream's writes
// when a destination is given.
double EncodeCodecOnly(const std::vector<uint8_t>& pictures, const std::string& destination) {
    CXvidEncoder encoder;
    XvidEncoderParams params = encoder.GetParams();
    params.width = kCif.width;
    params.height = kCif.height;
    encoder.SetParams(params);
    std::vector<uint8_t> output(static_cast<size_t>(kCif.frameSize()) * 2);
    // Opening the codec instance is one of its calls, as it is in every job run.
    const double start = ThreadSeconds();
    const BareFile file(destination);
    encoder.PrepareCampaignStep(0, 0);
    encoder.Start(0);
    for (int32_t i = 0; i < kPictures; ++i) {
        MediaSample in{0, const_cast<uint8_t*>(pictures.data()) + int64_t{i} * kCif.frameSize(),
                       kCif.frameSize()};
        MediaSample out{0, output.data(), static_cast<int32_t>(output.size())};
        MediaSample none{};
        encoder.Process(&in, &out, &none);
        file.Put(out);
        benchmark::DoNotOptimize(out.length);
    }
    MediaSample out{0, output.data(), static_cast<int32_t>(output.size())};
    while (encoder.Drain(&out) == Ok && out.length > 0) {
        file.Put(out);
        out.length = static_cast<int32_t>(output.size());
    }
    return ThreadSeconds() - start;
}

// The decoder's calls alone, over the whole stream in memory, and the pictures' writes
// when a destination is given.
double DecodeCodecOnly(std::vector<uint8_t> stream, const std::string& destination) {
    CXvidDecoder decoder;
    std::vector<uint8_t> output(2097152);
    decoder.SetOutputCapacity(static_cast<int32_t>(output.size()));
    MediaSample in{0, stream.data(), static_cast<int32_t>(stream.size())};
    MediaSample out{0, output.data(), static_cast<int32_t>(output.size())};
    MediaSample none{};
    const double start = ThreadSeconds();
    const BareFile file(destination);
    decoder.PrepareRun();
    decoder.Start(0);
    while (in.length > 1) {
        decoder.Process(&in, &out, &none);
        if (decoder.LastPictureType() > 0) {
            file.Put(out);
        }
        benchmark::DoNotOptimize(output[0]);
    }
    while (decoder.Drain(&out) == Ok && out.length > 0) {
        file.Put(out);
        benchmark::DoNotOptimize(output[0]);
    }
    return ThreadSeconds() - start;
}

// The machine is shared, so each way is timed in every round, one right after the other,
// and each ratio is the median over the rounds: a disturbance falls on one round's ways
// alike or on a single figure, which the median drops.
constexpr int kEncodeRounds = 5;
constexpr int kDecodeRounds = 9;

struct Rounds {
    std::vector<double> codec;         // the codec calls alone
    std::vector<double> codecWriting;  // the codec calls and bare writes of their output
    std::vector<double> job;           // the job run writing its destination file
    std::vector<double> quiet;         // the job run writing to /dev/null
    int64_t allocations = 0;
};

// codecOnly(destination): the codec calls alone, writing to destination unless it is empty.
template <typename CodecOnly>
Rounds Measure(bool encode, CodecOnly codecOnly, const std::string& source,
               const std::string& destination) {
    Rounds rounds;
    for (int round = 0; round < (encode ? kEncodeRounds : kDecodeRounds); ++round) {
        rounds.codec.push_back(codecOnly(std::string()));
        // Each writes a new file: truncating the previous run's would add the file
        // system's freeing of its blocks, which depends on how far writeback has got.
        std::remove(destination.c_str());
        rounds.codecWriting.push_back(codecOnly(destination));
        std::remove(destination.c_str());
        const auto [job, made] = RunJob(encode, source, destination);
        rounds.job.push_back(job);
        rounds.allocations = made;
        rounds.quiet.push_back(RunJob(encode, source, "/dev/null").first);
    }
    return rounds;
}

// The median over the rounds of (a / b - 1), in per cent.
double MedianExcessPercent(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> excess;
    for (size_t i = 0; i < a.size(); ++i) {
        excess.push_back((a[i] / b[i] - 1.0) * 100.0);
    }
    std::sort(excess.begin(), excess.end());
    return excess[excess.size() / 2];
}

// overhead_pct: the job against the codec calls, both writing nothing (the job to
// /dev/null): what the job itself adds. overhead_with_file_pct: the job writing its file
// against the codec calls and bare writes of the same file: what it adds to the least
// any run writing that file costs. file_write_pct: what writing the file costs at all.
void Report(benchmark::State& state, const Rounds& r, int64_t allocationsFewer) {
    const double job = *std::min_element(r.job.begin(), r.job.end());
    state.SetIterationTime(job);
    state.counters["job_s"] = job;
    state.counters["codec_s"] = *std::min_element(r.codec.begin(), r.codec.end());
    state.counters["overhead_pct"] = MedianExcessPercent(r.quiet, r.codec);
    state.counters["overhead_with_file_pct"] = MedianExcessPercent(r.job, r.codecWriting);
    state.counters["file_write_pct"] = MedianExcessPercent(r.codecWriting, r.codec);
    state.counters["new_per_picture"] =
        static_cast<double>(r.allocations - allocationsFewer) / (kPictures - kFewerPictures);
}

void BM_EncodeJobAgainstCodecCalls(benchmark::State& state) {
    Workspace& files = Files();
    const std::vector<uint8_t> pictures = ReadAll(files.Path("sample.yuv"));
    for (auto _ : state) {
        const Rounds rounds = Measure(
            true,
            [&pictures](const std::string& destination) {
                return EncodeCodecOnly(pictures, destination);
            },
            files.Path("sample.yuv"), files.Path("sample.mp4"));
        const auto fewer = RunJob(true, files.Path("fewer.yuv"), files.Path("fewer.mp4")).second;
        Report(state, rounds, fewer);
    }
}

void BM_DecodeJobAgainstCodecCalls(benchmark::State& state) {
    Workspace& files = Files();
    if (ReadAll(files.Path("sample.mp4")).empty()) {
        RunJob(true, files.Path("sample.yuv"), files.Path("sample.mp4"));
    }
    if (ReadAll(files.Path("fewer.mp4")).empty()) {
        RunJob(true, files.Path("fewer.yuv"), files.Path("fewer.mp4"));
    }
    const std::vector<uint8_t> stream = ReadAll(files.Path("sample.mp4"));
    for (auto _ : state) {
        const Rounds rounds = Measure(
            false,
            [&stream](const std::string& destination) {
                return DecodeCodecOnly(stream, destination);
            },
            files.Path("sample.mp4"), files.Path("decoded.yuv"));
        const auto fewer =
            RunJob(false, files.Path("fewer.mp4"), files.Path("fewer-decoded.yuv")).second;
        Report(state, rounds, fewer);
    }
}

BENCHMARK(BM_EncodeJobAgainstCodecCalls)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJobAgainstCodecCalls)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
