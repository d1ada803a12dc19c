#include "viewer/CSequenceView.h"

#include <QMessageBox>
#include <QPainter>
#include <QTimerEvent>

#include "viewer/CSequenceDoc.h"
#include "viewer/CommandDispatch.h"
#include "viewer/CommandIds.h"
#include "viewer/IProcessingHost.h"

CSequenceView::CSequenceView(CSequenceDoc* document, IProcessingHost* host, QWidget* parent)
    : QWidget(parent), document_(document), host_(host) {
    if (document_ != nullptr) {
        document_->AddView(this);
    }
}

CSequenceView::~CSequenceView() {
    StopPlayback();
    if (document_ != nullptr) {
        document_->RemoveView(this);
    }
}

void CSequenceView::OnPlay() {
    if (document_ == nullptr || playing_ != 0) {
        return;
    }
    timerId_ = startTimer(kPlaybackPeriodMs, Qt::PreciseTimer);
    if (timerId_ != 0) {
        playing_ = 1;
        return;
    }
    QMessageBox::warning(this, "MDI:Sequence", "Not enough timers available for this window.");
}

void CSequenceView::OnPause() {
    StopPlayback();
}

void CSequenceView::OnRewind() {
    if (document_ == nullptr) {
        return;
    }
    StopPlayback();
    document_->RewindToFirstFrame();
}

void CSequenceView::OnMultiMediaProcessing() {
    if (document_ == nullptr || host_ == nullptr) {
        return;
    }
    StopPlayback();
    SourceHandover& handover = host_->Handover();
    handover.file = document_->sourceFile();
    handover.path = document_->pathName().toStdString();
    handover.typeTag = SourceTypeTag();
    handover.format = document_->format();
    host_->OnMultiMediaProcessing();
}

bool CSequenceView::OnCommand(int command, bool execute) {
    static constexpr CommandHandler<CSequenceView> kHandlers[] = {
        {Command::kPlay, &CSequenceView::OnPlay},
        {Command::kPause, &CSequenceView::OnPause},
        {Command::kRewind, &CSequenceView::OnRewind},
        {Command::kMultiMediaProcessing, &CSequenceView::OnMultiMediaProcessing},
    };
    return DispatchCommand<CSequenceView>(*this, kHandlers, command, execute);
}

QSize CSequenceView::sizeHint() const {
    if (document_ == nullptr) {
        return QWidget::sizeHint();
    }
    return QSize(document_->format().width, document_->format().height);
}

const char* CSequenceView::SourceTypeTag() const {
    return "VIDEO_YUV_FILE";
}

void CSequenceView::paintEvent(QPaintEvent*) {
    if (document_ == nullptr) {
        return;
    }
    QPainter painter(this);
    painter.drawImage(0, 0, document_->DisplayImage());
}

void CSequenceView::timerEvent(QTimerEvent* event) {
    if (document_ == nullptr) {
        return;
    }
    if (event->timerId() == timerId_ && !document_->StepForPlayback()) {
        StopPlayback();
    }
    QWidget::timerEvent(event);
}

void CSequenceView::StopPlayback() {
    if (playing_ == 0) {
        return;
    }
    killTimer(timerId_);
    timerId_ = 0;
    playing_ = 0;
}
