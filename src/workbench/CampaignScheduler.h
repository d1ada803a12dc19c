#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class ProcessingJob;

// Runs the runs of a job's encoder campaign on several threads at once. Every worker thread
// has a job of its own, with its own encoder, source reader and stream file, and the
// runs' log lines, report text, picture figures and messages are handed to the job in run
// order, so the campaign says and writes what it says and writes with its runs one after
// another. At most twice as many runs as there are workers are running or waiting for their
// turn, so memory grows with the workers, not with the runs, and a worker done early goes on
// while a slower run ahead of it still holds up the output. A failing run ends the campaign as
// it would one after another; the runs after it say nothing and leave no stream.
class CampaignScheduler {
public:
    // workers: 0 for one per processor core.
    CampaignScheduler(ProcessingJob& job, int32_t workers);
    CampaignScheduler(const CampaignScheduler&) = delete;
    CampaignScheduler& operator=(const CampaignScheduler&) = delete;
    ~CampaignScheduler();

    // Runs the campaign's runs, with the report's empty line after each GOP structure.
    // Answers false when the campaign ended without its final steps, having said why.
    bool Run();

    // Where a run whose stream is not kept writes it, until its turn comes and it becomes
    // the destination: beside the destination, so the move stays on its file system.
    static std::string PendingStreamPath(const std::string& destination, int32_t run);

private:
    struct RunResult;
    class Worker;
    enum class Outcome { Next, Stop, Fail };

    void Work(Worker& worker);
    // Waits for the result of run `run`, handing the front end its input meanwhile; none
    // when the run never started because the campaign was ended.
    std::unique_ptr<RunResult> AwaitResult(int32_t run);
    // Hands a result to the job as the run would have said and written it, and tells
    // whether the campaign goes on, ends as after a cancel, or ends at once.
    Outcome Emit(int32_t run, RunResult& result);
    // Removes the streams of the runs that ended without their turn.
    void DiscardUnemitted();
    // No further run starts; the running ones end after their current picture.
    void StopAll();

    ProcessingJob& job_;
    int32_t workers_;
    int32_t runs_;

    std::mutex mutex_;
    std::condition_variable changed_;
    int32_t nextRun_ = 0;
    int32_t emitted_ = 0;
    bool stopping_ = false;
    // Seen by the workers' runs between pictures.
    std::atomic<bool> cancel_{false};
    std::map<int32_t, std::unique_ptr<RunResult>> results_;
};
