#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "workbench/JobPorts.h"

// A job's front end that shows nothing, as the batch command's is without a terminal; it
// keeps the latest message so a benchmark can tell a failed job.
class QuietPorts final : public IJobLog,
                         public IProgressBar,
                         public IJobForm,
                         public IUserMessages,
                         public IWaitCursor,
                         public IRunHook {
public:
    JobPorts Ports() { return {*this, *this, *this, *this, *this, *this}; }
    void AddLine(const std::string& /*line*/) override {}
    void Clear() override {}
    void ScrollToEnd() override {}
    void SetColours(const ProgressColours& /*colours*/) override {}
    void SetRange(int32_t /*lower*/, int32_t /*upper*/) override {}
    void SetStep(int32_t /*step*/) override {}
    void SetPos(int32_t /*position*/) override {}
    void StepIt() override {}
    void ShowTexts(const JobTexts& texts) override { benchmark::DoNotOptimize(texts.frameLabel); }
    void TakeTexts(JobTexts& /*texts*/) override {}
    void ShowMessage(const std::string& text) override { lastMessage = text; }
    void Begin() override {}
    void End() override {}
    void BetweenPictures() override {}
    void BetweenRuns() override {}
    std::string lastMessage;
};
