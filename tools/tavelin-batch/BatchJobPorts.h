#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "workbench/JobPorts.h"

// A job's front end on a terminal: log lines go to standard output as the log list would
// show them, messages to standard error, and runs that last longer than a second show a
// progress line on standard error when it is a terminal. Ctrl-C, SIGTERM and SIGHUP ask
// the running job to stop after the current picture.
class BatchJobPorts final : public IJobLog,
                            public IProgressBar,
                            public IJobForm,
                            public IUserMessages,
                            public IWaitCursor,
                            public IRunHook {
public:
    BatchJobPorts();
    ~BatchJobPorts() override;

    JobPorts Ports() { return {*this, *this, *this, *this, *this, *this}; }
    // Log lines are printed only from here on; the lines a job adds before its
    // algorithm is chosen are never seen on a terminal.
    void StartPrinting() { printing_ = true; }
    // Called with the job when an interrupt has arrived, to end the whole job.
    void OnInterrupt(void (*stop)(void*), void* job) {
        stop_ = stop;
        stopTarget_ = job;
    }

    void AddLine(const std::string& line) override;
    void Clear() override {}
    void ScrollToEnd() override;

    // A terminal shows the progress in its own colours.
    void SetColours(const ProgressColours& /*colours*/) override {}
    void SetRange(int32_t lower, int32_t upper) override;
    void SetStep(int32_t step) override { step_ = step; }
    void SetPos(int32_t position) override;
    void StepIt() override;

    void ShowTexts(const JobTexts& /*texts*/) override {}
    void TakeTexts(JobTexts& /*texts*/) override {}

    void ShowMessage(const std::string& text) override;

    bool MessageShown() const { return messageShown_; }
    // Whether an interrupt stopped a run.
    bool Interrupted() const { return stopped_; }

    void Begin() override {}
    void End() override {}

    void BetweenPictures() override;
    void BetweenRuns() override { BetweenPictures(); }

private:
    void EraseProgressLine();

    bool printing_ = false;
    bool terminal_ = false;
    int32_t upper_ = 0;
    int32_t position_ = 0;
    int32_t step_ = 1;
    bool progressShown_ = false;
    bool messageShown_ = false;
    bool stopped_ = false;
    std::chrono::steady_clock::time_point runStart_;
    std::chrono::steady_clock::time_point lastShown_;
    void (*stop_)(void*) = nullptr;
    void* stopTarget_ = nullptr;
};
