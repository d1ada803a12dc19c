#include "workbench/CampaignScheduler.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "codec/CXvidEncoder.h"
#include "workbench/ProcessingJob.h"
#include "workbench/ProfileKeys.h"
#include "workbench/RunObserver.h"
#include "workbench/SilentJobPorts.h"

namespace keys = profile_keys;

namespace {

// Runs per worker that may be running or waiting for their turn.
constexpr int32_t kWindow = 2;

// How often the front end gets its input while the campaign waits for a run.
constexpr auto kFrontEndEvery = std::chrono::milliseconds(20);

// The profile values a run reads. They are laid over a worker's own view of the profile,
// so that its thread never reads the store, which is not made for several threads.
constexpr std::string_view kRunSwitches[] = {keys::kShowGopTrace, keys::kShowAverageBitRate,
                                             keys::kShowAveragePsnr, keys::kShowToFile,
                                             keys::kPictureCsv};

// Log lines and messages share one list so that Emit can replay them in the order they occurred.
struct RecordedEvent {
    bool message = false;  // a message to the user, else a log line
    std::string text;
};

// A worker job's front end: keeps what a run says, in order, and ends the run when the
// campaign is cancelled.
class RunRecorder final : public SilentJobPorts {
public:
    explicit RunRecorder(const std::atomic<bool>& cancel) : cancel_(cancel) {}

    void Serve(ProcessingJob& job) { job_ = &job; }

    void AddLine(const std::string& line) override { events.push_back({false, line}); }
    void ShowMessage(const std::string& text) override { events.push_back({true, text}); }
    // The worker's own job calls this, so OnCancel runs on the worker's thread; the atomic flag is
    // what crosses over from StopAll.
    void BetweenPictures() override {
        if (cancel_ && job_ != nullptr) {
            job_->OnCancel();
        }
    }
    void BetweenRuns() override { BetweenPictures(); }

    std::vector<RecordedEvent> events;

private:
    const std::atomic<bool>& cancel_;
    ProcessingJob* job_ = nullptr;
};

}  // namespace

struct CampaignScheduler::RunResult {
    std::vector<RecordedEvent> events;
    ProcessingJob::HeldRunOutput output;
    // Whether the run's processor and files could be prepared.
    bool started = false;
    bool interrupted = false;
    // Where the run wrote its stream, if it wrote one, and the name it takes.
    std::optional<ProcessingJob::RunStream> stream;
    std::string encoderFailure;
    std::string emptyRun;
    std::vector<ProcessingJob::WriteFailure> failedWrites;
};

// A job of its own for one worker thread, set up like the campaign's job.
class CampaignScheduler::Worker {
public:
    Worker(ProcessingJob& campaign, const std::atomic<bool>& cancel)
        : recorder_(cancel), profile_(campaign.profile_.store()), source_(campaign.source_) {
        for (const std::string_view key : kRunSwitches) {
            profile_.OverlayInt(keys::kAdvanceSection, key,
                                campaign.profile_.GetProfileInt(keys::kAdvanceSection, key, 0));
        }
        profile_.OverlayString(keys::kJobSection, keys::kDestinationFile,
                               campaign.texts_.destinationPath);
        if (campaign.source_.file) {
            source_.file = std::make_shared<SourceFile>();
            ready_ = campaign.source_.file->OpenAnother(*source_.file) == FileOk;
        }
        job_ = std::make_unique<ProcessingJob>(recorder_.Ports(), profile_, source_);
        recorder_.Serve(*job_);
        ProcessingJob& job = *job_;
        job.selection_ = campaign.selection_;
        job.CreateProcessors();
        job.codecBlock_ = campaign.codecBlock_;
        if (job.xvidEncoder_ == nullptr) {
            ready_ = false;
            return;
        }
        job.xvidEncoder_->SetParams(job.codecBlock_.encoder);
        job.texts_ = campaign.texts_;
        job.gopRunCount_ = campaign.gopRunCount_;
        job.bitRateRunCount_ = campaign.bitRateRunCount_;
        job.frameBytes_ = campaign.frameBytes_;
        job.sourcePictures_ = campaign.sourcePictures_;
        job.romCodePath_ = campaign.romCodePath_;
        job.sourceType_ = campaign.sourceType_;
        job.destinationType_ = campaign.destinationType_;
        job.keepStreams_ = campaign.keepStreams_;
        pictureRows_ = campaign.PictureRowsWanted();
    }

    bool Ready() const { return ready_; }

    // Run `run` of the campaign, on the worker's thread.
    RunResult Run(int32_t run) {
        ProcessingJob& job = *job_;
        RunResult result;
        job.gopIndex_ = run / job.bitRateRunCount_;
        job.bitRateIndex_ = run % job.bitRateRunCount_;
        job.encoderFailure_.clear();
        job.emptyRun_.clear();
        job.failedWrites_.clear();
        recorder_.events.clear();
        result.output.pictureRows = pictureRows_;
        job.heldOutput_ = &result.output;
        result.started = job.StartProcessors();
        if (result.started) {
            job.runStream_ = job.StreamOfRun(run);
            result.stream = job.runStream_;
            result.started = job.AssembleEndpoints();
        }
        if (result.started) {
            job.EncodeRun();
        } else {
            result.stream.reset();  // nothing was created there
        }
        job.ReleaseRun();
        job.heldOutput_ = nullptr;
        result.events = std::move(recorder_.events);
        result.interrupted = job.Cancelled();
        result.encoderFailure = job.encoderFailure_;
        result.emptyRun = job.emptyRun_;
        result.failedWrites = job.failedWrites_;
        return result;
    }

    // Must be joined before the worker is destroyed, as destroying a joinable std::thread
    // terminates the program.
    std::thread thread;

private:
    RunRecorder recorder_;
    ProfileOverlay profile_;
    SourceHandover source_;
    // Declared after the recorder, profile and source it is built from, so it is destroyed before
    // them.
    std::unique_ptr<ProcessingJob> job_;
    bool ready_ = true;
    bool pictureRows_ = false;
};

CampaignScheduler::CampaignScheduler(ProcessingJob& job, int32_t workers)
    : job_(job), runs_(job.gopRunCount_ * job.bitRateRunCount_) {
    // hardware_concurrency may answer 0, which counts as one core. With no number asked for, 8
    // cores and 3 runs give 3 workers; the inner max keeps the upper bound at 1 or more even
    // without runs.
    const auto cores = static_cast<int32_t>(std::max(1U, std::thread::hardware_concurrency()));
    workers_ = std::clamp(workers > 0 ? workers : cores, 1, std::max(1, runs_));
}

CampaignScheduler::~CampaignScheduler() = default;

// Run index 0 of "out.m4v" gives "out.m4v.run1.part", in the destination's own directory, so that
// moving it is a plain rename.
std::string CampaignScheduler::PendingStreamPath(const std::string& destination, int32_t run) {
    return destination + ".run" + std::to_string(run + 1) + ".part";
}

bool CampaignScheduler::Run() {
    std::vector<std::unique_ptr<Worker>> workers;
    for (int32_t i = 0; i < workers_; ++i) {
        auto worker = std::make_unique<Worker>(job_, cancel_);
        // The first worker that is not ready ends the setup, and the campaign goes on with those
        // already built.
        if (!worker->Ready()) {
            break;
        }
        workers.push_back(std::move(worker));
    }
    std::vector<Worker*> started;
    {
        // No worker takes a run before the window is as wide as the threads that came up.
        const std::lock_guard lock(mutex_);
        for (const auto& worker : workers) {
            try {
                worker->thread = std::thread([this, &worker] { Work(*worker); });
            } catch (const std::system_error&) {
                // A refused thread is no failure either: the threads already started carry the
                // campaign.
                break;
            }
            started.push_back(worker.get());
        }
        workers_ = static_cast<int32_t>(started.size());
    }
    // Without a second reader of the source or a thread, the runs go one after another.
    if (started.empty()) {
        return job_.RunCampaignRuns();
    }
    changed_.notify_all();

    IProgressBar& progress = job_.ports_.progress;
    progress.SetPos(0);
    progress.SetStep(1);
    progress.SetRange(0, runs_);
    Outcome outcome = Outcome::Next;
    for (int32_t run = 0; run < runs_ && outcome == Outcome::Next; ++run) {
        const std::unique_ptr<RunResult> result = AwaitResult(run);
        if (!result) {
            break;
        }
        outcome = Emit(run, *result);
        {
            // Counted after Emit has finished, as this is what moves the window on and lets
            // waiting workers take further runs.
            const std::lock_guard lock(mutex_);
            ++emitted_;
        }
        changed_.notify_all();
    }
    // Needed before the joins: after an early end, workers may be waiting for a window that will
    // not move again.
    StopAll();
    for (Worker* worker : started) {
        worker->thread.join();
    }
    DiscardUnemitted();
    progress.SetPos(0);
    return outcome != Outcome::Fail;
}

void CampaignScheduler::Work(Worker& worker) {
    while (true) {
        int32_t run = 0;
        {
            std::unique_lock lock(mutex_);
            // With 3 workers the window is 6: runs 0 to 5 can be taken at once, and run 6 waits
            // until run 0 is emitted. This bounds the results and pending files that pile up
            // behind a slow run.
            changed_.wait(lock, [this] {
                return stopping_ || nextRun_ >= runs_ || nextRun_ < emitted_ + kWindow * workers_;
            });
            if (stopping_ || nextRun_ >= runs_) {
                return;
            }
            run = nextRun_++;
        }
        // The lock is released while the run encodes; it is held just to take a number and to
        // store the result.
        auto result = std::make_unique<RunResult>(worker.Run(run));
        {
            const std::lock_guard lock(mutex_);
            results_[run] = std::move(result);
        }
        changed_.notify_all();
    }
}

std::unique_ptr<CampaignScheduler::RunResult> CampaignScheduler::AwaitResult(int32_t run) {
    while (true) {
        // Called without the lock, since this hook gives the front end its turn and StopAll below
        // locks the same mutex.
        job_.ports_.runHook.BetweenPictures();
        if (job_.cancelRequested_) {
            StopAll();
        }
        std::unique_lock lock(mutex_);
        if (const auto found = results_.find(run); found != results_.end()) {
            std::unique_ptr<RunResult> result = std::move(found->second);
            results_.erase(found);
            return result;
        }
        // Numbers are taken in ascending order, so when stopping, a run at or above nextRun_ will
        // not be taken any more. One already taken is still awaited, as its worker will store a
        // result.
        if (stopping_ && nextRun_ <= run) {
            return nullptr;
        }
        // The timeout brings the loop back to the front end even when no result arrives.
        changed_.wait_for(lock, kFrontEndEvery);
    }
}

CampaignScheduler::Outcome CampaignScheduler::Emit(int32_t run, RunResult& result) {
    ProcessingJob& job = job_;
    // A run the interrupt stopped before its first picture never ran, as the runs after it.
    const auto& rows = result.output.rdRows;
    if (result.started && result.interrupted && !rows.empty() && rows.front().pictures == 0) {
        if (result.stream) {
            job.HandOverStream(*result.stream, false);
        }
        return Outcome::Stop;
    }
    for (const RecordedEvent& event : result.events) {
        if (event.message) {
            job.ports_.messages.ShowMessage(event.text);
        } else {
            job.ports_.log.AddLine(event.text);
        }
    }
    job.ports_.log.ScrollToEnd();
    if (!result.started) {
        return Outcome::Fail;
    }
    const std::string& destination = job.texts_.destinationPath;
    job.profile_.WriteProfileString(keys::kJobSection, keys::kDestinationFile, destination);
    for (const ProcessingJob::WriteFailure& failure : result.failedWrites) {
        job.NoteWriteFailure(failure.path, failure.reason);
    }
    // The destination holds the latest run's stream, as when every run writes it; each
    // stream is named before the results list it.
    if (result.stream && !job.HandOverStream(*result.stream, result.failedWrites.empty() &&
                                                                 result.encoderFailure.empty() &&
                                                                 result.emptyRun.empty())) {
        for (RdRow& row : result.output.rdRows) {
            row.stream.clear();
        }
    }
    job.WriteReport(result.output.report);
    if (job.observer_ != nullptr && !result.output.rdRows.empty()) {
        job.observer_->RunBegins(run, result.output.rdRows.front());
    }
    for (const PictureCsv::Row& row : result.output.rows) {
        job.WriteCsvRow(row);
    }
    job.FlushPictureCsv();
    for (RdRow& row : result.output.rdRows) {
        job.AddRdRow(std::move(row));
    }
    if (job.observer_ != nullptr) {
        job.observer_->RunEnded();
    }
    job.encoderFailure_ = result.encoderFailure;
    job.emptyRun_ = result.emptyRun;
    job.ports_.progress.StepIt();
    const bool encoderFailed = job.ReportEncoderFailure();
    if (job.ReportWriteFailure() || encoderFailed) {
        return Outcome::Fail;
    }
    if (result.interrupted || !job.emptyRun_.empty()) {
        return Outcome::Stop;
    }
    if ((run + 1) % job.bitRateRunCount_ == 0) {
        job.WriteReport("\n");
        if (job.ReportWriteFailure()) {
            return Outcome::Fail;
        }
    }
    return Outcome::Next;
}

void CampaignScheduler::StopAll() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    cancel_ = true;
    changed_.notify_all();
}

void CampaignScheduler::DiscardUnemitted() {
    for (const auto& [run, result] : results_) {
        if (result->stream) {
            // As a run that is not whole: a stream written in place (a device) is left alone.
            job_.HandOverStream(*result->stream, false);
        }
    }
    results_.clear();
}
