#pragma once

#include <QScrollArea>
#include <functional>
#include <memory>
#include <optional>

#include "codecdialogs/DialogServices.h"
#include "jobform/RefreshClock.h"
#include "media/SourceHandover.h"
#include "viewer/ICommandTarget.h"
#include "widgets/ControlTable.h"
#include "widgets/FileDialogs.h"
#include "workbench/ProfileOverlay.h"

class CMM_MainDoc;
class CHScrollListBox;
class CTextProgressCtrl;
class FormJobPorts;
class PlotPane;
class IUserMessages;
class QLineEdit;
class ProcessingJob;
class ProfileStore;

// The processing job's window: the form with the source and destination, the chosen
// algorithms and work mode, Start, Stop, "Setting..." and "Dst...", the run progress and
// the log, over a job of the workbench that does the work. The job takes its own share of
// the source handed over when it was opened, so closing the source window leaves it
// intact. A run keeps the window answering: Stop and closing take effect after the
// current picture. A destination typed or chosen during a run is for the next Start; the
// running Start writes where it began.
class CMM_MainView : public QScrollArea, public ICommandTarget {
    Q_OBJECT

public:
    CMM_MainView(CMM_MainDoc* document, SourceHandover source, ProfileStore& profile,
                 IUserMessages& messages, QWidget* parent = nullptr);
    ~CMM_MainView() override;

    // A control of the form by its number, or null.
    QWidget* Control(int number) const;
    // The form itself, at the left of the window.
    QWidget* form() const { return form_; }
    // The plots of the job's runs, beside the form.
    PlotPane* plots() const { return plots_; }
    CHScrollListBox* logList() const;
    CTextProgressCtrl* progressBar() const;
    const SourceHandover& source() const { return source_; }
    ProcessingJob& job() { return *job_; }
    bool IsRunning() const { return running_; }

    // How "Dst..." asks for the file to write and the codec dialogs for existing files;
    // tests answer in the user's place.
    void SetDestinationChooser(FileChooser chooser) { chooseDestination_ = std::move(chooser); }
    void SetExistingFileChooser(FileChooser chooser) { services_.chooseFile = std::move(chooser); }
    // The clock that paces the form's refreshes during a run (the steady clock unless
    // set); tests move it on by hand.
    void SetRefreshClock(RefreshClock clock);

    // Asked before the window closes: true when it may close now. During a run the job is
    // cancelled instead, and closeAgain runs once the run has ended.
    bool ReadyToClose(std::function<void()> closeAgain);

    void OnStart();
    void OnStop();
    void OnSetting();
    void OnDestination();

    bool OnCommand(int command, bool execute) override;
    // The whole form and the plots beside it, so the window around them can fit them.
    QSize sizeHint() const override;

private:
    // Runs a selection dialog over the job's selection; true when it was confirmed.
    template <typename Dialog>
    bool ChooseWith();
    QLineEdit* DestinationEdit() const;
    // Takes a destination chosen during the run that has just ended.
    void TakeNextDestination();

    CMM_MainDoc* document_;
    SourceHandover source_;
    ProfileOverlay profile_;
    IUserMessages& messages_;
    DialogServices services_;
    FileChooser chooseDestination_ = ChooseFileToWrite;
    static constexpr int kPlotPaneWidth = 680;
    static constexpr int kPlotPaneLeastWidth = 360;

    ControlMap controls_;
    QWidget* form_ = nullptr;
    PlotPane* plots_ = nullptr;
    std::unique_ptr<FormJobPorts> ports_;
    std::unique_ptr<ProcessingJob> job_;
    bool running_ = false;
    // A destination chosen with "Dst..." during a run, taken when the run has ended.
    std::optional<QString> nextDestination_;
};
