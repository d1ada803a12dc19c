/*
 * Checks what a sequence view shows around and over the picture: zoom, sample values, status line,
 * legend, subtraction, properties, saving and the grids. Most tests write frames whose samples can
 * be computed from their position, so a pixel or a line of text can be compared with an exact
 * number. Input is sent straight to the view or its canvas, and the results are read back from
 * widgets, grabbed images and the document. Where geometry matters, events are processed between
 * the change and the check.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "ViewerTestSupport.h"
#include "settings/ProfileStore.h"
#include "viewer/CSequenceDoc.h"
#include "viewer/CSequencePropertyDlg.h"
#include "viewer/CSequenceView.h"
#include "viewer/CommandIds.h"
#include "viewer/SequenceCanvas.h"

namespace {

// Has to agree with the QCIF preset chosen in OpenQcif, because the files carry no size of their
// own.
constexpr int kWidth = 176;
constexpr int kHeight = 144;

// A luma pattern in which every sample differs from its neighbours in both directions.
uint8_t PatternLuma(int x, int y, int frame) {
    // The remainder is 0 to 219, so values stay within 16 to 235. A step right adds 7 and a step
    // down 13, wrapping at 220, so a position that is off by one gives another value. Sample (5,
    // 5) of frame 0 is 16 + 100 = 116.
    return static_cast<uint8_t>(16 + (x * 7 + y * 13 + frame * 3) % 220);
}

// Tests keep documents and views as locals, with a view declared after its document so that it is
// destroyed first.
class SequenceViewDisplayTest : public testing::Test {
protected:
    SequenceViewDisplayTest() : profile(folder.filePath("profile.json").toStdString()) {}

    // Pattern frames with chroma U = 90 + frame, V = 240 - frame.
    QString WritePattern(const QString& name, int frames) {
        const QString path = folder.filePath(name);
        QFile file(path);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        for (int frame = 0; frame < frames; ++frame) {
            QByteArray bytes;
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    bytes.append(static_cast<char>(PatternLuma(x, y, frame)));
                }
            }
            // Chroma has half the samples in both directions, so each plane is a quarter of the
            // luma: 6336 bytes. U is written before V.
            bytes.append(QByteArray(kWidth * kHeight / 4, static_cast<char>(90 + frame)));
            bytes.append(QByteArray(kWidth * kHeight / 4, static_cast<char>(240 - frame)));
            file.write(bytes);
        }
        // The file object is destroyed on return, which flushes and closes it before anyone opens
        // the path.
        return path;
    }

    std::unique_ptr<CSequenceDoc> OpenQcif(const QString& path) {
        auto document = std::make_unique<CSequenceDoc>(profile, messages);
        AnswerDimensionsDialog("176 x 144 - QCIF");
        EXPECT_TRUE(document->OnOpenDocument(path));
        return document;
    }

    // No processing host is given, since these tests never start a job. The default size leaves
    // room for the picture at 200 % but not at 400 %, which the scrolling test relies on.
    std::unique_ptr<CSequenceView> MakeView(CSequenceDoc* document, QSize size = {400, 360}) {
        auto view = std::make_unique<CSequenceView>(document, nullptr);
        view->resize(size);
        view->show();
        // Sizes and scroll ranges are dependable only once the window is really on screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return view;
    }

    // Takes a point in canvas coordinates and sends the event directly, so the real mouse pointer
    // plays no part.
    static void Hover(CSequenceView& view, QPoint canvasPoint) {
        QMouseEvent move(QEvent::MouseMove, canvasPoint, view.canvas()->mapToGlobal(canvasPoint),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view.canvas(), &move);
    }

    // Qt counts 120 for one notch of an ordinary wheel, positive when turned away from the user.
    static void Wheel(CSequenceView& view, int delta, Qt::KeyboardModifiers modifiers) {
        const QPointF at(10, 10);
        QWheelEvent wheel(at, view.canvas()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.canvas(), &wheel);
    }

    QTemporaryDir folder;
    ProfileStore profile;
    RecordingMessages messages;
};

TEST_F(SequenceViewDisplayTest, TheSampleUnderTheMouseIsTheOneShownThereAtEveryZoom) {
    auto document = OpenQcif(WritePattern("pattern.yuv", 1));
    auto view = MakeView(document.get());
    // With colour left out the grey on screen equals the luma, so pixels can be compared with the
    // pattern.
    view->OnLuminanceOnly();
    view->OnStatusBar();
    // 150 % is no step: nearest-neighbour sampling must still agree with the mapping.
    for (double zoom : {100.0, 150.0, 200.0, 400.0, 800.0, 3200.0}) {
        SCOPED_TRACE(zoom);
        view->SetZoom(zoom);
        QApplication::processEvents();
        const QImage shown = view->canvas()->grab().toImage();
        const ViewMapping map = view->canvas()->mapping();
        for (const QPoint point : {QPoint(0, 0), QPoint(3, 5), QPoint(4, 4), QPoint(37, 29),
                                   QPoint(95, 61), QPoint(150, 140)}) {
            if (point.x() >= shown.width() || point.y() >= shown.height()) {
                continue;
            }
            Hover(*view, point);
            // Three things have to agree: the mapping, the text and the pixel. At 200 % the point
            // (37, 29) falls on sample (18, 14), whose luma is 16 + 308 % 220 = 104.
            const auto sample = map.SampleAt(point.x(), point.y());
            ASSERT_TRUE(sample);
            const int luma = PatternLuma(sample->x, sample->y, 0);
            const QString text = view->statusLine()->text();
            EXPECT_TRUE(text.contains(QString("x %1, y %2").arg(sample->x).arg(sample->y)))
                << text.toStdString();
            EXPECT_TRUE(text.contains(QString("Y %1 U 90 V 240").arg(luma))) << text.toStdString();
            // Above 800 % the grid and the values are drawn over the samples' borders and
            // middles; a pixel inside the cell's top-left quarter shows the sample itself.
            if (zoom < SequenceCanvas::kGridZoom) {
                EXPECT_EQ(qGray(shown.pixel(point)), luma) << point.x() << "," << point.y();
            }
        }
    }
    // One pixel left of the canvas there is no sample, so its coordinates must disappear from the
    // text.
    Hover(*view, QPoint(-1, 5));
    EXPECT_FALSE(view->statusLine()->text().contains("x "));
}

TEST_F(SequenceViewDisplayTest, AfterAZoomTheStatusLineTellsTheSampleNowUnderTheMouse) {
    auto document = OpenQcif(WritePattern("pattern.yuv", 1));
    auto view = MakeView(document.get());
    view->OnStatusBar();
    const QPoint point(60, 40);
    Hover(*view, point);
    ASSERT_TRUE(view->statusLine()->text().contains("x 60, y 40"));
    // Kept as a screen position, because zooming resizes and moves the canvas under a mouse that
    // stays still.
    const QPoint mouse = view->canvas()->mapToGlobal(point);
    // Without a mouse move: to fit, back to 100 %, and in around the middle.
    const std::function<void()> zooms[] = {
        [&] { view->OnZoomToFit(); },
        [&] { view->SetZoom(100); },
        [&] { view->OnCommand(Command::kZoomIn, true); },
    };
    for (const auto& zoom : zooms) {
        zoom();
        QApplication::processEvents();
        // Worked out anew after each zoom: the same screen position is now another point of the
        // canvas.
        const QPoint at = view->canvas()->mapFromGlobal(mouse);
        const auto sample = view->canvas()->mapping().SampleAt(at.x(), at.y());
        // The mouse must still be over the picture after each of the three zooms, or there would
        // be nothing to compare.
        ASSERT_TRUE(sample);
        const QString text = view->statusLine()->text();
        EXPECT_TRUE(text.contains(QString("x %1, y %2").arg(sample->x).arg(sample->y)))
            << view->zoom() << " %: " << text.toStdString();
        // The blank after the number matters: without it an expected 11 would also match 116.
        EXPECT_TRUE(text.contains(QString("Y %1 ").arg(PatternLuma(sample->x, sample->y, 0))));
    }
}

TEST_F(SequenceViewDisplayTest, SampleValuesAreDrawnFromTheZoomAtWhichTheyCanBeRead) {
    auto document = OpenQcif(WritePattern("pattern.yuv", 1));
    auto view = MakeView(document.get());
    // Colours inside one cell, its grid lines left out: one for the sample alone.
    const auto coloursInCell = [&view](double zoom) {
        view->SetZoom(zoom);
        QApplication::processEvents();
        const QImage shown = view->canvas()->grab().toImage();
        const ViewMapping map = view->canvas()->mapping();
        std::set<QRgb> colours;
        // Covers the cell of sample 2 in both directions without its first and last pixels, where
        // grid lines may run.
        for (int y = map.Edge(2) + 1; y < map.Edge(3) - 1; ++y) {
            for (int x = map.Edge(2) + 1; x < map.Edge(3) - 1; ++x) {
                colours.insert(shown.pixel(x, y));
            }
        }
        return colours.size();
    };
    // One colour means that the sample fills the whole cell with nothing drawn over it, although
    // the grid is already on.
    EXPECT_EQ(coloursInCell(SequenceCanvas::kGridZoom), 1U) << "no unreadable digits";
    // More than two colours cannot come from a plain fill with a line across it.
    EXPECT_GT(coloursInCell(SequenceCanvas::kValuesZoom), 2U) << "the value is drawn";
}

TEST_F(SequenceViewDisplayTest, ANarrowWindowKeepsTheStatusOnOneLineAndTheWholeLegend) {
    auto document = OpenQcif(WritePattern("a.yuv", 2));
    auto reference = OpenQcif(WritePattern("b.yuv", 2));
    // Barely wider than the picture, so the full status text cannot fit.
    auto view = MakeView(document.get(), {180, 300});
    view->OnStatusBar();
    view->SetReference(reference.get());
    // The sample under the mouse and the PSNR both go into the status line, which makes it long
    // enough to be cut.
    Hover(*view, QPoint(20, 20));
    QApplication::processEvents();
    const QLabel* status = view->statusLine();
    ASSERT_TRUE(status->text().contains("PSNR Y"));
    EXPECT_LE(status->height(), 2 * status->fontMetrics().height()) << "one line";
    EXPECT_LE(status->width(), view->width());
    // The label keeps its full text even where the window cuts it, and the tooltip repeats it.
    EXPECT_EQ(status->toolTip(), status->text()) << "the whole line on demand";
    const QLabel* legend = view->legend();
    EXPECT_TRUE(legend->wordWrap());
    EXPECT_LE(legend->width(), view->width());
    // The label must be as tall as its wrapped text needs at this width; one pixel is allowed for
    // rounding.
    EXPECT_GE(legend->height(), legend->heightForWidth(legend->width()) - 1) << "nothing cut";
}

TEST_F(SequenceViewDisplayTest, ZoomStepsScrollAndTheWheelWithCtrlZooms) {
    auto document = OpenQcif(WritePattern("pattern.yuv", 3));
    auto view = MakeView(document.get());
    EXPECT_EQ(view->zoom(), 100);
    ASSERT_TRUE(view->OnCommand(Command::kZoomIn, true));
    ASSERT_TRUE(view->OnCommand(Command::kZoomIn, true));
    // Two steps: 100 to 200, then to 400.
    EXPECT_EQ(view->zoom(), 400);
    EXPECT_EQ(view->canvas()->size(), QSize(4 * kWidth, 4 * kHeight));
    QApplication::processEvents();
    // Larger than the window: it scrolls, and zooming kept the middle in the middle.
    EXPECT_GT(view->scroller()->horizontalScrollBar()->maximum(), 0);
    // A value above 0 shows that the view did not stay at the left edge when it grew.
    EXPECT_GT(view->scroller()->horizontalScrollBar()->value(), 0);
    view->OnCommand(Command::kZoomOut, true);
    EXPECT_EQ(view->zoom(), 200);
    Wheel(*view, 120, Qt::ControlModifier);
    EXPECT_EQ(view->zoom(), 400);
    // Two notches in one event are two steps, 400 to 200 to 100.
    Wheel(*view, -240, Qt::ControlModifier);
    EXPECT_EQ(view->zoom(), 100);
    // With Ctrl held the wheel must not step through the pictures as well.
    EXPECT_EQ(document->currentPicture(), 0);
    // Without Ctrl the wheel steps: towards oneself forward.
    Wheel(*view, -120, Qt::NoModifier);
    EXPECT_EQ(document->currentPicture(), 1);
    Wheel(*view, 120, Qt::NoModifier);
    EXPECT_EQ(document->currentPicture(), 0);
    QTest::keyClick(view.get(), Qt::Key_F);
    // The window is larger than the picture at 100 %, so fitting has to enlarge it, up to what the
    // viewport can hold.
    EXPECT_GT(view->zoom(), 100);
    EXPECT_LE(view->canvas()->width(), view->scroller()->viewport()->width());
    EXPECT_LE(view->canvas()->height(), view->scroller()->viewport()->height());
}

TEST_F(SequenceViewDisplayTest, LuminanceOnlyShowsTheLumaAsGrey) {
    auto document = OpenQcif(WritePattern("pattern.yuv", 1));
    auto view = MakeView(document.get());
    EXPECT_FALSE(view->IsCommandChecked(Command::kLuminanceOnly));
    // The pattern's chroma is far from neutral, so the grey value of the coloured pixel is not the
    // luma.
    EXPECT_NE(qGray(view->ShownPicture().pixel(5, 5)), PatternLuma(5, 5, 0));
    view->OnCommand(Command::kLuminanceOnly, true);
    EXPECT_TRUE(view->IsCommandChecked(Command::kLuminanceOnly));
    const QImage grey = view->ShownPicture();
    for (const QPoint p : {QPoint(0, 0), QPoint(5, 5), QPoint(175, 143)}) {
        const QRgb pixel = grey.pixel(p);
        // The luma is shown as it is, not stretched to 0 to 255: sample (175, 143) has 16 + 3084 %
        // 220 = 20 and must appear as 20.
        EXPECT_EQ(qRed(pixel), PatternLuma(p.x(), p.y(), 0));
        EXPECT_EQ(qRed(pixel), qBlue(pixel));
        EXPECT_EQ(qGreen(pixel), qBlue(pixel));
    }
    // The command is a switch; a second call brings back exactly the document's own image.
    view->OnCommand(Command::kLuminanceOnly, true);
    EXPECT_EQ(view->ShownPicture(), document->DisplayImage());
}

TEST_F(SequenceViewDisplayTest, GotoFrameOffersTheFirstAndLastAndGoesThere) {
    auto document = OpenQcif(WriteSequence(folder, "ten.yuv", kWidth, kHeight, 10));
    auto view = MakeView(document.get());
    QString label;
    int minimum = -1;
    int maximum = -1;
    // The limits are read while the dialog is up and checked after the command returns.
    WhenModalAppears([&](QWidget* modal) {
        auto* dialog = qobject_cast<QInputDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        label = dialog->labelText();
        minimum = dialog->intMinimum();
        maximum = dialog->intMaximum();
        dialog->setIntValue(7);
        dialog->accept();
    });
    ASSERT_TRUE(view->OnCommand(Command::kGotoFrame, true));
    EXPECT_EQ(label, "Picture (0 to 9):");
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 9);
    EXPECT_EQ(ShownFrame(*document), 7);
    // The slider and the label follow a jump that did not come from them.
    EXPECT_EQ(view->slider()->value(), 7);
    EXPECT_EQ(view->pictureLabel()->text(), "Picture 7 (0 to 9)");
    // The spin box takes no number past the last.
    WhenModalAppears([](QWidget* modal) {
        auto* dialog = qobject_cast<QInputDialog*>(modal);
        // The dialog's range ends at 9, so 42 becomes 9 and accepting goes to the last picture.
        dialog->setIntValue(42);
        dialog->accept();
    });
    view->OnCommand(Command::kGotoFrame, true);
    EXPECT_EQ(ShownFrame(*document), 9);
    WhenModalAppears([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    view->OnCommand(Command::kGotoFrame, true);
    // Cancelling stays where the previous jump ended.
    EXPECT_EQ(ShownFrame(*document), 9);
}

TEST_F(SequenceViewDisplayTest, KeysSliderAndWheelMoveThroughTheSequence) {
    auto document = OpenQcif(WriteSequence(folder, "ten.yuv", kWidth, kHeight, 10));
    auto view = MakeView(document.get());
    QTest::keyClick(view.get(), Qt::Key_Right);
    QTest::keyClick(view.get(), Qt::Key_Right);
    EXPECT_EQ(ShownFrame(*document), 2);
    QTest::keyClick(view.get(), Qt::Key_Left);
    EXPECT_EQ(ShownFrame(*document), 1);
    QTest::keyClick(view.get(), Qt::Key_End);
    EXPECT_EQ(ShownFrame(*document), 9);
    QTest::keyClick(view.get(), Qt::Key_Home);
    EXPECT_EQ(ShownFrame(*document), 0);
    // Space is a switch: the first press plays, the second pauses.
    QTest::keyClick(view.get(), Qt::Key_Space);
    EXPECT_TRUE(view->IsPlaying());
    QTest::keyClick(view.get(), Qt::Key_Space);
    EXPECT_FALSE(view->IsPlaying());
    // The link works both ways: moving the slider moves the document, and stepping the document
    // moves the slider.
    view->slider()->setValue(6);
    EXPECT_EQ(ShownFrame(*document), 6);
    document->JogForward();
    EXPECT_EQ(view->slider()->value(), 7);
    // Ten pictures, counted from 0.
    EXPECT_EQ(view->slider()->maximum(), 9);
}

TEST_F(SequenceViewDisplayTest, SubtractShowsTheDifferenceAndThePsnrOfTheCurrentPicture) {
    // Frame k of the pattern has luma 3k higher, mod 220; chroma differs by k.
    auto document = OpenQcif(WritePattern("a.yuv", 3));
    auto reference = OpenQcif(WritePattern("b.yuv", 3));
    auto view = MakeView(document.get());
    auto referenceView = MakeView(reference.get());
    // The reference is moved off picture 0 on purpose. If subtraction used the picture it
    // displays, the two would differ and the check for equality would fail.
    reference->GoToPicture(1);
    view->OnStatusBar();
    WhenModalAppears([](QWidget* modal) {
        auto* dialog = qobject_cast<QInputDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // The list offers no subtraction first and then the other sequence with its size; the
        // view's own sequence is not in it.
        ASSERT_EQ(dialog->comboBoxItems(), (QStringList{"(none)", "b.yuv (176 x 144)"}));
        dialog->setTextValue("b.yuv (176 x 144)");
        dialog->accept();
    });
    ASSERT_TRUE(view->OnCommand(Command::kSubtract, true));
    ASSERT_EQ(view->reference(), reference.get());
    EXPECT_TRUE(view->IsCommandChecked(Command::kSubtract));
    EXPECT_FALSE(view->legend()->isHidden());
    // Picture 0 against picture 0 of an equal sequence: no difference at all.
    ASSERT_TRUE(view->currentPsnr());
    // The number 0 stands for no difference at all, and the status line writes it as inf.
    EXPECT_EQ(view->currentPsnr()->y, 0.0F);
    EXPECT_TRUE(view->statusLine()->text().contains("PSNR Y inf U inf V inf dB against b.yuv"));
    const QImage equal = view->ShownPicture();
    // Two distant points with different luma in the source show the same colour, since equal
    // pictures leave a flat image.
    EXPECT_EQ(equal.pixel(3, 3), equal.pixel(100, 100));
    // Subtracting goes by the document's own picture, whatever the reference shows.
    reference->GoToPicture(2);
    document->GoToPicture(1);
    // Picture 1 is compared with picture 1 although the reference displays 2.
    EXPECT_EQ(view->currentPsnr()->y, 0.0F);
    // Passing null ends the subtraction: the PSNR goes, the legend is hidden and the plain picture
    // returns.
    view->SetReference(nullptr);
    EXPECT_FALSE(view->currentPsnr());
    EXPECT_TRUE(view->legend()->isHidden());
    EXPECT_EQ(view->ShownPicture(), document->DisplayImage());
}

TEST_F(SequenceViewDisplayTest, SubtractOfAKnownPairGivesItsKnownPsnr) {
    // Luma off by 1 everywhere (48.13 dB), U off by 4 (36.09 dB), V equal.
    const auto write = [this](const QString& name, char y, char u) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // One flat value per plane, so the mean squared error is just the square of the
        // difference. For U that is 16, and 10 log10(255 x 255 / 16) gives 36.09 dB.
        file.write(QByteArray(kWidth * kHeight, y) + QByteArray(kWidth * kHeight / 4, u) +
                   QByteArray(kWidth * kHeight / 4, 90));
        return file.fileName();
    };
    auto document = OpenQcif(write("coded.yuv", 101, 124));
    // Against the first file this has Y lower by 1 and U lower by 4. V is 90 in both, hence the
    // inf.
    auto reference = OpenQcif(write("original.yuv", 100, 120));
    auto view = MakeView(document.get());
    ASSERT_TRUE(view->SetReference(reference.get()));
    view->OnStatusBar();
    EXPECT_TRUE(view->statusLine()->text().contains("PSNR Y 48.13 U 36.09 V inf dB"))
        << view->statusLine()->text().toStdString();
    view->OnLuminanceOnly();
    // With a reference set, luminance only shows the luma difference: a difference of 1 is drawn
    // as grey 132.
    EXPECT_EQ(qGray(view->ShownPicture().pixel(10, 10)), 132);
}

TEST_F(SequenceViewDisplayTest, SubtractRefusesASequenceOfAnotherSize) {
    auto document = OpenQcif(WriteSequence(folder, "qcif.yuv", kWidth, kHeight, 1));
    auto cif = std::make_unique<CSequenceDoc>(profile, messages);
    // The size comes from the dialog's answer, so a second size needs its own answer and cannot go
    // through OpenQcif.
    AnswerDimensionsDialog("352 x 288 - CIF");
    ASSERT_TRUE(cif->OnOpenDocument(WriteSequence(folder, "big.yuv", 352, 288, 1)));
    auto view = MakeView(document.get());
    EXPECT_FALSE(view->SetReference(cif.get()));
    // The refusal leaves the view without a reference and gives one message naming both files and
    // both sizes.
    EXPECT_EQ(view->reference(), nullptr);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0],
              "big.yuv is 352 x 288 and qcif.yuv is 176 x 144: only a sequence of the same size "
              "can be subtracted.");
    // With no other sequence open there is nothing to choose.
    cif.reset();
    // No dialog answer is armed here: the view has to report that there is nothing to choose
    // without opening one.
    view->OnSubtract();
    ASSERT_EQ(messages.texts.size(), 2u);
    EXPECT_EQ(messages.texts[1], "No other sequence is open to subtract from qcif.yuv.");
}

TEST_F(SequenceViewDisplayTest, SynchronisedWindowsStepPlayAndRewindTogether) {
    auto first = OpenQcif(WriteSequence(folder, "one.yuv", kWidth, kHeight, 10));
    auto second = OpenQcif(WriteSequence(folder, "two.yuv", kWidth, kHeight, 6));
    auto alone = OpenQcif(WriteSequence(folder, "three.yuv", kWidth, kHeight, 10));
    auto firstView = MakeView(first.get());
    auto secondView = MakeView(second.get());
    auto aloneView = MakeView(alone.get());
    // Both windows have to opt in. The third view is left out, to show that it stays where it is.
    firstView->OnCommand(Command::kSynchronizePlayback, true);
    secondView->OnCommand(Command::kSynchronizePlayback, true);
    EXPECT_TRUE(firstView->IsCommandChecked(Command::kSynchronizePlayback));
    first->JogForward();
    first->JogForward();
    EXPECT_EQ(ShownFrame(*second), 2);
    EXPECT_EQ(ShownFrame(*alone), 0);
    second->JogBackward();
    // Any window of the group can lead: the second steps back from 2 to 1 and takes the first
    // along.
    EXPECT_EQ(ShownFrame(*first), 1);
    // Play on one plays both, on that one's timer; the shorter one stays at its last
    // picture.
    firstView->OnPlay();
    // The group is playing already, so this must not start a second timer, which would move both
    // sequences two pictures at a time.
    secondView->OnPlay();
    EXPECT_TRUE(PlaybackTimers(*secondView).empty());
    for (int tick = 0; tick < 6; ++tick) {
        TickPlayback(*firstView);
    }
    // Six ticks from picture 1 lead to 7. The second sequence has six pictures and waits at its
    // last, 5, without stopping the first.
    EXPECT_EQ(ShownFrame(*first), 7);
    EXPECT_EQ(ShownFrame(*second), 5);
    EXPECT_EQ(ShownFrame(*alone), 0);
    // Pause in either window stops the group; Rewind rewinds both.
    firstView->OnPause();
    // The pause was given in the first window, yet the second must report it too.
    EXPECT_FALSE(secondView->IsPlaying());
    secondView->OnRewind();
    EXPECT_EQ(ShownFrame(*first), 0);
    EXPECT_EQ(ShownFrame(*second), 0);
    // Switched off, a window goes its own way.
    secondView->OnCommand(Command::kSynchronizePlayback, true);
    // Only the second window left the group, so this step moves the first to 1 while the second
    // stays at 0.
    first->JogForward();
    EXPECT_EQ(ShownFrame(*second), 0);
}

TEST_F(SequenceViewDisplayTest, PropertyShowsTheFactsOfAY4mFile) {
    const QString path = WriteY4mSequence(folder, "clip.y4m", kWidth, kHeight, 4,
                                          "YUV4MPEG2 W176 H144 F30000:1001 It A1:1 C420mpeg2\n");
    // Ten bytes too few for another picture, so the dialog has something left over to report.
    QFile::resize(path, QFileInfo(path).size() + 10);
    CSequenceDoc document(profile, messages);
    ASSERT_TRUE(document.OnOpenDocument(path));
    auto view = MakeView(&document);
    std::map<QString, QString> rows;
    WhenModalAppears([&rows](QWidget* modal) {
        ASSERT_NE(qobject_cast<CSequencePropertyDlg*>(modal), nullptr);
        for (const QLabel* value : modal->findChildren<QLabel*>()) {
            // Each value label says what it holds; its name is the value itself.
            if (!value->accessibleDescription().isEmpty()) {
                // Collects the rows by description, so the checks do not depend on the order of
                // the labels.
                rows[value->accessibleDescription()] = value->text();
            }
        }
        qobject_cast<QDialog*>(modal)->accept();
    });
    ASSERT_TRUE(view->OnCommand(Command::kProperty, true));
    EXPECT_EQ(rows["Path"], document.pathName());
    EXPECT_EQ(rows["Size"], "176 x 144");
    EXPECT_EQ(rows["Pictures"], "4");
    // The size of the whole file, with the header and the ten added bytes.
    EXPECT_EQ(rows["File size"], QString("%1 bytes").arg(QFileInfo(path).size()));
    EXPECT_EQ(rows["Left over"], "10 bytes after the last whole picture");
    // The rate is shown as the ratio in the header and not worked out to a decimal number.
    EXPECT_EQ(rows["Picture rate"], "30000:1001");
    EXPECT_EQ(rows["Interlacing"], "top field first");
    EXPECT_EQ(rows["Chroma"], "420mpeg2");
    // The header line counts 49 characters and its line end.
    EXPECT_EQ(rows["Header"], "50 bytes");
}

TEST_F(SequenceViewDisplayTest, ThePictureIsSavedAsPngAndCopied) {
    auto document = OpenQcif(WritePattern("pattern.yuv", 1));
    auto view = MakeView(document.get());
    view->OnLuminanceOnly();
    const QString png = folder.filePath("shot.png");
    // What is saved is the picture as shown, here grey, at its own 176 x 144 and not at the size
    // of the window.
    ASSERT_TRUE(view->SavePicture(png));
    QImage saved(png);
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(kWidth, kHeight));
    // PNG is lossless, so the luma must come back exactly.
    EXPECT_EQ(qGray(saved.pixel(5, 5)), PatternLuma(5, 5, 0));
    // A missing folder is not created: the call returns false and the user gets a message.
    EXPECT_FALSE(view->SavePicture(folder.filePath("no/such/folder/shot.png")));
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find("could not be written"), std::string::npos);
    QTest::keySequence(view.get(), QKeySequence::Copy);
    // Both sides are brought to one format, because the clipboard may hand the image back in
    // another and QImage would then call them unequal.
    EXPECT_EQ(QApplication::clipboard()->image().convertToFormat(QImage::Format_Grayscale8),
              view->ShownPicture().convertToFormat(QImage::Format_Grayscale8));
}

TEST_F(SequenceViewDisplayTest, ChangeSizeRedrawsAtTheNewSizeAndAY4mKeepsItsOwn) {
    auto document = OpenQcif(WriteSequence(folder, "ten.yuv", kWidth, kHeight, 10));
    auto view = MakeView(document.get());
    view->OnPlay();
    document->GoToPicture(1);
    AnswerDimensionsDialog("352 x 288 - CIF");
    ASSERT_TRUE(view->OnCommand(Command::kChangeSize, true));
    // Changing the size ends playback, which was started above for this check.
    EXPECT_FALSE(view->IsPlaying());
    EXPECT_EQ(view->ShownPicture().size(), QSize(352, 288));
    // Ten QCIF pictures hold only two whole CIF pictures, so the last number is 1.
    EXPECT_EQ(view->slider()->maximum(), 1);
    EXPECT_EQ(view->pictureLabel()->text(), "Picture 1 (0 to 1)");

    const QString path =
        WriteY4mSequence(folder, "clip.y4m", kWidth, kHeight, 2, "YUV4MPEG2 W176 H144\n");
    CSequenceDoc y4m(profile, messages);
    ASSERT_TRUE(y4m.OnOpenDocument(path));
    auto y4mView = MakeView(&y4m);
    // Clears what the first document reported, so that only the message of the .y4m file is
    // counted.
    messages.texts.clear();
    // No answer is armed, so the refusal has to come before any dialog would open.
    y4mView->OnCommand(Command::kChangeSize, true);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "clip.y4m: a .y4m file names its own size in its header.");
    EXPECT_EQ(y4m.format().width, kWidth);
}

TEST_F(SequenceViewDisplayTest, TheMacroblockGridIsDrawnWhenSwitchedOn) {
    auto document = OpenQcif(WritePattern("pattern.yuv", 1));
    auto view = MakeView(document.get());
    view->SetZoom(200);
    QApplication::processEvents();
    // Grabbed before the switch at the same zoom, so a difference between the two images can come
    // only from the grid.
    const QImage plain = view->canvas()->grab().toImage();
    QTest::keyClick(view.get(), Qt::Key_M);
    EXPECT_TRUE(view->canvas()->macroblockGrid());
    const QImage grid = view->canvas()->grab().toImage();
    // Lines at every 16 samples, here every 32 pixels; nothing between them.
    EXPECT_NE(grid.pixel(32, 7), plain.pixel(32, 7));
    // Row 64 is the top of sample row 32, the second line down; column 7 lies on no vertical line,
    // so the change comes from the horizontal one.
    EXPECT_NE(grid.pixel(7, 64), plain.pixel(7, 64));
    // Sample (10, 10) is inside the first block, where the picture must stay untouched.
    EXPECT_EQ(grid.pixel(20, 20), plain.pixel(20, 20));
}

}  // namespace
