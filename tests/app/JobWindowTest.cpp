/*
 * Drives job windows from outside, through their controls and window commands. One test checks
 * that new windows fit the main window at several sizes. Three start a campaign of runs and close
 * the job window, close the main window or exit while the first run is coding, then read the
 * report file to see how far the job got. The last encodes the same pictures from a .y4m and a raw
 * file and expects identical streams.
 */
#include <QFileInfo>
#include <QMdiArea>
#include <QPushButton>
#include <QScrollBar>
#include <functional>
#include <optional>

#include "AppTestFixture.h"
#include "app/CChildWnd.h"
#include "jobform/FormJobPorts.h"
#include "jobform/JobFormDriving.h"
#include "viewer/CommandIds.h"
#include "workbench/ProfileKeys.h"

namespace {

namespace keys = profile_keys;

// Null when no window is active or when the active one is not a job window.
CMM_MainView* ActiveJob(const CMainFrame& frame) {
    CChildWnd* active = frame.MDIGetActive();
    return active == nullptr ? nullptr : qobject_cast<CMM_MainView*>(active->widget());
}

// Adds a prepared campaign, its report and a hand-driven clock to the application fixture. A test
// calls OpenCampaign, which also starts the application, and then clicks control 1039 to run the
// job.
class JobWindowTest : public AppTest {
protected:
    // A job window over a QCIF sequence of its own, set up for a campaign of three runs
    // that writes "Stat.txt", with its encoder chosen. Its form is refreshed at every
    // picture, and `whileCoding` is handed to it as input while the first run codes its
    // second picture.
    CMM_MainView* OpenCampaign(int pictures, std::function<void()> whileCoding) {
        // The profile is filled before Start, so the values are in place whenever the application
        // or the form reads them.
        profile.WriteProfileInt(keys::kAdvanceSection, keys::kSinglePassMode, 2);
        profile.WriteProfileInt(keys::kAdvanceSection, keys::kSinglePassAmount, 2);
        profile.WriteProfileInt(keys::kAdvanceSection, keys::kShowToFile, 1);
        Start();
        AnswerDimensionsDialog("176 x 144 - QCIF");
        app->OpenDocumentFile(WriteSequence(folder, "clip.yuv", 176, 144, pictures));
        Run(Command::kMultiMediaProcessing);
        CMM_MainView* job = ActiveJob(frame());
        if (job == nullptr) {
            // The ASSERT macros return without a value and so cannot be used in a function that
            // returns a pointer. The failure is recorded here, and the caller stops on the null.
            ADD_FAILURE() << "no job window";
            return nullptr;
        }
        ChooseFirstCodec(*job, CVideoEncoderMain::kCodecList);
        qobject_cast<QLineEdit*>(job->Control(1032))->setText(folder.filePath("out.mp4"));
        job->SetRefreshClock(clock.Clock());
        // The action is posted and not called on the spot, so it does not run inside the clock
        // reading. Testing for one reading number posts it once, however long the run goes on.
        clock.onReading = [action = std::move(whileCoding)](int reading) {
            if (reading == 3) {
                PostInput(action);
            }
        };
        return job;
    }

    // A missing report gives empty bytes, so the counts in the tests come out as 0 and fail there.
    QByteArray Report() const {
        QFile file(folder.filePath("Stat.txt"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A member, because the job goes on reading the clock during the run, after OpenCampaign has
    // returned.
    HandClock clock{FormJobPorts::kRefreshMilliseconds};
};

TEST_F(JobWindowTest, NewJobWindowsOpenWhollyInViewWithTheirSaveButtons) {
    struct Screen {
        QSize frame;
        // Whether the whole form and plots fit without shrinking, when the case says.
        std::optional<bool> roomForAll;
    } screens[] = {{{1600, 1000}, true}, {{1280, 720}, std::nullopt}, {{1000, 560}, false}};
    for (const Screen& screen : screens) {
        SCOPED_TRACE(testing::Message() << screen.frame.width() << "x" << screen.frame.height());
        Start();
        // A maximised window takes its size from the screen, so the normal state comes first and
        // the resize after it.
        frame().showNormal();
        frame().resize(screen.frame);
        QCoreApplication::processEvents();
        // Child window positions are relative to this viewport, so both sides of the containment
        // check below use the same coordinates.
        const QRect area = frame().mdiArea()->viewport()->rect();
        // The cascade moves each next window further right and down.
        for (int window = 0; window < 3; ++window) {
            SCOPED_TRACE(window);
            Run(Command::kMultiMediaProcessing);
            CMM_MainView* job = ActiveJob(frame());
            ASSERT_NE(job, nullptr);
            QCoreApplication::processEvents();
            EXPECT_TRUE(area.contains(frame().MDIGetActive()->geometry()))
                << "window at " << frame().MDIGetActive()->x() << ","
                << frame().MDIGetActive()->y();
            for (const QString text : {"Save PNG...", "Save SVG..."}) {
                QPushButton* save = nullptr;
                for (QPushButton* button : job->findChildren<QPushButton*>()) {
                    save = button->text() == text ? button : save;
                }
                ASSERT_NE(save, nullptr);
                // The button's rectangle is brought into the viewport's coordinates, so a button
                // scrolled or cut off at an edge fails the check.
                const QRect shown(save->mapTo(job->viewport(), QPoint(0, 0)), save->size());
                EXPECT_TRUE(job->viewport()->rect().contains(shown)) << text.toStdString();
            }
            // Short of room, the window shrinks what can shrink rather than scroll.
            EXPECT_FALSE(job->horizontalScrollBar()->isVisible());
            EXPECT_FALSE(job->verticalScrollBar()->isVisible());
            if (screen.roomForAll) {
                // A form at its size hint has not been shrunk. At 1600 x 1000 that must hold, at
                // 1000 x 560 it must not, and the middle size has no expectation.
                EXPECT_EQ(job->form()->size() == job->form()->sizeHint(), *screen.roomForAll);
            }
        }
        // Each screen size gets a fresh application, so windows and cascade positions of the
        // previous one do not carry over.
        app.reset();
        SettleClosedWindows();
    }
}

TEST_F(JobWindowTest, ClosingTheJobWindowDuringARunEndsTheJobAndKeepsItsFiles) {
    CChildWnd* window = nullptr;
    bool stillOpen = false;
    // The window pointer is captured by reference because the window exists only once OpenCampaign
    // has opened it. It is filled in below, before the click that lets the action run.
    CMM_MainView* job = OpenCampaign(20, [&] {
        window->close();
        stillOpen = window->isVisible();
    });
    ASSERT_NE(job, nullptr);
    window = frame().MDIGetActive();
    const size_t documents = app->documents().size();
    // The posted action is handled while this click is still being processed, so stillOpen is set
    // by the time it returns.
    Click(*job, 1039);
    EXPECT_TRUE(stillOpen) << "the window stays until the run has ended";
    SettleClosedWindows();
    // Just the job's own document goes; that of the sequence stays open.
    EXPECT_EQ(app->documents().size(), documents - 1);
    // The streamed text is evaluated only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
    // The interrupted first run's stream and its report line stay; no later run started.
    EXPECT_GT(QFileInfo(folder.filePath("out.mp4")).size(), 0);
    // Each run writes one such line. One line from a campaign of three means the later runs did
    // not start, and 002 of 20 pictures means the run ended with the picture it was coding.
    EXPECT_EQ(Report().count("Frs: "), 1) << Report().toStdString();
    EXPECT_TRUE(Report().contains("Frs: 002")) << Report().toStdString();
}

TEST_F(JobWindowTest, ClosingTheMainWindowDuringARunEndsTheJobThenTheWindow) {
    bool stillOpen = false;
    CMM_MainView* job = OpenCampaign(20, [&] {
        // The close request is remembered: the frame is still visible right after it and goes once
        // the run is over, with no second request.
        frame().close();
        stillOpen = frame().isVisible();
    });
    ASSERT_NE(job, nullptr);
    Click(*job, 1039);
    EXPECT_TRUE(stillOpen);
    SettleClosedWindows();
    EXPECT_FALSE(frame().isVisible());
    EXPECT_EQ(Report().count("Frs: "), 1) << Report().toStdString();
    EXPECT_TRUE(Report().contains("Frs: 002")) << Report().toStdString();
}

TEST_F(JobWindowTest, ExitDuringARunClosesEveryWindowOnceTheRunHasEnded) {
    CMM_MainView* job = OpenCampaign(20, [&] { Run(Command::kAppExit); });
    ASSERT_NE(job, nullptr);
    Click(*job, 1039);
    SettleClosedWindows();
    EXPECT_FALSE(frame().isVisible());
    // Exit closes the sequence's document too, whereas closing the job window leaves it open.
    EXPECT_TRUE(app->documents().empty());
    EXPECT_EQ(Report().count("Frs: "), 1) << Report().toStdString();
    EXPECT_TRUE(Report().contains("Frs: 002")) << Report().toStdString();
}

}  // namespace

namespace {

// The encoding job of a window reads a .y4m sequence's pictures without its headers.
TEST_F(JobWindowTest, AY4mWindowEncodesAsTheSameRawSequenceDoes) {
    Start();
    const QString raw = WriteSequence(folder, "clip.yuv", 176, 144, 5);
    QFile rawFile(raw);
    ASSERT_TRUE(rawFile.open(QIODevice::ReadOnly));
    const QByteArray pictures = rawFile.readAll();
    QByteArray y4m = "YUV4MPEG2 W176 H144 F25:1 Ip\n";
    // 38016 bytes are one 176 x 144 picture in 4:2:0 (25344 + 2 x 6336), so the five pictures get
    // five FRAME markers.
    for (qsizetype at = 0; at < pictures.size(); at += 38016) {
        y4m += "FRAME\n" + pictures.mid(at, 38016);
    }
    QFile y4mFile(folder.filePath("clip.y4m"));
    ASSERT_TRUE(y4mFile.open(QIODevice::WriteOnly));
    y4mFile.write(y4m);
    // Closing flushes the data, so the application reads the complete file.
    y4mFile.close();

    // A failed ASSERT inside the lambda leaves only the lambda; the test itself goes on to the
    // comparison.
    const auto encode = [this](const QString& source, const QString& destination) {
        app->OpenDocumentFile(source);
        Run(Command::kMultiMediaProcessing);
        CMM_MainView* job = ActiveJob(frame());
        ASSERT_NE(job, nullptr);
        ChooseFirstCodec(*job, CVideoEncoderMain::kCodecList);
        qobject_cast<QLineEdit*>(job->Control(1032))->setText(destination);
        Click(*job, 1039);
    };
    encode(folder.filePath("clip.y4m"), folder.filePath("from-y4m.mp4"));
    // The answer is arranged for the raw file alone. The .y4m header already gives the size, so
    // its opening above has to do without a dialog.
    AnswerDimensionsDialog("176 x 144 - QCIF");
    encode(raw, folder.filePath("from-raw.mp4"));
    QFile fromY4m(folder.filePath("from-y4m.mp4"));
    QFile fromRaw(folder.filePath("from-raw.mp4"));
    ASSERT_TRUE(fromY4m.open(QIODevice::ReadOnly));
    ASSERT_TRUE(fromRaw.open(QIODevice::ReadOnly));
    const QByteArray stream = fromRaw.readAll();
    // Guards against two empty or nearly empty outputs passing as equal.
    EXPECT_GT(stream.size(), 100);
    EXPECT_EQ(fromY4m.readAll(), stream);
}

}  // namespace
