#include "jobform/CMM_MainView.h"

#include <QLineEdit>
#include <QSplitter>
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
#include "widgets/ModalDialog.h"
#include "workbench/ProcessingJob.h"

namespace {

const char* const kAnotherJobRuns =
    "Another processing job is running; start this one when it has ended.";

std::string NextDestinationLine(const QString& chosen, const std::string& running) {
    return "The next Start writes " + chosen.toStdString() + "; this one goes on writing " +
           (running.empty() ? std::string("nothing") : running) + ".";
}

// The log keeps at least this many dialog units of its height when the window is short.
constexpr int kLogLeastHeightUnits = 60;

// The form in its layout of dialog units, where only the log moves with the room there is:
// the room below and beside it is the log's, so the window can be enlarged for long result
// lines and shrunk to a short screen while every other control stays at its place.
class JobFormArea : public QWidget {
public:
    JobFormArea() {
        setFont(DialogUnits::DialogFont());
        const DialogUnits units(font());
        layoutSize_ = units.Size(form_controls::kWidthUnits, form_controls::kHeightUnits);
        const int logShrink =
            units.Size(0, form_controls::kLogHeightUnits - kLogLeastHeightUnits).height();
        setMinimumSize(layoutSize_.width(), layoutSize_.height() - logShrink);
        resize(layoutSize_);
    }

    void Follow(QWidget* log) {
        log_ = log;
        logMargins_ = QSize(width() - log->geometry().right(), height() - log->geometry().bottom());
    }
    QSize sizeHint() const override { return layoutSize_; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (log_ != nullptr) {
            const QPoint corner(width() - logMargins_.width(), height() - logMargins_.height());
            log_->setGeometry(QRect(log_->pos(), corner));
        }
    }

private:
    QSize layoutSize_;
    QWidget* log_ = nullptr;
    QSize logMargins_;
};

}  // namespace

CMM_MainView::CMM_MainView(CMM_MainDoc* document, SourceHandover source, ProfileStore& profile,
                           IUserMessages& messages, QWidget* parent)
    : QScrollArea(parent),
      document_(document),
      source_(std::move(source)),
      profile_(profile),
      messages_(messages),
      services_{profile, messages} {
    auto* form = new JobFormArea;
    controls_ = BuildControls(form, form_controls::Layout(), DialogUnits(form->font()));
    form->Follow(controls_[form_controls::kLog]);
    // The plots sit beside the form and take the room the window gives; dragging the handle
    // between them gives it to the form's log instead.
    plots_ = new PlotPane(messages_);
    plots_->setMinimumSize(kPlotPaneLeastWidth, form->minimumHeight());
    auto* content = new QSplitter(Qt::Horizontal);
    content->setChildrenCollapsible(false);
    content->addWidget(form);
    content->addWidget(plots_);
    content->setStretchFactor(0, 0);
    content->setStretchFactor(1, 1);
    content->setSizes({form->width(), kPlotPaneWidth});
    form_ = form;
    setWidgetResizable(true);
    setWidget(content);
    ports_ = std::make_unique<FormJobPorts>(controls_, messages_);
    job_ = std::make_unique<ProcessingJob>(ports_->Ports(), profile_, source_);
    job_->SetRunObserver(plots_);
    plots_->ShowRateDistortionTab(source_.typeTag != "VIDEO_MP4U_FILE");
    if (document_ != nullptr) {
        plots_->SetJobName([this] { return document_->title(); });
    }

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
    return RunModal(dialog) == QDialog::Accepted;
}

void CMM_MainView::OnSetting() {
    // A new selection replaces the processors, which a run is using.
    if (running_) {
        return;
    }
    // Stays false when the job asks for no dialog or the user cancels; the job then hears nothing
    // of a confirmation.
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
    // Flushed without a confirmation too, because job_->OnSetting() has run by then.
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
    const auto* content = static_cast<const QSplitter*>(widget());
    const QSize form = form_->sizeHint();
    return QSize(form.width() + content->handleWidth() + kPlotPaneWidth + frame,
                 form.height() + frame);
}
