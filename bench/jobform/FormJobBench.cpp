// A job started from its window against the same job run as the batch command runs it:
// the window's share is what its form, painting and event handling add to the run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "jobform/CMM_MainView.h"
#include "jobform/PlotPane.h"
#include "plots/PicturePlots.h"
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
// The plots' share is a few per cent at most, below what five rounds can tell on a shared
// machine.
constexpr int kPlotRounds = 21;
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

// One Start pressed in a shown job window; without plots its plot pane is not told of the
// run.
double RunWindow(ProfileStore& store, bool encode, const std::string& source,
                 const std::string& destination, bool plots = true) {
    store.WriteProfileString(keys::kJobSection, keys::kDestinationFile, destination);
    KeptMessages messages;
    CMM_MainView view(nullptr, BenchHandover(encode, source, kCif), store, messages);
    view.show();
    QCoreApplication::processEvents();
    Choose(view.job(), encode);
    if (!plots) {
        view.job().SetRunObserver(nullptr);
    }
    std::remove(destination.c_str());
    const double start = ThreadSeconds();
    view.OnStart();
    const double elapsed = ThreadSeconds() - start;
    Check(messages.last);
    return elapsed;
}

// The median over paired rounds of with / base - 1, in per cent: a disturbance of the
// shared machine falls on one round's pair alike or on one figure, which the median drops.
// fastestBase: the fastest base run.
double MedianExcessPct(const std::function<double()>& base, const std::function<double()>& with,
                       double& fastestBase, int rounds = kRounds) {
    std::vector<double> excess;
    fastestBase = 1e30;
    for (int round = 0; round < rounds; ++round) {
        const double b = base();
        const double w = with();
        fastestBase = std::min(fastestBase, b);
        excess.push_back((w / b - 1.0) * 100.0);
    }
    std::sort(excess.begin(), excess.end());
    return excess[excess.size() / 2];
}

void Measure(benchmark::State& state, bool encode, const std::string& source,
             const std::string& destination, ProfileStore& store) {
    double fastest = 0.0;
    const double excess =
        MedianExcessPct([&] { return RunBatch(store, encode, source, destination); },
                        [&] { return RunWindow(store, encode, source, destination); }, fastest);
    state.SetIterationTime(fastest);
    state.counters["batch_s"] = fastest;
    state.counters["window_excess_pct"] = excess;
}

void BM_EncodeFromTheWindow(benchmark::State& state) {
    Workspace& files = Files();
    ProfileStore store(files.Path("profile.json"));
    for (auto _ : state) {
        Measure(state, true, files.Path("sample.yuv"), files.Path("sample.mp4"), store);
    }
}

// The sample's stream, encoded by the job, and a profile that decodes it predicting
// kFramesAhead pictures ahead.
void PreparePredictingDecode(Workspace& files, ProfileStore& store) {
    RunBatch(store, true, files.Path("sample.yuv"), files.Path("sample.mp4"));
    store.WriteProfileInt(keys::kAdvanceSection, keys::kPredictionMode, 1);
    store.WriteProfileInt(keys::kAdvanceSection, keys::kFramesAhead, kFramesAhead);
    store.WriteProfileInt(keys::kAdvanceSection, keys::kMaxFramesDecode, kPictures);
}

void BM_PredictingDecodeFromTheWindow(benchmark::State& state) {
    Workspace& files = Files();
    ProfileStore store(files.Path("profile.json"));
    PreparePredictingDecode(files, store);
    for (auto _ : state) {
        Measure(state, false, files.Path("sample.mp4"), files.Path("decoded.yuv"), store);
    }
}

// What the plot pane adds to a measured prediction decoding in the window: the same window
// with and without its pane told of the run.
void BM_PlotsDuringAPredictingDecode(benchmark::State& state) {
    Workspace& files = Files();
    ProfileStore store(files.Path("profile.json"));
    PreparePredictingDecode(files, store);
    store.WriteProfileInt(keys::kAdvanceSection, keys::kDecoderStatistics, 1);
    store.WriteProfileString(keys::kAdvanceSection, keys::kOriginalSequence,
                             files.Path("sample.yuv"));
    const std::string stream = files.Path("sample.mp4");
    const std::string decoded = files.Path("decoded.yuv");
    for (auto _ : state) {
        double fastest = 0.0;
        const double excess = MedianExcessPct(
            [&] { return RunWindow(store, false, stream, decoded, false); },
            [&] { return RunWindow(store, false, stream, decoded, true); }, fastest, kPlotRounds);
        state.SetIterationTime(fastest);
        state.counters["window_s"] = fastest;
        state.counters["plots_excess_pct"] = excess;
    }
}

// One redraw of the pictures a run's pane shows, painting included, with a whole run of 300
// predicted pictures; plot_share_pct is what the pane's redraws take of each second of a run.
void BM_PlotRedraw(benchmark::State& state) {
    KeptMessages messages;
    PlotPane pane(messages);
    pane.resize(680, 640);
    pane.show();
    RunSeries run{0, PictureCsv::Kind::Prediction, {}, {}};
    for (int32_t p = 0; p < kPictures; ++p) {
        run.points.push_back({p, 4000 + (p % 12) * 300, 30.0 + (p % 7), 29.0 + (p % 5),
                              0.9 - (p % 7) * 0.01, 0.8 - (p % 5) * 0.01});
    }
    QCoreApplication::processEvents();
    double seconds = 0.0;
    for (auto _ : state) {
        // Each redraw of a run has one more picture.
        run.points.push_back(run.points[static_cast<size_t>(run.points.size() % kPictures)]);
        const double start = ThreadSeconds();
        pane.pictures().Show(&run);
        QCoreApplication::processEvents();
        seconds += ThreadSeconds() - start;
    }
    const double perRedraw = seconds / static_cast<double>(state.iterations());
    state.counters["redraw_ms"] = perRedraw * 1000.0;
    state.counters["plot_share_pct"] = perRedraw * PlotPane::kRedrawsPerSecond * 100.0;
}

BENCHMARK(BM_EncodeFromTheWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PredictingDecodeFromTheWindow)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotRedraw)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotsDuringAPredictingDecode)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
