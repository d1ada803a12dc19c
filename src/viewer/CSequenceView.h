#pragma once

#include <QPointer>
#include <QWidget>

#include "viewer/ICommandTarget.h"

class CSequenceDoc;
class IProcessingHost;

// Paints its document's current frame unscaled at the top-left corner and plays the
// sequence on its own 100 ms timer. Several views of one document share its position.
class CSequenceView : public QWidget, public ICommandTarget {
    Q_OBJECT

public:
    static constexpr int kPlaybackPeriodMs = 100;

    CSequenceView(CSequenceDoc* document, IProcessingHost* host, QWidget* parent = nullptr);
    ~CSequenceView() override;

    CSequenceDoc* GetDocument() const { return document_.data(); }
    bool IsPlaying() const { return playing_ != 0; }

    void OnPlay();
    void OnPause();
    void OnRewind();
    // Stops playback and hands the document to a new processing job.
    void OnMultiMediaProcessing();

    bool OnCommand(int command, bool execute) override;
    QSize sizeHint() const override;

protected:
    // The file-type tag the processing job gets for this kind of document.
    virtual const char* SourceTypeTag() const;

    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void StopPlayback();

    QPointer<CSequenceDoc> document_;
    IProcessingHost* host_;
    int32_t playing_ = 0;
    int timerId_ = 0;
};
