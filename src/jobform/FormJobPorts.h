#pragma once

#include <QString>
#include <optional>
#include <string>

#include "jobform/RefreshClock.h"
#include "widgets/ControlTable.h"
#include "workbench/JobPorts.h"

class CHScrollListBox;
class CTextProgressCtrl;

// A job's front end in its form: the log list, the progress bar, the bound texts, message
// boxes and the wait cursor. During a run the form is brought up to date and the window's
// pending input handled a few dozen times a second, not for every picture, so a fast run
// is not slowed by painting and Stop or a close can arrive between pictures. The pace is
// kept by the clock handed in, read once between pictures: the form is refreshed there
// when kRefreshMilliseconds have passed on it since the last refresh.
class FormJobPorts final : public IJobLog,
                           public IProgressBar,
                           public IJobForm,
                           public IUserMessages,
                           public IWaitCursor,
                           public IRunHook {
public:
    // How often a run brings the form up to date and handles input.
    static constexpr qint64 kRefreshMilliseconds = 40;

    FormJobPorts(const ControlMap& controls, IUserMessages& messages,
                 RefreshClock clock = SteadyRefreshClock());

    JobPorts Ports() { return {*this, *this, *this, *this, *this, *this}; }
    void SetClock(RefreshClock clock) { clock_ = std::move(clock); }
    // Brings every control up to what the job last said.
    void Flush();
    // From BeginStart to EndStart the job takes the destination the Start began with: a
    // path typed or chosen meanwhile stays in the edit for the next Start, and the runs of
    // one campaign all write beside one destination.
    void BeginStart();
    void EndStart() { startDestination_.reset(); }

    void AddLine(const std::string& line) override;
    void Clear() override;
    void ScrollToEnd() override { scrollPending_ = true; }

    void SetColours(const ProgressColours& colours) override;
    void SetRange(int32_t lower, int32_t upper) override;
    void SetStep(int32_t step) override { step_ = step; }
    void SetPos(int32_t position) override;
    void StepIt() override;

    void ShowTexts(const JobTexts& texts) override;
    void TakeTexts(JobTexts& texts) override;

    void ShowMessage(const std::string& text) override;

    void Begin() override;
    void End() override;

    void BetweenPictures() override;
    void BetweenRuns() override;

private:
    // Brings the form up to date and hands over the window's pending input.
    void Refresh(int64_t now);
    void ShowTextsNow();
    QString DestinationText() const;

    const ControlMap& controls_;
    IUserMessages& messages_;
    CHScrollListBox* log_;
    CTextProgressCtrl* progress_;
    JobTexts texts_;
    // The destination the job and the edit last agreed on, by showing or by taking it: a
    // text the user typed over it since stays until the job takes it.
    QString shownDestination_;
    std::optional<std::string> startDestination_;
    bool textsPending_ = false;
    bool scrollPending_ = false;
    int32_t position_ = 0;
    int32_t step_ = 1;
    bool positionPending_ = false;
    RefreshClock clock_;
    std::optional<int64_t> lastRefresh_;
};
