#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "streamview/PredictionPreview.h"
#include "streamview/StreamPictureDecoder.h"
#include "streamview/StreamPictureIndex.h"
#include "viewer/ConversionTables.h"
#include "viewer/ICommandTarget.h"

class CSequenceDoc;
class MotionCanvas;
class QCheckBox;
class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class SequenceCanvas;
class StreamTimeline;

// The decoded pictures of an MPEG-4 stream document, in display order at the stream's own
// size: stepped, played and rewound like a sequence window, with the coded motion of
// P-VOPs drawn over the picture, a preview of what the prediction engine makes of a P-VOP
// beside the picture it predicts, and a timeline of the pictures' coded bytes. Everything
// it shows comes from the stream view core; it keeps the document open while it lives.
class CDecodedStreamView : public QWidget, public ICommandTarget {
    Q_OBJECT

public:
    static constexpr int kPlaybackPeriodMs = 100;

    // stream holds the document's stream, followed by the decoder's input padding.
    CDecodedStreamView(CSequenceDoc* document, std::vector<uint8_t> stream,
                       QWidget* parent = nullptr);
    ~CDecodedStreamView() override;

    // Why the stream cannot be shown (no layer, a size the view takes not); empty when it can.
    const QString& refusal() const { return refusal_; }

    void GoToPicture(int32_t picture);
    int32_t currentPicture() const { return current_; }
    int32_t pictureCount() const { return index_.pictureCount(); }
    void OnJogForward();
    void OnJogBackward();
    void OnPlay();
    void OnPause();
    void OnRewind();
    void OnLastPicture();
    // One tick of the playback timer.
    void OnPlaybackTick();
    bool IsPlaying() const { return timerId_ != 0; }
    void OnZoomIn();
    void OnZoomOut();
    void SetZoom(double percent);
    void SetOverlay(bool on);
    void SetPreview(bool on);
    void SetAhead(int32_t ahead);
    void SetPreparation(int32_t preparation);
    void SetShowDifference(bool on);

    // The picture as shown at 100 %, with the overlay when it is on.
    QImage ShownPicture() const;
    // The preview as shown: the prediction (or difference) beside the picture it predicts.
    QImage ShownPreview() const;
    bool SavePicture(const QString& path);
    bool SavePreview(const QString& path);

    const StreamPictureIndex& index() const { return index_; }
    StreamPictureDecoder& decoder() { return *decoder_; }
    MotionCanvas* canvas() const { return canvas_; }
    SequenceCanvas* previewCanvas() const { return previewCanvas_; }
    SequenceCanvas* targetCanvas() const { return targetCanvas_; }
    StreamTimeline* timeline() const { return timeline_; }
    QLabel* statusLine() const { return statusLine_; }
    QLabel* previewLine() const { return previewLine_; }
    QCheckBox* overlayBox() const { return overlayBox_; }
    QCheckBox* previewBox() const { return previewBox_; }

    bool OnCommand(int command, bool execute) override;
    QSize sizeHint() const override;

protected:
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    // The stream without the decoder's padding behind it.
    std::span<const uint8_t> CodedBytes() const;
    void Refresh();
    void FitCanvases();
    void RefreshPreview(int32_t vop, const StreamPicture& picture);
    QImage Displayed(const std::vector<uint8_t>& planes);
    void SaveWithDialog(bool preview);

    QPointer<CSequenceDoc> document_;
    std::vector<uint8_t> stream_;
    StreamPictureIndex index_;
    FrameGeometry size_;
    QString refusal_;
    std::unique_ptr<StreamPictureDecoder> decoder_;
    PredictionPreview preview_;
    ConversionTables tables_;
    std::vector<uint16_t> display_;
    std::vector<uint8_t> difference_;

    int32_t current_ = 0;
    int timerId_ = 0;
    bool previewOn_ = false;
    bool showDifference_ = false;
    int32_t ahead_ = 1;
    int32_t preparation_ = 0;

    MotionCanvas* canvas_ = nullptr;
    SequenceCanvas* previewCanvas_ = nullptr;
    SequenceCanvas* targetCanvas_ = nullptr;
    QWidget* previewPane_ = nullptr;
    QLabel* previewCaption_ = nullptr;
    QLabel* targetCaption_ = nullptr;
    QScrollArea* scroller_ = nullptr;
    StreamTimeline* timeline_ = nullptr;
    QLabel* statusLine_ = nullptr;
    QLabel* previewLine_ = nullptr;
    QLabel* legend_ = nullptr;
    QCheckBox* overlayBox_ = nullptr;
    QCheckBox* previewBox_ = nullptr;
    QSpinBox* aheadBox_ = nullptr;
    QComboBox* preparationBox_ = nullptr;
    QComboBox* showBox_ = nullptr;
};
