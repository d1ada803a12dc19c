/*
 * Plays, pauses and rewinds a sequence through CSequenceView and checks its painting, its handover
 * to processing and the commands it answers. Timers are ticked by hand with TickPlayback, so the
 * outcome does not depend on real time. The position belongs to the document: a tick moves the
 * document on, and the document tells its views to redraw. Views that play the same document
 * therefore advance one shared position.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "ViewerTestSupport.h"
#include "settings/ProfileStore.h"
#include "viewer/CSeqResolutionFrm.h"
#include "viewer/CSequenceDoc.h"
#include "viewer/CSequenceView.h"
#include "viewer/CommandIds.h"
#include "viewer/IProcessingHost.h"

namespace {

// Records the handover and whether playback had stopped when the job was asked for.
class RecordingHost : public IProcessingHost {
public:
    explicit RecordingHost(const CSequenceView* watched = nullptr) : watched_(watched) {}
    SourceHandover& Handover() override { return handover; }
    void OnMultiMediaProcessing() override {
        ++jobsOpened;
        // Read at the moment of the call, so it tells whether playback stopped before the job was
        // asked for, not merely by the end of the command.
        playingWhenOpened = watched_ != nullptr && watched_->IsPlaying();
    }
    // The host is a fixture member and exists before any view does, so the view to watch is
    // supplied later.
    void Watch(const CSequenceView* view) { watched_ = view; }

    SourceHandover handover;
    int jobsOpened = 0;
    // Starts as true, so a job that is never asked for cannot pass for one that came after
    // playback had stopped.
    bool playingWhenOpened = true;

private:
    // Not owned; the view has to be alive when a job is asked for.
    const CSequenceView* watched_;
};

class SequenceViewTest : public testing::Test {
protected:
    SequenceViewTest() : profile(folder.filePath("profile.json").toStdString()) {}

    void Open(int frames) {
        path = WriteSequence(folder, "clip.yuv", 176, 144, frames);
        document = std::make_unique<CSequenceDoc>(profile, messages);
        AnswerDimensionsDialog("176 x 144 - QCIF");
        ASSERT_TRUE(document->OnOpenDocument(path));
    }

    std::unique_ptr<CSequenceView> MakeView() {
        // The view gets plain pointers to the document and the host. Views are locals of the
        // tests, so they go before both.
        auto view = std::make_unique<CSequenceView>(document.get(), &host);
        // Larger than the 176 x 144 picture, which leaves background to the right and below for
        // the painting test.
        view->resize(200, 170);
        view->show();
        return view;
    }

    QTemporaryDir folder;
    ProfileStore profile;
    RecordingMessages messages;
    RecordingHost host;
    QString path;
    std::unique_ptr<CSequenceDoc> document;
};

// Ticks a playing view's timer until playback stops, at most `limit` times; the number of
// ticks it took.
int TickUntilStopped(CSequenceView& view, int limit) {
    int ticks = 0;
    // The limit keeps a view that never stops from looping forever. Callers pass more ticks than
    // they expect, so reaching the limit shows as a wrong count.
    while (view.IsPlaying() && ticks < limit) {
        TickPlayback(view);
        ++ticks;
    }
    return ticks;
}

TEST_F(SequenceViewTest, PlaysEveryFrameOnceAndStopsAtTheEnd) {
    Open(10);
    auto view = MakeView();
    QSignalSpy redraws(document.get(), &CSequenceDoc::AllViewsUpdated);
    std::vector<int> shown;
    // Looks up the frame while the signal is being sent, so the new picture must be in place
    // before the views are told.
    QObject::connect(document.get(), &CSequenceDoc::AllViewsUpdated,
                     [&] { shown.push_back(ShownFrame(*document)); });
    view->OnPlay();
    EXPECT_TRUE(view->IsPlaying());
    // One 100 ms timer: nine ticks show frames 1 to 9, the tenth finds nothing.
    EXPECT_EQ(PlaybackTimers(*view).size(), 1u);
    EXPECT_EQ(TickUntilStopped(*view, 20), 10);
    EXPECT_TRUE(PlaybackTimers(*view).empty());
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(ShownFrame(*document), 9);
    // One redraw fewer than ticks: the tick that finds the end draws nothing.
    EXPECT_EQ(redraws.count(), 9);
}

TEST_F(SequenceViewTest, PlayAtTheEndStopsOnTheFirstTick) {
    Open(2);
    auto view = MakeView();
    document->JogForward();
    QSignalSpy redraws(document.get(), &CSequenceDoc::AllViewsUpdated);
    view->OnPlay();
    // Play does not look ahead for the end; the first tick discovers it.
    EXPECT_TRUE(view->IsPlaying());
    EXPECT_EQ(TickUntilStopped(*view, 5), 1);
    EXPECT_EQ(redraws.count(), 0);
    EXPECT_EQ(ShownFrame(*document), 1);
}

TEST_F(SequenceViewTest, RewindWhilePlayingStopsAndShowsTheFirstFrame) {
    Open(10);
    auto view = MakeView();
    view->OnPlay();
    TickPlayback(*view);
    TickPlayback(*view);
    ASSERT_EQ(ShownFrame(*document), 2);
    // The timer has to stop as well, or its next tick would move the display off frame 0 again.
    view->OnRewind();
    EXPECT_FALSE(view->IsPlaying());
    EXPECT_TRUE(PlaybackTimers(*view).empty()) << "nothing left to move it on";
    EXPECT_EQ(ShownFrame(*document), 0);
}

TEST_F(SequenceViewTest, PlayTwiceRunsOneTimerThatPauseStops) {
    Open(10);
    auto view = MakeView();
    // Pause without playback is allowed and changes nothing.
    view->OnPause();
    EXPECT_FALSE(view->IsPlaying());
    view->OnPlay();
    view->OnPlay();
    // A second timer would double the speed.
    EXPECT_EQ(PlaybackTimers(*view).size(), 1u);
    TickPlayback(*view);
    EXPECT_EQ(ShownFrame(*document), 1);
    view->OnPause();
    EXPECT_FALSE(view->IsPlaying());
    EXPECT_TRUE(PlaybackTimers(*view).empty());
    EXPECT_EQ(ShownFrame(*document), 1);
}

TEST_F(SequenceViewTest, JogDuringPlaybackContinuesFromTheNewPosition) {
    Open(10);
    auto view = MakeView();
    view->OnPlay();
    TickPlayback(*view);
    view->OnPause();
    ASSERT_EQ(ShownFrame(*document), 1);
    document->JogForward();
    document->JogForward();
    view->OnPlay();
    TickPlayback(*view);
    // One tick to frame 1, two jogs to 3 and one more tick to 4: the view resumes from the
    // document's position, not from where it paused.
    EXPECT_EQ(ShownFrame(*document), 4);
    view->OnPause();
}

TEST_F(SequenceViewTest, TwoPlayingViewsShareThePosition) {
    Open(10);
    auto first = MakeView();
    auto second = MakeView();
    // Both views have registered with the document by being constructed.
    EXPECT_EQ(document->views().size(), 2u);
    QSignalSpy redraws(document.get(), &CSequenceDoc::AllViewsUpdated);
    first->OnPlay();
    second->OnPlay();
    EXPECT_EQ(PlaybackTimers(*first).size(), 1u);
    EXPECT_EQ(PlaybackTimers(*second).size(), 1u);
    // Both timers advance the one position: nine frames take five ticks of one and four of
    // the other, about half the time one view alone takes.
    for (int tick = 0; tick < 9; ++tick) {
        // Even ticks go to the first view and odd ones to the second, so they get five and four.
        TickPlayback(tick % 2 == 0 ? *first : *second);
    }
    EXPECT_EQ(ShownFrame(*document), 9);
    EXPECT_EQ(redraws.count(), 9);
    // Each view finds the end on a tick of its own; the second one stopping does not stop the
    // first.
    EXPECT_EQ(TickUntilStopped(*second, 5), 1);
    EXPECT_EQ(TickUntilStopped(*first, 5), 1);
    EXPECT_EQ(redraws.count(), 9);
    second.reset();
    EXPECT_EQ(document->views().size(), 1u);
}

TEST_F(SequenceViewTest, PaintsTheFrameUnscaledAtTheTopLeft) {
    Open(3);
    document->JogForward();
    auto view = MakeView();
    // QImage treats images of different formats as unequal, so the grab is converted before it is
    // compared.
    const QImage painted = view->grab().toImage().convertToFormat(QImage::Format_RGB16);
    const QImage expected = document->DisplayImage();
    EXPECT_EQ(painted.copy(0, 0, 176, 144), expected);
    EXPECT_EQ(painted.pixel(0, 0), expected.pixel(0, 0));
    // This point lies outside 176 x 144, so a stretched or tiled picture would be caught here.
    EXPECT_NE(painted.pixel(190, 160), expected.pixel(0, 0));
}

TEST_F(SequenceViewTest, ProcessingFromAPlayingViewStopsPlaybackFirst) {
    Open(10);
    auto view = MakeView();
    // Has to come before the command, since the host reports false when it watches no view.
    host.Watch(view.get());
    view->OnPlay();
    ASSERT_TRUE(view->OnCommand(Command::kMultiMediaProcessing, true));
    EXPECT_EQ(host.jobsOpened, 1);
    EXPECT_FALSE(host.playingWhenOpened);
    EXPECT_FALSE(view->IsPlaying());
    EXPECT_EQ(host.handover.typeTag, "VIDEO_YUV_FILE");
    EXPECT_EQ(host.handover.path, document->pathName().toStdString());
    EXPECT_EQ(host.handover.format.width, 176);
    EXPECT_EQ(host.handover.format.height, 144);
    EXPECT_EQ(host.handover.format.formatCode, 2);
    // The same open file is handed over, not a second opening of the same path.
    EXPECT_EQ(host.handover.file, document->sourceFile());
}

TEST_F(SequenceViewTest, ViewHandlesPlaybackAndDisplayAndTheDocumentStepping) {
    Open(1);
    auto view = MakeView();
    // With false as the second argument OnCommand only answers whether the command is handled
    // here. Play is among those asked about, yet the view is not playing at the end.
    for (int command :
         {Command::kPlay, Command::kPause, Command::kRewind, Command::kMultiMediaProcessing,
          Command::kGotoFrame, Command::kZoomIn, Command::kZoomOut, Command::kLuminanceOnly,
          Command::kChangeSize, Command::kSequenceStatusBar, Command::kSynchronizePlayback,
          Command::kProperty, Command::kSubtract}) {
        EXPECT_TRUE(view->OnCommand(command, false)) << command;
    }
    // Stepping belongs to the document, and the document in turn declines Play, so each command is
    // handled in one place.
    EXPECT_FALSE(view->OnCommand(Command::kJogForward, false));
    EXPECT_TRUE(document->OnCommand(Command::kJogForward, false));
    EXPECT_TRUE(document->OnCommand(Command::kJogBackward, false));
    EXPECT_FALSE(document->OnCommand(Command::kPlay, false));
    EXPECT_FALSE(view->IsPlaying());
}

}  // namespace
