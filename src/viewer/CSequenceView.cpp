/*
 * Shows one sequence document as a zoomable, scrollable picture with a position slider, and turns
 * keys, wheel, menu commands and a playback timer into moves of that document. A move is asked of
 * the document, whose signals lead back here: RefreshPicture rebuilds the image, slider and status
 * line, and FollowPicture carries the picture number to the other synchronised views. With a
 * reference sequence set, the amplified difference and its PSNR take the place of the plain
 * picture. The list of live views and the following flag are shared by all views without locking,
 * so this code has to stay on the GUI thread.
 */
#include "viewer/CSequenceView.h"

#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "viewer/CSequenceDoc.h"
#include "viewer/CSequencePropertyDlg.h"
#include "viewer/CommandDispatch.h"
#include "viewer/CommandIds.h"
#include "viewer/DifferencePicture.h"
#include "viewer/IProcessingHost.h"
#include "viewer/Rgb565Image.h"
#include "viewer/SequenceCanvas.h"
#include "viewer/SequenceProperties.h"
#include "viewer/ZoomSteps.h"
#include "widgets/ElidedLabel.h"
#include "widgets/ModalDialog.h"
#include "workbench/UserMessages.h"

namespace {

// Goes into the processing handover and also filters Subtract's candidates, where it is compared
// as text and not by address.
constexpr const char* kRawSequenceTag = "VIDEO_YUV_FILE";

// Every sequence view alive, for Subtract's choice and for synchronised playback.
std::vector<CSequenceView*>& LiveViews() {
    // Created on first use, so it exists before the first view registers. The pointers are not
    // owned: the constructor adds a view and the destructor takes it out.
    static std::vector<CSequenceView*> views;
    return views;
}

// Set while synchronised views follow one that moved, so that they do not in turn move
// the others again.
bool gFollowing = false;

// Copies a tightly packed 8-bit plane into an image that owns its pixels, so the result does not
// depend on the buffer afterwards. The copy goes row by row because QImage aligns its lines to 4
// bytes: a plane 322 samples wide gets lines of 324 bytes.
QImage GreyImage(const uint8_t* luma, int32_t width, int32_t height) {
    QImage image(width, height, QImage::Format_Grayscale8);
    for (int32_t row = 0; row < height; ++row) {
        std::copy_n(luma + static_cast<size_t>(row) * static_cast<size_t>(width), width,
                    image.scanLine(row));
    }
    return image;
}

FrameGeometry GeometryOf(const CSequenceDoc& document) {
    return FrameGeometry{document.format().width, document.format().height};
}

QString SizeText(const CSequenceDoc& document) {
    return QString("%1 x %2").arg(document.format().width).arg(document.format().height);
}

// Gives two decimals, so 38.456 becomes "38.46".
QString PsnrText(float psnr) {
    // The codec's measurement gives 0 for a plane without error.
    return psnr == 0.0F ? QString("inf") : QString::number(static_cast<double>(psnr), 'f', 2);
}

}  // namespace

// The child widgets are built and wired first, and the document is joined last, because
// RefreshPicture touches the canvas, slider, legend and status line. A null document is accepted:
// the view then stays empty, and the handlers that need a document return early.
CSequenceView::CSequenceView(CSequenceDoc* document, IProcessingHost* host, QWidget* parent)
    : QWidget(parent),
      document_(document),
      host_(host),
      canvas_(new SequenceCanvas),
      scroller_(new QScrollArea(this)),
      slider_(new QSlider(Qt::Horizontal, this)),
      pictureLabel_(new QLabel(this)),
      legend_(new QLabel(this)),
      statusLine_(new ElidedLabel(this)),
      tables_(BuildConversionTables()) {
    // The view itself takes the keyboard. The scroll area and the slider refuse the focus,
    // otherwise they would use up the arrow keys, Home and End before keyPressEvent saw them.
    setFocusPolicy(Qt::StrongFocus);
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setFocusPolicy(Qt::NoFocus);
    scroller_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The canvas was created without a parent; from here on the scroll area owns it.
    scroller_->setWidget(canvas_);
    scroller_->setAccessibleName("Picture area");
    slider_->setFocusPolicy(Qt::NoFocus);
    slider_->setAccessibleName("Position");
    pictureLabel_->setAccessibleDescription("Picture number");
    legend_->setAccessibleDescription("Difference legend");
    legend_->setText(QString("Difference x%1: grey = equal, brighter = this sequence higher")
                         .arg(kDifferenceGain));
    // Two lines in a narrow window rather than a legend cut short.
    legend_->setWordWrap(true);
    legend_->hide();
    statusLine_->setAccessibleDescription("Status line");
    // Hidden explicitly, so that isHidden is true from the start and the first OnStatusBar shows
    // the line.
    statusLine_->hide();

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(2, 0, 2, 0);
    bar->addWidget(slider_, 1);
    bar->addWidget(pictureLabel_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scroller_, 1);
    layout->addLayout(bar);
    layout->addWidget(legend_);
    layout->addWidget(statusLine_);

    AddContextAction("Zoom to &Fit", QKeySequence(Qt::Key_F), &CSequenceView::OnZoomToFit);
    AddContextAction("&Macroblock Grid", QKeySequence(Qt::Key_M), &CSequenceView::OnMacroblockGrid);
    AddContextAction("&Copy Picture", QKeySequence::Copy, &CSequenceView::OnCopyPicture);
    AddContextAction("Save Picture as &PNG...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                     &CSequenceView::OnSavePicture);
    // Qt builds the context menu from the widget's own actions, which are the ones
    // AddContextAction adds.
    setContextMenuPolicy(Qt::ActionsContextMenu);

    connect(canvas_, &SequenceCanvas::SampleHovered, this, &CSequenceView::OnSampleHovered);
    connect(canvas_, &SequenceCanvas::WheelTurned, this, &CSequenceView::OnWheelTurned);
    // RefreshPicture moves the slider with its signals blocked, so this does not answer the view's
    // own updates. The comparison saves reading a picture that is already shown.
    connect(slider_, &QSlider::valueChanged, this, [this](int picture) {
        if (CSequenceDoc* shown = GetDocument();
            shown != nullptr && picture != shown->currentPicture()) {
            shown->GoToPicture(picture);
        }
    });
    // A view is listed even without a document, so whoever walks the list has to check GetDocument
    // for null.
    LiveViews().push_back(this);
    if (document != nullptr) {
        document->AddView(this);
        connect(document, &CDocument::AllViewsUpdated, this, &CSequenceView::RefreshPicture);
        connect(document, &CSequenceDoc::PictureChanged, this, &CSequenceView::FollowPicture);
        RefreshPicture();
    }
}

// The view leaves the list before it leaves the document, so that nothing walking LiveViews can
// still reach it while it is being taken down.
CSequenceView::~CSequenceView() {
    StopPlayback();
    std::erase(LiveViews(), this);
    if (CSequenceDoc* document = GetDocument()) {
        document->RemoveView(this);
    }
}

void CSequenceView::AddContextAction(const QString& text, const QKeySequence& key,
                                     void (CSequenceView::*slot)()) {
    auto* action = new QAction(text, this);
    action->setShortcut(key);
    // The key works only while this view or one of its children has the focus, so several open
    // views can use the same shortcuts without a clash.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The grid is the one action here that switches something on and off, so it alone carries a
    // check mark.
    action->setCheckable(slot == &CSequenceView::OnMacroblockGrid);
    connect(action, &QAction::triggered, this, slot);
    addAction(action);
}

// The views that play and pause as one, gathered afresh on each call. With A and C synchronised
// and B not, A and C both get {A, C}, while B gets {B}.
std::vector<CSequenceView*> CSequenceView::PlaybackGroup() {
    if (!synchronized_) {
        return {this};
    }
    std::vector<CSequenceView*> group;
    for (CSequenceView* view : LiveViews()) {
        if (view->synchronized_) {
            group.push_back(view);
        }
    }
    return group;
}

// Does nothing when any view of the group already plays, since a second timer would advance the
// pictures twice per period.
void CSequenceView::OnPlay() {
    if (GetDocument() == nullptr || playing_ != 0) {
        return;
    }
    // One timer drives a synchronised group; the others follow its picture.
    for (CSequenceView* view : PlaybackGroup()) {
        if (view->IsPlaying()) {
            return;
        }
    }
    timerId_ = startTimer(kPlaybackPeriodMs, Qt::PreciseTimer);
    // startTimer returns 0 when it fails; playing_ then stays 0, so StopPlayback will not try to
    // kill a timer that never ran.
    if (timerId_ != 0) {
        playing_ = 1;
        return;
    }
    QMessageBox::warning(this, "MDI:Sequence", "Not enough timers available for this window.");
}

// The group's timer may belong to another view, so every member is told to stop; for those without
// a timer StopPlayback does nothing.
void CSequenceView::OnPause() {
    for (CSequenceView* view : PlaybackGroup()) {
        view->StopPlayback();
    }
}

void CSequenceView::OnRewind() {
    CSequenceDoc* document = GetDocument();
    if (document == nullptr) {
        return;
    }
    // Paused first, or the next timer event would step away from the first picture again.
    OnPause();
    document->RewindToFirstFrame();
}

// Runs whenever this view's document has moved. Sending another document to the same picture makes
// that one signal too, and its view arrives here while gFollowing is set and returns at once. With
// A moved to 12 and B at 11, B goes to 12 and the chain ends there. This relies on the signals
// being delivered directly, before GoToPicture returns.
void CSequenceView::FollowPicture(CSequenceDoc* moved) {
    if (!synchronized_ || gFollowing) {
        return;
    }
    gFollowing = true;
    const int64_t picture = moved->currentPicture();
    for (CSequenceView* view : PlaybackGroup()) {
        CSequenceDoc* other = view->GetDocument();
        // Documents already at the picture are skipped, including one reached earlier in this loop
        // through another view. A shorter file that lacks the picture stays where it is.
        if (other != nullptr && other != moved && other->currentPicture() != picture) {
            other->GoToPicture(picture);
        }
    }
    gFollowing = false;
}

void CSequenceView::OnMultiMediaProcessing() {
    CSequenceDoc* document = GetDocument();
    if (document == nullptr || host_ == nullptr) {
        return;
    }
    StopPlayback();
    // The handover belongs to the host and is filled in place. All fields have to be set before
    // the call below, which takes no arguments. The document's own open file is passed on, so the
    // path is not opened a second time.
    SourceHandover& handover = host_->Handover();
    handover.file = document->sourceFile();
    handover.path = document->pathName().toStdString();
    handover.typeTag = SourceTypeTag();
    handover.format = document->format();
    host_->OnMultiMediaProcessing();
}

// Holds percent between the first and the last zoom step, which requires kZoomSteps to be in
// ascending order. The scroll position is not corrected here; ZoomAround does that.
void CSequenceView::SetZoom(double percent) {
    canvas_->SetZoom(std::clamp(percent, kZoomSteps.front(), kZoomSteps.back()));
    FollowMouseAfterZoom();
}

// With the mouse away from the picture hovered_ is empty and stays so; only the zoom figure in the
// status line changes then.
void CSequenceView::FollowMouseAfterZoom() {
    // The mouse stayed, the picture moved under it: another sample is there now.
    if (hovered_) {
        hovered_ = canvas_->SampleUnderMouse();
    }
    RefreshStatus();
}

double CSequenceView::zoom() const {
    return canvas_->zoom();
}

// Zooms so that the picture point under viewportPoint stays under it. At scale 1, with the scroll
// bar at 100 and the point at x 50, sampleX is 150; at scale 2 the bar goes to 150 * 2 - 50 = 250.
// The scroll bars limit what they are given, so near an edge the point can still shift.
void CSequenceView::ZoomAround(double percent, QPoint viewportPoint) {
    const double before = canvas_->mapping().scale();
    const double sampleX = (scroller_->horizontalScrollBar()->value() + viewportPoint.x()) / before;
    const double sampleY = (scroller_->verticalScrollBar()->value() + viewportPoint.y()) / before;
    SetZoom(percent);
    // Read back from the canvas and not worked out from percent, because SetZoom may have limited
    // it.
    const double after = canvas_->mapping().scale();
    scroller_->horizontalScrollBar()->setValue(
        static_cast<int>(std::lround(sampleX * after - viewportPoint.x())));
    scroller_->verticalScrollBar()->setValue(
        static_cast<int>(std::lround(sampleY * after - viewportPoint.y())));
    // SetZoom looked up the sample under the mouse before the scroll bars moved, so it has to be
    // looked up once more.
    FollowMouseAfterZoom();
}

// There is no mouse point to hold for a key or a menu command, so the middle of the visible area
// stays in place.
void CSequenceView::OnZoomIn() {
    ZoomAround(ZoomInFrom(zoom()), scroller_->viewport()->rect().center());
}

void CSequenceView::OnZoomOut() {
    ZoomAround(ZoomOutFrom(zoom()), scroller_->viewport()->rect().center());
}

void CSequenceView::OnZoomToFit() {
    if (const CSequenceDoc* document = GetDocument()) {
        // The viewport's size leaves out the slider, legend and status line, so the picture is
        // fitted to the room it really has, within SetZoom's limits.
        const QSize area = scroller_->viewport()->size();
        SetZoom(FitZoom(document->format().width, document->format().height, area.width(),
                        area.height()));
    }
}

void CSequenceView::OnLuminanceOnly() {
    luminanceOnly_ = !luminanceOnly_;
    RefreshPicture();
}

void CSequenceView::OnChangeSize() {
    if (CSequenceDoc* document = GetDocument()) {
        // Timer events still arrive while a dialog waits for an answer, so playback of the whole
        // group ends before the size is asked for.
        OnPause();
        document->ChangeSize();
    }
}

void CSequenceView::OnStatusBar() {
    // isHidden tells only whether the line itself was hidden; isVisible would also be false while
    // the window is not on screen.
    statusLine_->setVisible(statusLine_->isHidden());
    RefreshStatus();
}

void CSequenceView::OnGotoFrame() {
    CSequenceDoc* document = GetDocument();
    if (document == nullptr || document->pictureCount() == 0) {
        return;
    }
    // The dialog works with int, hence the cap. Pictures count from 0, so a file of 300 offers 0
    // to 299.
    const int last = static_cast<int>(std::min<int64_t>(document->pictureCount() - 1, INT32_MAX));
    bool chosen = false;
    const int picture = QInputDialog::getInt(
        this, "Goto Frame", QString("Picture (%1 to %2):").arg(0).arg(last),
        static_cast<int>(std::max<int64_t>(0, document->currentPicture())), 0, last, 1, &chosen);
    if (chosen) {
        document->GoToPicture(picture);
    }
}

// Leaving the group ends its playback if this view holds the timer; if another view does, the
// others play on without this one. Joining moves nothing at once: the views line up at the next
// picture change.
void CSequenceView::OnSynchronizePlayback() {
    if (synchronized_) {
        StopPlayback();
    }
    synchronized_ = !synchronized_;
}

void CSequenceView::OnProperty() {
    const CSequenceDoc* document = GetDocument();
    if (document == nullptr) {
        return;
    }
    CSequencePropertyDlg dialog(
        document->title(),
        SequenceProperties(document->pathName().toStdString(), GeometryOf(*document),
                           document->fileLength(), document->layout(), document->y4mHeader()),
        this);
    RunModal(dialog);
}

// Offers the documents of the other live views that carry the sequence tag, with "(none)" in front
// to end a subtraction.
void CSequenceView::OnSubtract() {
    CSequenceDoc* document = GetDocument();
    if (document == nullptr) {
        return;
    }
    std::vector<CSequenceDoc*> candidates;
    QStringList names{"(none)"};
    for (CSequenceView* view : LiveViews()) {
        CSequenceDoc* other = view->GetDocument();
        // Several views can show one document, so a document already among the candidates is not
        // listed again.
        if (other != nullptr && other != document &&
            std::string_view(view->SourceTypeTag()) == kRawSequenceTag &&
            std::find(candidates.begin(), candidates.end(), other) == candidates.end()) {
            candidates.push_back(other);
            names << QString("%1 (%2)").arg(other->title(), SizeText(*other));
        }
    }
    if (candidates.empty()) {
        document->messages().ShowMessage("No other sequence is open to subtract from " +
                                         document->title().toStdString() + ".");
        return;
    }
    // "(none)" takes entry 0, so candidate i stands at entry i + 1. With the second candidate as
    // the present reference the preset is 2; without a reference the first candidate is offered.
    const auto current = std::find(candidates.begin(), candidates.end(), reference_.data());
    const int preset =
        current == candidates.end() ? 1 : static_cast<int>(current - candidates.begin()) + 1;
    bool chosen = false;
    const QString name = QInputDialog::getItem(this, "Subtract", "&Reference sequence:", names,
                                               preset, false, &chosen);
    if (chosen) {
        // The dialog returns the text of the entry, which is turned back into its position. Entry
        // 0 clears the reference, and entry 2 means candidates[1].
        const auto index = names.indexOf(name);
        SetReference(index <= 0 ? nullptr : candidates[static_cast<size_t>(index - 1)]);
    }
}

// Null clears the reference. When the sizes differ, the user is told and the earlier reference
// stays in force.
bool CSequenceView::SetReference(CSequenceDoc* reference) {
    CSequenceDoc* document = GetDocument();
    if (document != nullptr && reference != nullptr &&
        (reference->format().width != document->format().width ||
         reference->format().height != document->format().height)) {
        document->messages().ShowMessage(
            reference->title().toStdString() + " is " + SizeText(*reference).toStdString() +
            " and " + document->title().toStdString() + " is " + SizeText(*document).toStdString() +
            ": only a sequence of the same size can be subtracted.");
        return false;
    }
    reference_ = reference;
    RefreshPicture();
    return true;
}

void CSequenceView::OnMacroblockGrid() {
    canvas_->SetMacroblockGrid(!canvas_->macroblockGrid());
}

// Taken from the canvas and not from the document, so copying and saving give the difference or
// the luminance picture when that is what is shown.
QImage CSequenceView::ShownPicture() const {
    return canvas_->image();
}

void CSequenceView::OnCopyPicture() {
    QGuiApplication::clipboard()->setImage(ShownPicture());
}

void CSequenceView::OnSavePicture() {
    const CSequenceDoc* document = GetDocument();
    if (document == nullptr) {
        return;
    }
    // Picture 12 of a document titled "clip" is suggested as "clip_12.png".
    const QString suggested =
        QString("%1_%2.png").arg(document->title()).arg(document->currentPicture());
    const QString path =
        QFileDialog::getSaveFileName(this, "Save Picture as PNG", suggested, "PNG images (*.png)");
    // The path is empty when the dialog was cancelled.
    if (!path.isEmpty()) {
        SavePicture(path);
    }
}

// Writes PNG whatever extension the path has. On failure the user is told and false is returned.
bool CSequenceView::SavePicture(const QString& path) {
    if (ShownPicture().save(path, "PNG")) {
        return true;
    }
    if (CSequenceDoc* document = GetDocument()) {
        document->messages().ShowMessage("The picture could not be written to " +
                                         path.toStdString() + ".");
    }
    return false;
}

// Brings everything shown into line with the document's current picture. The difference comes
// first, if the reference can supply it; otherwise the luma plane or the colour picture is shown.
// The slider and the status line follow.
void CSequenceView::RefreshPicture() {
    CSequenceDoc* document = GetDocument();
    if (document == nullptr) {
        return;
    }
    const FrameGeometry geometry = GeometryOf(*document);
    CSequenceDoc* reference = reference_.data();
    // Cleared before each attempt. An empty psnr_ with a reference set is what makes RefreshStatus
    // report that the reference has no such picture.
    psnr_.reset();
    QImage image;
    // Sizes are compared again because either document may have changed its size since
    // SetReference. frameSize alone would not do: 352 x 288 and 288 x 352 have the same, and the
    // width settles it. ReadPicture stands last, so the file is read only once the shapes match,
    // and it leaves the reference document at its own picture.
    if (reference != nullptr && GeometryOf(*reference).frameSize() == geometry.frameSize() &&
        reference->format().width == geometry.width &&
        reference->ReadPicture(document->currentPicture(), referencePicture_)) {
        MakeDifferencePicture(document->picture(), referencePicture_, geometry, difference_);
        psnr_ = PicturePsnr(document->picture(), referencePicture_, geometry);
        if (luminanceOnly_) {
            image = GreyImage(difference_.data(), geometry.width, geometry.height);
        } else {
            // One 16-bit pixel per luma sample. The difference is laid out as a frame is, Y then U
            // then V, so the usual plane offsets apply to it.
            differenceDisplay_.resize(static_cast<size_t>(geometry.lumaSize()));
            ConvertToRgb565(tables_, difference_.data(), difference_.data() + geometry.uOffset(),
                            difference_.data() + geometry.vOffset(), geometry.width,
                            geometry.height, differenceDisplay_.data());
            image = Rgb565Image(differenceDisplay_.data(), geometry.width, geometry.height);
        }
    } else if (luminanceOnly_) {
        // The Y plane comes first in the frame, so the start of the buffer is all that is needed;
        // U and V are not read.
        image = GreyImage(document->picture().data(), geometry.width, geometry.height);
    } else {
        image = document->DisplayImage();
    }
    legend_->setVisible(reference != nullptr);
    canvas_->SetPicture(std::move(image), &document->picture());
    {
        // Without this, setRange and setValue would emit valueChanged. If the file shrank from 300
        // pictures to 100, a slider at 250 would drop to 99 and send the document there.
        const QSignalBlocker quiet(slider_);
        const auto count = static_cast<int>(std::min<int64_t>(document->pictureCount(), INT32_MAX));
        // A file without a whole picture gives the range 0 to 0, and a current picture of -1 is
        // shown as 0.
        slider_->setRange(0, std::max(0, count - 1));
        slider_->setValue(static_cast<int>(std::max<int64_t>(0, document->currentPicture())));
    }
    RefreshStatus();
}

void CSequenceView::RefreshStatus() {
    const CSequenceDoc* document = GetDocument();
    if (document == nullptr) {
        return;
    }
    const int64_t count = document->pictureCount();
    const QString picture = QString("Picture %1 (0 to %2)")
                                .arg(std::max<int64_t>(0, document->currentPicture()))
                                .arg(std::max<int64_t>(0, count - 1));
    pictureLabel_->setText(picture);
    // Whole zooms are written without decimals, others with one: "200 %" but "12.5 %".
    QStringList parts{picture, QString("%1 %").arg(QString::number(
                                   zoom(), 'f', std::floor(zoom()) == zoom() ? 0 : 1))};
    const FrameGeometry geometry = GeometryOf(*document);
    const std::vector<uint8_t>& samples = document->picture();
    // hovered_ may date from before a change to a smaller size, so it is held against the present
    // geometry and buffer before any sample is read.
    if (hovered_ && hovered_->x < geometry.width && hovered_->y < geometry.height &&
        samples.size() >= static_cast<size_t>(geometry.frameSize())) {
        const auto at = [&samples](int64_t offset) { return samples[static_cast<size_t>(offset)]; };
        // One chroma sample covers 2 x 2 luma samples. At 352 x 288, x 101 and y 51 give luma 51 *
        // 352 + 101 = 18053 and chroma 25 * 176 + 50 = 4450, the same offset within U and V.
        const int64_t luma = int64_t{hovered_->y} * geometry.width + hovered_->x;
        const int64_t chroma = int64_t{hovered_->y / 2} * geometry.chromaWidth() + hovered_->x / 2;
        parts << QString("x %1, y %2").arg(hovered_->x).arg(hovered_->y)
              << QString("Y %1 U %2 V %3")
                     .arg(at(luma))
                     .arg(at(geometry.uOffset() + chroma))
                     .arg(at(geometry.vOffset() + chroma));
    }
    if (psnr_) {
        parts << QString("PSNR Y %1 U %2 V %3 dB against %4")
                     .arg(PsnrText(psnr_->y), PsnrText(psnr_->u), PsnrText(psnr_->v),
                          reference_->title());
    } else if (reference_ != nullptr) {
        parts << QString("%1 has no picture %2")
                     .arg(reference_->title())
                     .arg(document->currentPicture());
    }
    statusLine_->setText(parts.join("   "));
    statusLine_->setToolTip(statusLine_->text());
}

// An empty sample takes the position and the Y, U and V values out of the status line.
void CSequenceView::OnSampleHovered(std::optional<ViewMapping::Sample> sample) {
    hovered_ = sample;
    RefreshStatus();
}

void CSequenceView::OnWheelTurned(int steps, bool control, QPoint pos) {
    CSequenceDoc* document = GetDocument();
    if (document == nullptr) {
        return;
    }
    if (control) {
        // pos is measured on the canvas, which scrolls with the picture, while ZoomAround expects
        // a viewport point. It is converted once, before the loop, because the canvas moves under
        // the mouse with each zoom.
        const QPoint point = canvas_->mapTo(scroller_->viewport(), pos);
        for (int step = 0; step < std::abs(steps); ++step) {
            // Each step starts from the zoom the last one reached, so three steps pass through
            // three zoom changes.
            ZoomAround(steps > 0 ? ZoomInFrom(zoom()) : ZoomOutFrom(zoom()), point);
        }
        return;
    }
    // Turning the wheel towards oneself goes forward, as scrolling down a page does.
    for (int step = 0; step < std::abs(steps); ++step) {
        if (steps < 0) {
            document->JogForward();
        } else {
            document->JogBackward();
        }
    }
}

// Keys handled here go no further; the rest are passed to QWidget, which leaves them for the
// parent widget.
void CSequenceView::keyPressEvent(QKeyEvent* event) {
    CSequenceDoc* document = GetDocument();
    if (document == nullptr) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
        case Qt::Key_Right:
            document->JogForward();
            return;
        case Qt::Key_Left:
            document->JogBackward();
            return;
        case Qt::Key_Space: {
            // The whole group is asked, since the timer may be running in another synchronised
            // view.
            const auto group = PlaybackGroup();
            const bool anyPlaying = std::any_of(
                group.begin(), group.end(), [](const CSequenceView* v) { return v->IsPlaying(); });
            anyPlaying ? OnPause() : OnPlay();
            return;
        }
        case Qt::Key_Home:
            OnRewind();
            return;
        case Qt::Key_End:
            // With no whole picture this asks for -1, which GoToPicture refuses without changing
            // anything.
            document->GoToPicture(document->pictureCount() - 1);
            return;
        case Qt::Key_Plus:
        // On many keyboards plus is Shift and the equals key, so zooming in works without Shift as
        // well.
        case Qt::Key_Equal:
            OnZoomIn();
            return;
        case Qt::Key_Minus:
            OnZoomOut();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

// A new command needs a row in this table and, if its menu entry can be checked, a case in
// IsCommandChecked.
bool CSequenceView::OnCommand(int command, bool execute) {
    static constexpr CommandHandler<CSequenceView> kHandlers[] = {
        {Command::kPlay, &CSequenceView::OnPlay},
        {Command::kPause, &CSequenceView::OnPause},
        {Command::kRewind, &CSequenceView::OnRewind},
        {Command::kMultiMediaProcessing, &CSequenceView::OnMultiMediaProcessing},
        {Command::kGotoFrame, &CSequenceView::OnGotoFrame},
        {Command::kZoomIn, &CSequenceView::OnZoomIn},
        {Command::kZoomOut, &CSequenceView::OnZoomOut},
        {Command::kLuminanceOnly, &CSequenceView::OnLuminanceOnly},
        {Command::kChangeSize, &CSequenceView::OnChangeSize},
        {Command::kSequenceStatusBar, &CSequenceView::OnStatusBar},
        {Command::kSynchronizePlayback, &CSequenceView::OnSynchronizePlayback},
        {Command::kProperty, &CSequenceView::OnProperty},
        {Command::kSubtract, &CSequenceView::OnSubtract},
    };
    return DispatchCommand<CSequenceView>(*this, kHandlers, command, execute);
}

// Answers from the state the commands themselves change, so no separate check marks have to be
// kept in step.
bool CSequenceView::IsCommandChecked(int command) const {
    switch (command) {
        case Command::kLuminanceOnly:
            return luminanceOnly_;
        case Command::kSequenceStatusBar:
            return !statusLine_->isHidden();
        case Command::kSynchronizePlayback:
            return synchronized_;
        case Command::kSubtract:
            return reference_ != nullptr;
        default:
            return false;
    }
}

// Room for the picture at one pixel per sample plus the slider: 352 x 288 with a slider 20 high
// gives 352 x 308. Zoom, legend and status line are not counted.
QSize CSequenceView::sizeHint() const {
    const CSequenceDoc* document = GetDocument();
    if (document == nullptr) {
        return QWidget::sizeHint();
    }
    return QSize(document->format().width,
                 document->format().height + slider_->sizeHint().height());
}

const char* CSequenceView::SourceTypeTag() const {
    return kRawSequenceTag;
}

void CSequenceView::timerEvent(QTimerEvent* event) {
    CSequenceDoc* document = GetDocument();
    if (document == nullptr) {
        return;
    }
    // The id is compared first, so another timer's event never steps the document. A step that
    // fails ends playback.
    if (event->timerId() == timerId_ && !document->StepForPlayback()) {
        StopPlayback();
    }
    QWidget::timerEvent(event);
}

// playing_ is nonzero only while timerId_ names a running timer, and both are reset together here.
// A repeated call does nothing, so callers need not ask first.
void CSequenceView::StopPlayback() {
    if (playing_ == 0) {
        return;
    }
    killTimer(timerId_);
    timerId_ = 0;
    playing_ = 0;
}
