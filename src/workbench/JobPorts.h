#pragma once

#include <cstdint>
#include <string>

#include "workbench/JobTexts.h"
#include "workbench/UserMessages.h"

// The job's log list: lines are only appended or all cleared.
class IJobLog {
public:
    IJobLog() = default;
    IJobLog(const IJobLog&) = delete;
    IJobLog& operator=(const IJobLog&) = delete;
    virtual ~IJobLog() = default;

    virtual void AddLine(const std::string& line) = 0;
    virtual void Clear() = 0;
    virtual void ScrollToEnd() = 0;
};

// The colours of the progress bar as 0x00BBGGRR values.
struct ProgressColours {
    uint32_t bar;
    uint32_t back;
    uint32_t text;
    uint32_t textOverBar;
};

// The run progress bar.
class IProgressBar {
public:
    IProgressBar() = default;
    IProgressBar(const IProgressBar&) = delete;
    IProgressBar& operator=(const IProgressBar&) = delete;
    virtual ~IProgressBar() = default;

    virtual void SetColours(const ProgressColours& colours) = 0;
    virtual void SetRange(int32_t lower, int32_t upper) = 0;
    virtual void SetStep(int32_t step) = 0;
    virtual void SetPos(int32_t position) = 0;
    virtual void StepIt() = 0;
};

// Data exchange with the form's controls, the frame label included.
class IJobForm {
public:
    IJobForm() = default;
    IJobForm(const IJobForm&) = delete;
    IJobForm& operator=(const IJobForm&) = delete;
    virtual ~IJobForm() = default;

    virtual void ShowTexts(const JobTexts& texts) = 0;
    // Copies what the user edited (the destination path) into texts.
    virtual void TakeTexts(JobTexts& texts) = 0;
};

class IWaitCursor {
public:
    IWaitCursor() = default;
    IWaitCursor(const IWaitCursor&) = delete;
    IWaitCursor& operator=(const IWaitCursor&) = delete;
    virtual ~IWaitCursor() = default;

    virtual void Begin() = 0;
    virtual void End() = 0;
};

// Where a front end may hand over pending input, so that a Stop or a cancel can arrive
// while a job runs.
class IRunHook {
public:
    IRunHook() = default;
    IRunHook(const IRunHook&) = delete;
    IRunHook& operator=(const IRunHook&) = delete;
    virtual ~IRunHook() = default;

    // At the head of every loop iteration of a run, before the stop flag is tested; a front
    // end may hand over input only now and then.
    virtual void BetweenPictures() = 0;
    // Before each run of a campaign starts: whatever is pending is handed over now, so a
    // cancel that came with the end of a run starts no further one.
    virtual void BetweenRuns() = 0;
};

// Where a job meets its front end. Every member must outlive the job.
struct JobPorts {
    IJobLog& log;
    IProgressBar& progress;
    IJobForm& form;
    IUserMessages& messages;
    IWaitCursor& waitCursor;
    IRunHook& runHook;
};
