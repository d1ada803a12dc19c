// A job started from its window against the same job run as the batch command runs it:
// the window's share is what its form, painting and event handling add to the run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "jobform/CMM_MainView.h"
#include "settings/ProfileStore.h"
#include "support/BenchHandover.h"
#include "support/QuietPorts.h"
#include "support/ThreadClock.h"
#include "workbench/AlgorithmSelection.h"
#include "workbench/ProcessingJob.h"
#include "workbench/ProfileKeys.h"
#include "workbench/SampleSequence.h"

namespace {

namespace keys = profile_keys;

constexpr FrameGeometry kCif{352, 288};
constexpr int32_t kPictures = 300;
constexpr int32_t kFramesAhead = 3;
constexpr int kRounds = 5;
constexpr const char* kDone = "Multi-Media Conversion is done!";

// What the window shows as message boxes, kept instead.
class KeptMessages final : public IUserMessages {
public:
    void ShowMessage(const std::string& text) override { last = text; }
    std::string last;
};

struct Workspace {
    QTemporaryDir dir;
    std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }
};

Workspace& Files() {
    static Workspace workspace;
    static const bool made =
        SampleSequence(kCif).WriteFile(workspace.Path("sample.yuv"), kPictures);
    if (!made) {
        std::fprintf(stderr, "cannot write the sample sequence\n");
        std::exit(1);
    }
    return workspace;
}

// What the selection dialog's OK sets, then its confirmation.
void Choose(ProcessingJob& job, bool encode) {
    if (encode) {
        SelectMpeg4Encoder(job.selection());
    } else {
        SelectMpeg4Decoder(job.selection());
    }
    job.OnSettingConfirmed();
}

void Check(const std::string& lastMessage) {
    if (lastMessage != kDone) {
        std::fprintf(stderr, "the job failed: %s\n", lastMessage.c_str());
        std::exit(1);
    }
}

// One Start of the job without a window, as the batch command runs it.
double RunBatch(ProfileStore& store, bool encode, const std::string& source,
                const std::string& destination) {
    ProfileOverlay profile(store);
    profile.OverlayString(keys::kJobSection, keys::kDestinationFile, destination);
    QuietPorts ports;
    ProcessingJob job(ports.Ports(), profile, BenchHandover(encode, source, kCif));
    job.OnInitialUpdate();
    Choose(job, encode);
    std::remove(destination.c_str());
    const double start = ThreadSeconds();
    job.OnStart();
    const double elapsed = ThreadSeconds() - start;
    Check(ports.lastMessage);
    return elapsed;
}

// One Start pressed in a shown job window.
double RunWindow(ProfileStore& store, bool encode, const std::string& source,
                 const std::string& destination) {
    store.WriteProfileString(keys::kJobSection, keys::kDestinationFile, destination);
    KeptMessages messages;
    CMM_MainView view(nullptr, BenchHandover(encode, source, kCif), store, messages);
    view.show();
    QCoreApplication::processEvents();
    Choose(view.job(), encode);
    std::remove(destination.c_str());
    const double start = ThreadSeconds();
    view.OnStart();
    const double elapsed = ThreadSeconds() - start;
    Check(messages.last);
    return elapsed;
}

// The median over paired rounds of window / batch - 1, in per cent: a disturbance of the
// shared machine falls on one round's pair alike or on one figure, which the median drops.
void Measure(benchmark::State& state, bool encode, const std::string& source,
             const std::string& destination, ProfileStore& store) {
    std::vector<double> excess;
    std::vector<double> batch;
    for (int round = 0; round < kRounds; ++round) {
        const double b = RunBatch(store, encode, source, destination);
        const double w = RunWindow(store, encode, source, destination);
        batch.push_back(b);
        excess.push_back((w / b - 1.0) * 100.0);
    }
    std::sort(excess.begin(), excess.end());
    const double fastest = *std::min_element(batch.begin(), batch.end());
    state.SetIterationTime(fastest);
    state.counters["batch_s"] = fastest;
    state.counters["window_excess_pct"] = excess[excess.size() / 2];
}

void BM_EncodeFromTheWindow(benchmark::State& state) {
    Workspace& files = Files();
    ProfileStore store(files.Path("profile.json"));
    for (auto _ : state) {
        Measure(state, true, files.Path("sample.yuv"), files.Path("sample.mp4"), store);
    }
}

void BM_PredictingDecodeFromTheWindow(benchmark::State& state) {
    Workspace& files = Files();
    ProfileStore store(files.Path("profile.json"));
    RunBatch(store, true, files.Path("sample.yuv"), files.Path("sample.mp4"));
    store.WriteProfileInt(keys::kAdvanceSection, keys::kPredictionMode, 1);
    store.WriteProfileInt(keys::kAdvanceSection, keys::kFramesAhead, kFramesAhead);
    store.WriteProfileInt(keys::kAdvanceSection, keys::kMaxFramesDecode, kPictures);
    for (auto _ : state) {
        Measure(state, false, files.Path("sample.mp4"), files.Path("decoded.yuv"), store);
    }
}

BENCHMARK(BM_EncodeFromTheWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PredictingDecodeFromTheWindow)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
