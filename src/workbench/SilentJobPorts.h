#pragma once

#include <string>

#include "workbench/JobPorts.h"

// A front end that shows nothing and hands over no input, for jobs that run where no one
// looks; a front end that wants to keep or answer something overrides just that.
class SilentJobPorts : public IJobLog,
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
    void ShowTexts(const JobTexts& /*texts*/) override {}
    void TakeTexts(JobTexts& /*texts*/) override {}
    void ShowMessage(const std::string& /*text*/) override {}
    void Begin() override {}
    void End() override {}
    void BetweenPictures() override {}
    void BetweenRuns() override {}
};
