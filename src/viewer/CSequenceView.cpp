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
    if (document != nullptr) {
        document->AddView(this);
    }
}

CSequenceView::~CSequenceView() {
    StopPlayback();
    if (CSequenceDoc* document = GetDocument()) {
        document->RemoveView(this);
    }
}

void CSequenceView::OnPlay() {
    if (GetDocument() == nullptr || playing_ != 0) {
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
    CSequenceDoc* document = GetDocument();
    if (document == nullptr) {
        return;
    }
    StopPlayback();
    document->RewindToFirstFrame();
}

void CSequenceView::OnMultiMediaProcessing() {
    CSequenceDoc* document = GetDocument();
    if (document == nullptr || host_ == nullptr) {
        return;
    }
    StopPlayback();
    SourceHandover& handover = host_->Handover();
    handover.file = document->sourceFile();
    handover.path = document->pathName().toStdString();
    handover.typeTag = SourceTypeTag();
    handover.format = document->format();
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
    const CSequenceDoc* document = GetDocument();
    if (document == nullptr) {
        return QWidget::sizeHint();
    }
    return QSize(document->format().width, document->format().height);
}

const char* CSequenceView::SourceTypeTag() const {
    return "VIDEO_YUV_FILE";
}

void CSequenceView::paintEvent(QPaintEvent*) {
    const CSequenceDoc* document = GetDocument();
    if (document == nullptr) {
        return;
    }
    QPainter painter(this);
    painter.drawImage(0, 0, document->DisplayImage());
}

void CSequenceView::timerEvent(QTimerEvent* event) {
    CSequenceDoc* document = GetDocument();
    if (document == nullptr) {
        return;
    }
    if (event->timerId() == timerId_ && !document->StepForPlayback()) {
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
