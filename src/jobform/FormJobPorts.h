#pragma once

#include <QElapsedTimer>

#include "widgets/ControlTable.h"
#include "workbench/JobPorts.h"

class CHScrollListBox;
class CTextProgressCtrl;

// A job's front end in its form: the log list, the progress bar, the bound texts, message
// boxes and the wait cursor. During a run the form is brought up to date and the window's
// pending input handled a few dozen times a second, not for every picture, so a fast run
// is not slowed by painting and Stop or a close can arrive between pictures.
class FormJobPorts final : public IJobLog,
                           public IProgressBar,
                           public IJobForm,
                           public IUserMessages,
                           public IWaitCursor,
                           public IRunHook {
public:
    // How often a run brings the form up to date and handles input.
    static constexpr qint64 kRefreshMilliseconds = 40;

    FormJobPorts(const ControlMap& controls, IUserMessages& messages);

    JobPorts Ports() { return {*this, *this, *this, *this, *this, *this}; }
    // Brings every control up to what the job last said.
    void Flush();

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
    bool RefreshDue() const;
    void ShowTextsNow();

    const ControlMap& controls_;
    IUserMessages& messages_;
    CHScrollListBox* log_;
    CTextProgressCtrl* progress_;
    JobTexts texts_;
    // The destination the form last showed: a text the user typed over it since stays
    // until the job takes it.
    QString shownDestination_;
    bool textsPending_ = false;
    bool scrollPending_ = false;
    int32_t position_ = 0;
    int32_t step_ = 1;
    bool positionPending_ = false;
    QElapsedTimer sinceRefresh_;
};
