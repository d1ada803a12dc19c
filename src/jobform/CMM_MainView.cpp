#include "jobform/CMM_MainView.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <string>
#include <utility>

#include "codecdialogs/CVideoDecoderMain.h"
#include "codecdialogs/CVideoEncoderMain.h"
#include "jobform/CMM_MainDoc.h"
#include "jobform/FormControls.h"
#include "jobform/FormJobPorts.h"
#include "jobform/PlotPane.h"
#include "jobform/RunningJob.h"
#include "widgets/CHScrollListBox.h"
#include "widgets/CTextProgressCtrl.h"
#include "widgets/DialogUnits.h"
#include "workbench/ProcessingJob.h"

namespace {

const char* const kAnotherJobRuns =
    "Another processing job is running; start this one when it has ended.";

std::string NextDestinationLine(const QString& chosen, const std::string& running) {
    return "The next Start writes " + chosen.toStdString() + "; this one goes on writing " +
           (running.empty() ? std::string("nothing") : running) + ".";
}

}  // namespace

CMM_MainView::CMM_MainView(CMM_MainDoc* document, SourceHandover source, ProfileStore& profile,
                           IUserMessages& messages, QWidget* parent)
    : QScrollArea(parent),
      document_(document),
      source_(std::move(source)),
      profile_(profile),
      messages_(messages),
      services_{profile, messages} {
    auto* form = new QWidget;
    form->setFont(DialogUnits::DialogFont());
    const DialogUnits units(form->font());
    form->resize(units.Size(form_controls::kWidthUnits, form_controls::kHeightUnits));
    controls_ = BuildControls(form, form_controls::Layout(), units);
    form->setFixedSize(form->size());
    // The plots sit beside the form, which keeps its own layout.
    plots_ = new PlotPane(messages_);
    plots_->setFixedSize(kPlotPaneWidth, form->height());
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(form);
    row->addWidget(plots_);
    content->setFixedSize(form->width() + kPlotPaneWidth, form->height());
    form_ = form;
    setWidget(content);
    ports_ = std::make_unique<FormJobPorts>(controls_, messages_);
    job_ = std::make_unique<ProcessingJob>(ports_->Ports(), profile_, source_);
    job_->SetRunObserver(plots_);

    using namespace form_controls;
    controls_.OnClicked(kStart, [this] { OnStart(); });
    controls_.OnClicked(kStop, [this] { OnStop(); });
    controls_.OnClicked(kSetting, [this] { OnSetting(); });
    controls_.OnClicked(kDestinationButton, [this] { OnDestination(); });

    job_->OnInitialUpdate();
    ports_->Flush();
    if (document_ != nullptr) {
        document_->AddView(this);
    }
}

CMM_MainView::~CMM_MainView() {
    if (document_ != nullptr) {
        document_->RemoveView(this);
    }
}

QWidget* CMM_MainView::Control(int number) const {
    return controls_[number];
}

void CMM_MainView::SetRefreshClock(RefreshClock clock) {
    ports_->SetClock(std::move(clock));
}

CHScrollListBox* CMM_MainView::logList() const {
    return controls_.Get<CHScrollListBox>(form_controls::kLog);
}

CTextProgressCtrl* CMM_MainView::progressBar() const {
    return controls_.Get<CTextProgressCtrl>(form_controls::kProgress);
}

bool CMM_MainView::ReadyToClose(std::function<void()> closeAgain) {
    if (!running_) {
        return true;
    }
    RunningJob::CancelThen(std::move(closeAgain));
    return false;
}

void CMM_MainView::OnStart() {
    if (running_) {
        return;  // pressed again while its own run goes on
    }
    if (RunningJob::Active()) {
        messages_.ShowMessage(kAnotherJobRuns);
        return;
    }
    running_ = true;
    {
        const RunningJob marker(*job_);
        ports_->BeginStart();
        job_->OnStart();
        ports_->EndStart();
        ports_->Flush();
        running_ = false;
    }
    TakeNextDestination();
}

void CMM_MainView::TakeNextDestination() {
    const std::optional<QString> chosen = std::exchange(nextDestination_, std::nullopt);
    // A path typed over the chosen one since is the user's later word; the next Start
    // takes it from the edit.
    if (!chosen || DestinationEdit()->text() != *chosen) {
        return;
    }
    job_->OnDestination(chosen->toStdString());
    ports_->Flush();
}

QLineEdit* CMM_MainView::DestinationEdit() const {
    return controls_.Get<QLineEdit>(form_controls::kDestinationPath);
}

void CMM_MainView::OnStop() {
    job_->OnStop();
}

template <typename Dialog>
bool CMM_MainView::ChooseWith() {
    Dialog dialog(job_->selection(), services_, this);
    return dialog.exec() == QDialog::Accepted;
}

void CMM_MainView::OnSetting() {
    // A new selection replaces the processors, which a run is using.
    if (running_) {
        return;
    }
    bool confirmed = false;
    switch (job_->OnSetting()) {
        case ProcessingJob::SettingDialog::Encoders:
            confirmed = ChooseWith<CVideoEncoderMain>();
            break;
        case ProcessingJob::SettingDialog::Decoders:
            confirmed = ChooseWith<CVideoDecoderMain>();
            break;
        case ProcessingJob::SettingDialog::None:
            break;
    }
    if (confirmed) {
        job_->OnSettingConfirmed();
    }
    ports_->Flush();
}

void CMM_MainView::OnDestination() {
    const QString current = DestinationEdit()->text();
    const QString chosen =
        chooseDestination_(this, {current, kYuvFilesFilter, kYuvDefaultExtension});
    if (chosen.isEmpty()) {
        return;
    }
    if (running_) {
        // The running campaign's next run would write there, its report and figures beside
        // the old destination: the choice waits for the run to end, as the edit shows.
        DestinationEdit()->setText(chosen);
        nextDestination_ = chosen;
        ports_->AddLine(NextDestinationLine(chosen, job_->texts().destinationPath));
        ports_->ScrollToEnd();
        ports_->Flush();
        return;
    }
    job_->OnDestination(chosen.toStdString());
    ports_->Flush();
}

bool CMM_MainView::OnCommand(int, bool) {
    return false;
}

QSize CMM_MainView::sizeHint() const {
    const int frame = 2 * frameWidth();
    return widget()->size() + QSize(frame, frame);
}
