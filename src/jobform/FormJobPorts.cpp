/*
 * Carries a job's reports to the form's widgets. Texts, steps and scrolling are only noted as
 * pending, and Flush applies them together; log lines, colours, the range and SetPos reach their
 * widgets at once. BetweenPictures and BetweenRuns lead to Refresh, which flushes and then lets
 * the window handle its input. The destination edit goes both ways, since the job shows a path
 * there and takes back what the user typed.
 */
#include "jobform/FormJobPorts.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <utility>

#include "jobform/FormControls.h"
#include "widgets/CHScrollListBox.h"
#include "widgets/CTextProgressCtrl.h"

namespace {

// Red sits in the lowest byte: 0xFF8000 gives red 0, green 128, blue 255. The top byte is ignored.
QColor FromBgr(uint32_t value) {
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

// The map must hold the log and the progress bar by now, as both are looked up once here. The map
// and the messages are kept by reference and must outlive this object.
FormJobPorts::FormJobPorts(const ControlMap& controls, IUserMessages& messages, RefreshClock clock)
    : controls_(controls),
      messages_(messages),
      log_(controls.Get<CHScrollListBox>(form_controls::kLog)),
      progress_(controls.Get<CTextProgressCtrl>(form_controls::kProgress)),
      clock_(std::move(clock)) {}

void FormJobPorts::AddLine(const std::string& line) {
    log_->AddString(Text(line));
}

void FormJobPorts::Clear() {
    log_->ResetContent();
}

void FormJobPorts::SetColours(const ProgressColours& colours) {
    progress_->SetBarColour(FromBgr(colours.bar));
    progress_->SetBackColour(FromBgr(colours.back));
    progress_->SetTextColour(FromBgr(colours.text));
    progress_->SetTextOverBarColour(FromBgr(colours.textOverBar));
}

void FormJobPorts::SetRange(int32_t lower, int32_t upper) {
    progress_->SetRange(lower, upper);
}

void FormJobPorts::SetPos(int32_t position) {
    position_ = position;
    positionPending_ = false;
    progress_->SetPos(position);
}

// Steps add up without touching the bar: five steps of 1 from 10 become a single SetPos(15) at the
// next flush.
void FormJobPorts::StepIt() {
    position_ += step_;
    positionPending_ = true;
}

void FormJobPorts::ShowTexts(const JobTexts& texts) {
    texts_ = texts;
    textsPending_ = true;
}

void FormJobPorts::ShowTextsNow() {
    using namespace form_controls;
    controls_.Get<QLabel>(kFrameLabel)->setText(Text(texts_.frameLabel));
    controls_.Get<QLineEdit>(kSourcePath)->setText(Text(texts_.sourcePath));
    const QString destination = Text(texts_.destinationPath);
    // Compared with the last agreed path, not with the edit's text, so a job that repeats its old
    // path does not wipe out what the user is typing.
    if (destination != shownDestination_) {
        controls_.Get<QLineEdit>(kDestinationPath)->setText(destination);
        shownDestination_ = destination;
    }
    controls_.Get<QLabel>(kVideoAlgorithm)->setText(Text(texts_.videoAlgorithmText));
    controls_.Get<QLabel>(kAudioAlgorithm)->setText(Text(texts_.audioAlgorithmText));
    controls_.Get<QLabel>(kWorkMode)->setText(Text(texts_.workModeText));
    controls_.Get<QLabel>(kSourceTypeTag)->setText(Text(texts_.sourceTypeTag));
    controls_.Get<QLabel>(kDestinationTypeTag)->setText(Text(texts_.destinationTypeTag));
    textsPending_ = false;
}

QString FormJobPorts::DestinationText() const {
    return controls_.Get<QLineEdit>(form_controls::kDestinationPath)->text();
}

void FormJobPorts::TakeTexts(JobTexts& texts) {
    // During a Start shownDestination_ is left alone, or a path typed meanwhile would count as
    // agreed and could be overwritten.
    if (startDestination_) {
        texts.destinationPath = *startDestination_;
        return;
    }
    // The job now holds what the edit shows: a path the job sets next is shown, also when
    // it is the one the edit showed before the user typed over it.
    shownDestination_ = DestinationText();
    texts.destinationPath = shownDestination_.toStdString();
}

void FormJobPorts::BeginStart() {
    shownDestination_ = DestinationText();
    startDestination_ = shownDestination_.toStdString();
}

void FormJobPorts::ShowMessage(const std::string& text) {
    // The box comes up over a form that shows where the job stands.
    Flush();
    messages_.ShowMessage(text);
}

// Qt stacks override cursors, so each Begin needs its own End.
void FormJobPorts::Begin() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void FormJobPorts::End() {
    QApplication::restoreOverrideCursor();
}

void FormJobPorts::Flush() {
    if (textsPending_) {
        ShowTextsNow();
    }
    if (positionPending_) {
        positionPending_ = false;
        progress_->SetPos(position_);
    }
    if (scrollPending_) {
        scrollPending_ = false;
        log_->scrollToBottom();
    }
}

void FormJobPorts::Refresh(int64_t now) {
    // Noted before the events run, so the time spent on input counts towards the interval.
    // Handling them can call back into the window, for example through Stop.
    lastRefresh_ = now;
    Flush();
    QCoreApplication::processEvents();
}

void FormJobPorts::BetweenPictures() {
    const int64_t now = clock_();
    // The first call refreshes at once. After a refresh at 100, a reading of 139 is skipped and
    // 140 refreshes.
    if (!lastRefresh_ || now - *lastRefresh_ >= kRefreshMilliseconds) {
        Refresh(now);
    }
}

void FormJobPorts::BetweenRuns() {
    Refresh(clock_());
}
