#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

#include "codec/CodecStats.h"
#include "viewer/ConversionTables.h"
#include "viewer/ICommandTarget.h"
#include "viewer/ViewMapping.h"

class CSequenceDoc;
class IProcessingHost;
class QLabel;
class QScrollArea;
class QSlider;
class SequenceCanvas;

// Shows its document's current picture, zoomed and scrolled, with a position slider and,
// when switched on, a status line with the picture number and the Y, U and V values under
// the mouse. Plays the sequence on its own 100 ms timer; several views of one document
// share its position, and views with Synchronize Playback on step, play and rewind
// together. With Subtract it shows the difference to another open sequence of its size.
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
    void OnZoomIn();
    void OnZoomOut();
    void OnZoomToFit();
    void OnLuminanceOnly();
    void OnChangeSize();
    void OnStatusBar();
    void OnGotoFrame();
    void OnSynchronizePlayback();
    void OnProperty();
    void OnSubtract();
    void OnMacroblockGrid();
    void OnCopyPicture();
    void OnSavePicture();

    // Subtracts this document's pictures (null: none); false, with the user told, for a
    // sequence of another size.
    bool SetReference(CSequenceDoc* reference);
    CSequenceDoc* reference() const { return reference_.data(); }
    // The picture as shown at 100 %, in the current mode.
    QImage ShownPicture() const;
    // Writes the shown picture as PNG; false, with the user told, when it cannot.
    bool SavePicture(const QString& path);
    void SetZoom(double percent);
    double zoom() const;
    bool luminanceOnly() const { return luminanceOnly_; }
    bool synchronized() const { return synchronized_; }
    // The PSNR of the current picture against the reference, when subtracting.
    std::optional<PlanePsnr> currentPsnr() const { return psnr_; }
    SequenceCanvas* canvas() const { return canvas_; }
    QScrollArea* scroller() const { return scroller_; }
    QSlider* slider() const { return slider_; }
    QLabel* pictureLabel() const { return pictureLabel_; }
    QLabel* statusLine() const { return statusLine_; }
    QLabel* legend() const { return legend_; }

    bool OnCommand(int command, bool execute) override;
    bool IsCommandChecked(int command) const override;
    QSize sizeHint() const override;

protected:
    // The file-type tag the processing job gets for this kind of document.
    virtual const char* SourceTypeTag() const;

    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void StopPlayback();
    // The views, this one included, that play together with this one.
    std::vector<CSequenceView*> PlaybackGroup();
    void FollowPicture(CSequenceDoc* moved);
    void RefreshPicture();
    void RefreshStatus();
    void OnSampleHovered(std::optional<ViewMapping::Sample> sample);
    void OnWheelTurned(int steps, bool control, QPoint pos);
    // Zooms so that the sample under the viewport point stays under it.
    void ZoomAround(double percent, QPoint viewportPoint);
    void FollowMouseAfterZoom();
    void AddContextAction(const QString& text, const QKeySequence& key,
                          void (CSequenceView::*slot)());

    QPointer<CSequenceDoc> document_;
    IProcessingHost* host_;
    int32_t playing_ = 0;
    int timerId_ = 0;

    SequenceCanvas* canvas_;
    QScrollArea* scroller_;
    QSlider* slider_;
    QLabel* pictureLabel_;
    QLabel* legend_;
    QLabel* statusLine_;

    bool luminanceOnly_ = false;
    bool synchronized_ = false;
    QPointer<CSequenceDoc> reference_;
    std::optional<ViewMapping::Sample> hovered_;
    std::optional<PlanePsnr> psnr_;
    ConversionTables tables_;
    // Scratch pictures of the difference view, kept to spare an allocation per picture.
    std::vector<uint8_t> referencePicture_;
    std::vector<uint8_t> difference_;
    std::vector<uint16_t> differenceDisplay_;
};
