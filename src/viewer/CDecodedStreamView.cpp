/*
 * Shows an MPEG-4 stream picture by picture, with its motion and, on request, a prediction of a
 * later picture beside the real one. The constructor indexes the stream and then either creates a
 * decoder or keeps the text that says why there is none. Jogging, playback and the timeline all go
 * through GoToPicture, which sets current_ and calls Refresh; the preview settings call Refresh
 * directly. Refresh redraws everything from current_ and those settings, and RefreshPreview fills
 * the right-hand pane. A null decoder_ marks a refused stream, for which the controls are disabled
 * and commands are turned down.
 */
#include "viewer/CDecodedStreamView.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimerEvent>
#include <QVBoxLayout>

#include "codec/DecoderEntry.h"
#include "prediction/MotionPreparationNames.h"
#include "viewer/CSequenceDoc.h"
#include "viewer/CommandDispatch.h"
#include "viewer/CommandIds.h"
#include "viewer/DifferencePicture.h"
#include "viewer/MotionCanvas.h"
#include "viewer/Rgb565Image.h"
#include "viewer/StreamTimeline.h"
#include "viewer/ZoomSteps.h"
#include "widgets/AccessibleControls.h"
#include "workbench/UserMessages.h"

namespace {

// The largest picture the desktop shows, as for raw sequences (4096 x 2304).
constexpr int64_t kMostSamples = 9437184;

// A missing value is printed as "inf", without a unit.
QString PsnrText(const std::optional<double>& psnr) {
    return psnr ? QString::number(*psnr, 'f', 2) + " dB" : QString("inf");
}

constexpr CommandHandler<CDecodedStreamView> kHandlers[] = {
    {Command::kJogForward, &CDecodedStreamView::OnJogForward},
    {Command::kJogBackward, &CDecodedStreamView::OnJogBackward},
    {Command::kPlay, &CDecodedStreamView::OnPlay},
    {Command::kPause, &CDecodedStreamView::OnPause},
    {Command::kRewind, &CDecodedStreamView::OnRewind},
    {Command::kZoomIn, &CDecodedStreamView::OnZoomIn},
    {Command::kZoomOut, &CDecodedStreamView::OnZoomOut},
};

}  // namespace

// Takes over the stream's bytes, which must end with kDecoderInputPadding bytes of padding, since
// CodedBytes cuts that many off. The document may be null; the view then works without one.
CDecodedStreamView::CDecodedStreamView(CSequenceDoc* document, std::vector<uint8_t> stream,
                                       QWidget* parent)
    : QWidget(parent),
      document_(document),
      stream_(std::move(stream)),
      tables_(BuildConversionTables()) {
    index_ = StreamPictureIndex::Build(CodedBytes());
    // The picture size comes from the layer of the first VOP that has one. Without such a VOP
    // there is no size to take.
    const auto first = std::find_if(index_.vops().begin(), index_.vops().end(),
                                    [](const IndexedVop& vop) { return vop.layer >= 0; });
    if (first != index_.vops().end()) {
        const VideoObjectLayer& layer = index_.layers()[static_cast<size_t>(first->layer)].layer;
        size_ = {layer.width, layer.height};
    }
    // A stream that fails a test leaves decoder_ null and its reason in refusal_. The limit is on
    // the product of the sides, so 8192 x 1152, also 9437184 samples, passes. One side is widened
    // to 64 bits first, as the product of two large sides could overflow 32.
    if (index_.pictureCount() == 0) {
        refusal_ = "The stream holds no picture that can be decoded.";
    } else if (size_.width <= 0 || size_.height <= 0 || size_.width % 2 != 0 ||
               size_.height % 2 != 0 || int64_t{size_.width} * size_.height > kMostSamples) {
        refusal_ = QString(
                       "The stream's pictures of %1 x %2 cannot be shown: the decoded view "
                       "takes even sizes up to 4096 x 2304.")
                       .arg(size_.width)
                       .arg(size_.height);
    } else {
        decoder_ = std::make_unique<StreamPictureDecoder>(stream_, index_, size_);
    }
    // Needs the index and the decoder settled, as it builds the timeline's bars from the one and
    // enables the controls by the other. Refresh and the refusal text below need the widgets made
    // here.
    BuildControls();
    if (document != nullptr) {
        document->AddView(this);
    }
    if (decoder_ != nullptr) {
        Refresh();
    } else {
        statusLine_->setText(refusal_);
    }
}

// The stream without its padding, which the index and the motion reader are given. A buffer
// shorter than the padding gives an empty span instead of a size that wraps around.
std::span<const uint8_t> CDecodedStreamView::CodedBytes() const {
    const size_t padding = static_cast<size_t>(kDecoderInputPadding);
    return {stream_.data(), stream_.size() >= padding ? stream_.size() - padding : 0};
}

// The document is told only if it still exists, so that it does not keep a view that is gone.
CDecodedStreamView::~CDecodedStreamView() {
    OnPause();
    if (CSequenceDoc* document = document_.data()) {
        document->RemoveView(this);
    }
}

// Creates the widgets first, then lays them out, and connects their signals last.
void CDecodedStreamView::BuildControls() {
    setFocusPolicy(Qt::StrongFocus);
    overlayBox_ = new QCheckBox("&Motion overlay", this);
    previewBox_ = new QCheckBox("P&rediction preview", this);
    auto* aheadLabel = new QLabel("&Ahead:", this);
    aheadBox_ = new QSpinBox(this);
    // The same limits as in SetAhead, which clamps values that do not come from this box.
    aheadBox_->setRange(1, 6);
    aheadLabel->setBuddy(aheadBox_);
    auto* preparationLabel = new QLabel("Pr&eparation:", this);
    preparationBox_ = new CDropDownList(this);
    // Each entry carries its preparation number as item data, because its place in the list need
    // not equal that number. SetPreparation looks the entry up by it.
    for (const int32_t preparation : kPreviewPreparations) {
        preparationBox_->addItem(
            QString::fromUtf8(kMotionPreparations[static_cast<size_t>(preparation)].name.data()),
            preparation);
    }
    preparationLabel->setBuddy(preparationBox_);
    auto* showLabel = new QLabel("&Show:", this);
    showBox_ = new CDropDownList(this);
    showBox_->addItems({"Prediction", "Difference"});
    showLabel->setBuddy(showBox_);
    // The names a screen reader reads are the visible texts; our drop-downs give them, where
    // the toolkit's would speak the entry shown.
    aheadBox_->setAccessibleName("Ahead:");
    preparationBox_->setAccessibleName("Preparation:");
    showBox_->setAccessibleName("Show:");

    auto* switches = new QHBoxLayout;
    switches->addWidget(overlayBox_);
    switches->addWidget(previewBox_);
    switches->addStretch(1);
    auto* choices = new QHBoxLayout;
    choices->addWidget(aheadLabel);
    choices->addWidget(aheadBox_);
    choices->addWidget(preparationLabel);
    choices->addWidget(preparationBox_);
    choices->addWidget(showLabel);
    choices->addWidget(showBox_);
    choices->addStretch(1);

    legend_ = new QLabel(this);
    legend_->setWordWrap(true);
    QString legend = "Modes:";
    const std::pair<MotionModeClass, const char*> modes[] = {
        {MotionModeClass::Intra, "intra"},
        {MotionModeClass::Inter, "inter"},
        {MotionModeClass::FourVectors, "four vectors"},
        {MotionModeClass::NotCoded, "not coded"}};
    for (const auto& [mode, name] : modes) {
        QColor colour = MotionCanvas::ModeColour(mode);
        colour.setAlpha(255);
        legend += QString(" <span style='background:%1'>&nbsp;&nbsp;&nbsp;</span> %2")
                      .arg(colour.name(), name);
    }
    legend += "; arrows point to where a block's content lies in the reference picture";
    legend_->setText(legend);
    // The colours are spelled out in words here, while the visible legend takes them from
    // ModeColour, so a change of colours there has to be repeated in this text.
    legend_->setAccessibleName(
        "Modes: intra red, inter green, four vectors blue, not coded grey; arrows point to where "
        "a block's content lies in the reference picture");
    legend_->setVisible(false);

    // Created without a parent; the layouts they are added to hand them to the widget that holds
    // them, which then owns them.
    canvas_ = new MotionCanvas;
    previewCanvas_ = new SequenceCanvas;
    targetCanvas_ = new SequenceCanvas;
    previewCaption_ = new QLabel("Predicted");
    targetCaption_ = new QLabel("Predicted picture");
    auto* pictures = new QWidget;
    auto* grid = new QGridLayout(pictures);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel("Decoded"), 0, 0);
    grid->addWidget(canvas_, 1, 0, Qt::AlignLeft | Qt::AlignTop);
    previewPane_ = new QWidget;
    auto* previewGrid = new QGridLayout(previewPane_);
    previewGrid->setContentsMargins(0, 0, 0, 0);
    previewGrid->addWidget(previewCaption_, 0, 0);
    previewGrid->addWidget(targetCaption_, 0, 1);
    previewGrid->addWidget(previewCanvas_, 1, 0, Qt::AlignLeft | Qt::AlignTop);
    previewGrid->addWidget(targetCanvas_, 1, 1, Qt::AlignLeft | Qt::AlignTop);
    // The pane spans the caption row and the picture row of column 1. The empty column 2 and row 2
    // take up the spare room, which keeps the pictures at the top left.
    grid->addWidget(previewPane_, 0, 1, 2, 1, Qt::AlignLeft | Qt::AlignTop);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);
    previewPane_->setVisible(false);
    scroller_ = new QScrollArea(this);
    scroller_->setWidget(pictures);
    scroller_->setWidgetResizable(true);
    // A scroll area with focus would use the arrow keys for scrolling; without it they reach
    // keyPressEvent.
    scroller_->setFocusPolicy(Qt::NoFocus);

    timeline_ = new StreamTimeline(this);
    std::vector<StreamTimeline::Bar> bars;
    // The bars go in display order, so a bar's number is the display position that GoToPicture
    // takes and SetCurrent marks.
    for (const int32_t vop : index_.displayOrder()) {
        const IndexedVop& coded = index_.vops()[static_cast<size_t>(vop)];
        bars.push_back({coded.bytes, coded.type, coded.headerRead});
    }
    timeline_->SetBars(std::move(bars));
    statusLine_ = new QLabel(this);
    statusLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    previewLine_ = new QLabel(this);
    previewLine_->setVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(switches);
    layout->addLayout(choices);
    layout->addWidget(legend_);
    layout->addWidget(scroller_, 1);
    layout->addWidget(timeline_);
    layout->addWidget(previewLine_);
    layout->addWidget(statusLine_);

    const bool usable = decoder_ != nullptr;
    for (QWidget* control : std::initializer_list<QWidget*>{overlayBox_, previewBox_, aheadBox_,
                                                            preparationBox_, showBox_}) {
        control->setEnabled(usable);
        // Tab reaches the controls but a click does not move the focus to them, so the view's own
        // keys go on working after a click.
        control->setFocusPolicy(Qt::TabFocus);
    }
    // Connected after the lists are filled: adding the first entry to an empty combo box changes
    // its current index, which would run Refresh before the view is complete.
    connect(overlayBox_, &QCheckBox::toggled, this, &CDecodedStreamView::SetOverlay);
    connect(previewBox_, &QCheckBox::toggled, this, &CDecodedStreamView::SetPreview);
    connect(aheadBox_, &QSpinBox::valueChanged, this, &CDecodedStreamView::SetAhead);
    connect(preparationBox_, &QComboBox::currentIndexChanged, this,
            [this](int item) { SetPreparation(preparationBox_->itemData(item).toInt()); });
    connect(showBox_, &QComboBox::currentIndexChanged, this,
            [this](int item) { SetShowDifference(item == 1); });
    connect(timeline_, &StreamTimeline::PictureChosen, this, &CDecodedStreamView::GoToPicture);

    // The shortcuts act while the focus is in this view or one of its children, so two open views
    // do not compete for the same keys. The actions added here also form the context menu set
    // below.
    const auto addContextAction = [this](const QString& text, const QKeySequence& key, auto slot) {
        auto* action = new QAction(text, this);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, slot);
        QWidget::addAction(action);
    };
    addContextAction("Save Picture as PNG...", QKeySequence("Ctrl+Shift+S"),
                     [this] { SaveWithDialog(false); });
    addContextAction("Save Preview as PNG...", QKeySequence("Ctrl+Shift+P"),
                     [this] { SaveWithDialog(true); });
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

// For 352 x 288 this gives 2 * 352 + 60 = 764 by 288 + 260 = 548. A stream without a size gets the
// lower bounds, 560 x 400.
QSize CDecodedStreamView::sizeHint() const {
    // Room for the picture and its preview side by side, within reason.
    return {std::clamp(2 * size_.width + 60, 560, 1400), std::clamp(size_.height + 260, 400, 950)};
}

// Takes planes laid out for size_, with U and V at that geometry's offsets. Each call writes over
// display_, the one conversion buffer for decoded pictures, predictions and differences.
QImage CDecodedStreamView::Displayed(const std::vector<uint8_t>& planes) {
    display_.resize(static_cast<size_t>(size_.lumaSize()));
    const uint8_t* y = planes.data();
    ConvertToRgb565(tables_, y, y + size_.uOffset(), y + size_.vOffset(), size_.width, size_.height,
                    display_.data());
    return Rgb565Image(display_.data(), size_.width, size_.height);
}

// Brings every part of the view in line with current_. It may be called without a decoder, in
// which case only the timeline is updated.
void CDecodedStreamView::Refresh() {
    timeline_->SetCurrent(current_);
    if (decoder_ == nullptr) {
        return;
    }
    const int32_t vop = index_.displayOrder()[static_cast<size_t>(current_)];
    const IndexedVop& coded = index_.vops()[static_cast<size_t>(vop)];
    // Held until the end of the method: this copy shares ownership of the planes, so they stay
    // valid while RefreshPreview has the decoder produce other pictures.
    const StreamPicture picture = decoder_->Picture(current_);
    QString status =
        QString("Picture %1 of %2 (VOP %3)").arg(current_).arg(pictureCount()).arg(vop);
    if (coded.headerRead) {
        // The quantiser is shown as "-" where the index holds 0, meaning that the header does not
        // tell it.
        status += QString(" | %1 | %2 bytes | quantiser %3")
                      .arg(QChar(VopTypeLetter(coded.type)))
                      .arg(coded.bytes)
                      .arg(coded.quant > 0 ? QString::number(coded.quant) : QString("-"));
    }
    if (picture.shown()) {
        canvas_->SetPicture(Displayed(*picture.planes), picture.planes.get());
    } else {
        // Not the picture before it: that one would pass for this one, and be saved as it.
        canvas_->SetPicture(QImage(), nullptr);
        status += " | not decoded: " + QString::fromStdString(picture.failure);
    }
    // Motion is read from the coded bytes, not from the decoder, so it is also tried for a picture
    // that could not be decoded.
    PictureMotion motion = ReadPictureMotion(CodedBytes(), index_, vop);
    if (!motion.skipReason.empty()) {
        status += " | motion not read: " + QString::fromStdString(motion.skipReason);
    }
    canvas_->SetMotion(std::move(motion));
    statusLine_->setText(status);
    // The preview comes before FitCanvases, which sizes all three canvases by the images they hold
    // by then.
    RefreshPreview(vop, picture);
    FitCanvases();
}

// Predicts the picture ahead_ steps on from this one and sets it against the decoded one. Each
// early return leaves its reason in previewLine_, which stays visible while the preview is on.
void CDecodedStreamView::RefreshPreview(int32_t vop, const StreamPicture& picture) {
    previewPane_->setVisible(previewOn_);
    previewLine_->setVisible(previewOn_);
    if (!previewOn_) {
        return;
    }
    const std::optional<int32_t> target = PredictedDisplayPosition(index_, vop, ahead_);
    // Cleared before any test, so that an early return leaves no preview of an earlier picture
    // behind for ShownPreview to save.
    previewCanvas_->SetPicture(QImage(), nullptr);
    targetCanvas_->SetPicture(QImage(), nullptr);
    if (index_.vops()[static_cast<size_t>(vop)].type != VopType::P) {
        previewPane_->setVisible(false);
        previewLine_->setText("Prediction preview: only P pictures are predicted");
        return;
    }
    if (!target) {
        previewPane_->setVisible(false);
        previewLine_->setText(
            QString("Prediction preview: the stream holds no picture %1 ahead of this one")
                .arg(ahead_));
        return;
    }
    const std::span<const uint8_t> bytes = CodedBytes();
    // The prediction fetches its inputs through this callback. It names them by index in decoding
    // order, hence PictureOfVop here and Picture, which takes a display position, for the target
    // below.
    const std::vector<uint8_t> predicted =
        preview_.Predict(index_, vop, size_, ahead_, preparation_, [this, bytes](int32_t source) {
            return PredictionPreview::Input{decoder_->PictureOfVop(source),
                                            ReadPictureMotion(bytes, index_, source)};
        });
    // An empty result means failure; the reason is then in preview_ and both canvases stay empty.
    if (predicted.empty()) {
        previewLine_->setText("Prediction preview: " + QString::fromStdString(preview_.failure()));
        return;
    }
    const StreamPicture actual = decoder_->Picture(*target);
    targetCaption_->setText(QString("Picture %1 (predicted)").arg(*target));
    previewCaption_->setText(showDifference_ ? "Difference (128 + 4 x prediction - picture)"
                                             : QString("Prediction %1 ahead").arg(ahead_));
    // The prediction does not depend on the target having been decoded, so it is shown alone,
    // without difference or PSNR.
    if (!actual.shown()) {
        previewCanvas_->SetPicture(Displayed(predicted), nullptr);
        previewLine_->setText(QString("Prediction preview: picture %1 not decoded: %2")
                                  .arg(*target)
                                  .arg(QString::fromStdString(actual.failure)));
        return;
    }
    // By the caption's formula, equal samples come out as 128, and a prediction of 130 against a
    // picture of 127 gives 128 + 4 * 3 = 140.
    if (showDifference_) {
        MakeDifferencePicture(predicted, *actual.planes, size_, difference_);
        previewCanvas_->SetPicture(Displayed(difference_), nullptr);
    } else {
        previewCanvas_->SetPicture(Displayed(predicted), nullptr);
    }
    targetCanvas_->SetPicture(Displayed(*actual.planes), actual.planes.get());
    // Both PSNR values are taken against the target picture. The second rates the current picture
    // simply shown again, so a prediction is worth having where the first is higher.
    QString line = QString(
                       "Prediction %1 ahead of picture %2 against picture %3: PSNR Y %4, "
                       "frame repeat %5")
                       .arg(ahead_)
                       .arg(current_)
                       .arg(*target)
                       .arg(PsnrText(LumaPsnr(predicted, *actual.planes, size_)))
                       .arg(PsnrText(LumaPsnr(*picture.planes, *actual.planes, size_)));
    // motionRead tells about the Predict call above, so it has to be asked before another
    // prediction is made.
    if (!preview_.motionRead()) {
        line += " (motion not read: predicted as intra)";
    }
    previewLine_->setText(line);
}

// The single place where current_ is moved. Positions outside the stream go to the nearest end, so
// jogging past the last picture stays on it. The empty case must leave first, since std::clamp
// needs an upper bound not below the lower one.
void CDecodedStreamView::GoToPicture(int32_t picture) {
    if (pictureCount() == 0) {
        return;
    }
    current_ = std::clamp(picture, 0, pictureCount() - 1);
    Refresh();
}

void CDecodedStreamView::OnJogForward() {
    GoToPicture(current_ + 1);
}

void CDecodedStreamView::OnJogBackward() {
    GoToPicture(current_ - 1);
}

// Stops playback first, as the next tick would otherwise move on from picture 0.
void CDecodedStreamView::OnRewind() {
    OnPause();
    GoToPicture(0);
}

// Leaves playback running; if it is, the next tick finds no further picture and stops it. With no
// pictures this passes -1, and GoToPicture returns without using it.
void CDecodedStreamView::OnLastPicture() {
    GoToPicture(pictureCount() - 1);
}

// A second call while playing does nothing; it would otherwise start another timer and lose the id
// needed to stop the first.
void CDecodedStreamView::OnPlay() {
    if (timerId_ == 0 && decoder_ != nullptr) {
        timerId_ = startTimer(kPlaybackPeriodMs);
    }
}

// Resets the id to 0, which OnPlay takes as stopped. Calling it without a running timer has no
// effect, so the destructor and OnRewind need not ask.
void CDecodedStreamView::OnPause() {
    if (timerId_ != 0) {
        killTimer(timerId_);
        timerId_ = 0;
    }
}

// Stops at the last picture instead of starting over: with 10 pictures and current_ at 9, 9 + 1 >=
// 10 ends playback.
void CDecodedStreamView::OnPlaybackTick() {
    if (current_ + 1 >= pictureCount()) {
        OnPause();
        return;
    }
    OnJogForward();
}

// Timers other than the playback one are left to the base class.
void CDecodedStreamView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timerId_) {
        OnPlaybackTick();
        return;
    }
    QWidget::timerEvent(event);
}

// All three canvases get the same zoom, so the prediction and its target stay comparable with the
// decoded picture. Their sizes change with it and have to be fitted again.
void CDecodedStreamView::SetZoom(double percent) {
    for (SequenceCanvas* canvas :
         {static_cast<SequenceCanvas*>(canvas_), previewCanvas_, targetCanvas_}) {
        canvas->SetZoom(percent);
    }
    FitCanvases();
}

void CDecodedStreamView::FitCanvases() {
    // The canvases size themselves to their picture; the layout around them is told so.
    for (SequenceCanvas* canvas :
         {static_cast<SequenceCanvas*>(canvas_), previewCanvas_, targetCanvas_}) {
        // A canvas without a picture shrinks to nothing and takes no room in the grid.
        canvas->setFixedSize(canvas->image().isNull() ? QSize(0, 0) : canvas->sizeHint());
    }
}

// Steps from the main canvas's zoom, which SetZoom gives to the other two as well.
void CDecodedStreamView::OnZoomIn() {
    SetZoom(ZoomInFrom(canvas_->zoom()));
}

void CDecodedStreamView::OnZoomOut() {
    SetZoom(ZoomOutFrom(canvas_->zoom()));
}

// Called by the box and by the O key. From the key, setChecked emits toggled and runs this once
// more with the same value, which changes nothing further. No Refresh is needed, as that hands the
// motion to the canvas whether the overlay is on or not.
void CDecodedStreamView::SetOverlay(bool on) {
    overlayBox_->setChecked(on);
    legend_->setVisible(on);
    canvas_->SetOverlay(on);
}

// Works for the box's own signal and for calls from code. The blocker keeps setChecked from
// emitting toggled, which would run this again and refresh twice; the three setters below do the
// same for their controls.
void CDecodedStreamView::SetPreview(bool on) {
    const QSignalBlocker quiet(previewBox_);
    previewBox_->setChecked(on);
    previewOn_ = on;
    Refresh();
}

// Clamped before it is stored, so RefreshPreview works with 1 to 6 steps whoever calls.
void CDecodedStreamView::SetAhead(int32_t ahead) {
    ahead_ = std::clamp(ahead, 1, 6);
    const QSignalBlocker quiet(aheadBox_);
    aheadBox_->setValue(ahead_);
    Refresh();
}

void CDecodedStreamView::SetPreparation(int32_t preparation) {
    preparation_ = preparation;
    const QSignalBlocker quiet(preparationBox_);
    // Finds the entry by its item data. A preparation that is not in the list gives -1, which
    // leaves the box with nothing selected.
    preparationBox_->setCurrentIndex(preparationBox_->findData(preparation));
    Refresh();
}

void CDecodedStreamView::SetShowDifference(bool on) {
    showDifference_ = on;
    const QSignalBlocker quiet(showBox_);
    showBox_->setCurrentIndex(on ? 1 : 0);
    Refresh();
}

QImage CDecodedStreamView::ShownPicture() const {
    return canvas_->Composed();
}

// Puts both preview pictures side by side with a black gap of 8 pixels: two of 352 x 288 make 712
// x 288. If the target was not decoded its image is empty, and the result is the prediction
// followed by the gap, 360 wide. Without a prediction the result is a null image.
QImage CDecodedStreamView::ShownPreview() const {
    const QImage& left = previewCanvas_->image();
    const QImage& right = targetCanvas_->image();
    if (left.isNull()) {
        return {};
    }
    QImage both(left.width() + right.width() + 8, std::max(left.height(), right.height()),
                QImage::Format_RGB32);
    both.fill(Qt::black);
    QPainter painter(&both);
    painter.drawImage(0, 0, left);
    painter.drawImage(left.width() + 8, 0, right);
    return both;
}

bool CDecodedStreamView::SavePicture(const QString& path) {
    if (ShownPicture().save(path, "PNG")) {
        return true;
    }
    if (CSequenceDoc* document = document_.data()) {
        document->messages().ShowMessage("The picture could not be written to " +
                                         path.toStdString() + ".");
    }
    return false;
}

// A null image means there is no preview, which gets a message of its own, apart from that for a
// failed write. Without a document the failure is told by the return value alone.
bool CDecodedStreamView::SavePreview(const QString& path) {
    const QImage shown = ShownPreview();
    if (!shown.isNull() && shown.save(path, "PNG")) {
        return true;
    }
    if (CSequenceDoc* document = document_.data()) {
        document->messages().ShowMessage(
            shown.isNull() ? std::string("There is no prediction preview to save.")
                           : "The preview could not be written to " + path.toStdString() + ".");
    }
    return false;
}

// Suggests a name from the title and the display position, such as clip_12_preview.png for picture
// 12 of "clip". Without a document the title is "stream".
void CDecodedStreamView::SaveWithDialog(bool preview) {
    QString title = "stream";
    if (const CSequenceDoc* document = document_.data()) {
        title = document->title();
    }
    const QString suggested =
        QString("%1_%2%3.png").arg(title).arg(current_).arg(preview ? "_preview" : "");
    const QString path =
        QFileDialog::getSaveFileName(this, preview ? "Save Preview as PNG" : "Save Picture as PNG",
                                     suggested, "PNG images (*.png)");
    // An empty path means that the dialog was cancelled.
    if (!path.isEmpty()) {
        preview ? SavePreview(path) : SavePicture(path);
    }
}

bool CDecodedStreamView::OnCommand(int command, bool execute) {
    if (decoder_ == nullptr) {
        return false;
    }
    // Pause is dealt with ahead of the table because its answer depends on whether playback is
    // running.
    if (command == Command::kPause) {
        if (execute) {
            OnPause();
        }
        return IsPlaying();
    }
    return DispatchCommand<CDecodedStreamView>(*this, kHandlers, command, execute);
}

// Handled keys leave the switch and are accepted at the end; others go to the base class and
// return before that, so that a parent widget can still have them.
void CDecodedStreamView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Right:
            OnJogForward();
            break;
        case Qt::Key_Left:
            OnJogBackward();
            break;
        case Qt::Key_Space:
            IsPlaying() ? OnPause() : OnPlay();
            break;
        case Qt::Key_Home:
            OnRewind();
            break;
        case Qt::Key_End:
            OnLastPicture();
            break;
        case Qt::Key_Plus:
            OnZoomIn();
            break;
        case Qt::Key_Minus:
            OnZoomOut();
            break;
        case Qt::Key_F:
            // Fits the decoded picture alone to the visible area; the preview pane beside it is
            // not counted.
            SetZoom(FitZoom(size_.width, size_.height, scroller_->viewport()->width(),
                            scroller_->viewport()->height()));
            break;
        case Qt::Key_G:
            canvas_->SetMacroblockGrid(!canvas_->macroblockGrid());
            break;
        case Qt::Key_O:
            SetOverlay(!canvas_->overlay());
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}
