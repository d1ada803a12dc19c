/*
 * Opens coded streams through the application's menu command and checks the decoded window that
 * results. The first test follows that window's life: when the command is available, stepping, and
 * how long the document lasts as its windows close. The second decodes a bare stream and an MP4
 * holding the same stream, then compares the pictures.
 */
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QStandardPaths>

#include "AppTestFixture.h"
#include "app/CChildWnd.h"
#include "app/CMPEG4Doc.h"
#include "streamview/CodedStreams.h"
#include "support/FfmpegTool.h"
#include "viewer/CDecodedStreamView.h"
#include "viewer/CommandIds.h"

namespace {

// The local QFile closes as the function returns, so the bytes are on disk before a caller opens
// the path.
QString WriteCodedStream(const QTemporaryDir& folder, const QString& name) {
    const CodedStream& stream = CodedStreams().front();
    QFile file(folder.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(stream.bytes.data()),
               static_cast<qsizetype>(stream.length));
    return file.fileName();
}

// Null when no window is active or when the active one shows another kind of view.
CDecodedStreamView* ActiveDecodedView(CMainFrame& frame) {
    CChildWnd* active = frame.MDIGetActive();
    return active == nullptr ? nullptr : qobject_cast<CDecodedStreamView*>(active->widget());
}

TEST_F(AppTest, DecodedViewOfTheViewMenuOpensTheStreamDecodedAndKeepsItsDocumentOpen) {
    Start();
    EXPECT_FALSE(Enabled(Command::kDecodedView)) << "no stream window is active";
    auto* document =
        qobject_cast<CMPEG4Doc*>(app->OpenDocumentFile(WriteCodedStream(folder, "clip.mp4")));
    ASSERT_NE(document, nullptr);
    CChildWnd* streamWindow = frame().MDIGetActive();
    ASSERT_TRUE(Enabled(Command::kDecodedView));
    ASSERT_TRUE(Run(Command::kDecodedView));
    CDecodedStreamView* view = ActiveDecodedView(frame());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(frame().MDIGetActive()->GetDocument(), document);
    EXPECT_EQ(view->pictureCount(), 30);
    EXPECT_TRUE(Enabled(Command::kJogForward));
    ASSERT_TRUE(Run(Command::kJogForward));
    // Pictures count from 0, so one step forward from the opening picture gives 1.
    EXPECT_EQ(view->currentPicture(), 1);
    EXPECT_FALSE(Enabled(Command::kDecodedView)) << "the decoded view opens no other";
    streamWindow->close();
    SettleClosedWindows();
    EXPECT_EQ(app->documents().size(), 1U) << "the decoded view keeps the stream open";
    frame().MDIGetActive()->close();
    SettleClosedWindows();
    EXPECT_TRUE(app->documents().empty());
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(AppTest, ADecodedViewOfAContainerShowsThePicturesOfItsElementaryStream) {
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty()) {
        GTEST_SKIP() << "ffmpeg is not available";
    }
    Start();
    // Only .mp4 files open as streams; the elementary one is told apart by its content.
    const QString stream = WriteCodedStream(folder, "elementary.mp4");
    const QString container = folder.filePath("container.mp4");
    // Copying wraps the coded data without encoding it again, so the decoded pictures have to
    // match exactly.
    ASSERT_TRUE(RunFfmpeg({"-f", "m4v", "-i", stream, "-c", "copy", "-f", "mp4", container}));
    std::vector<QImage> pictures[2];
    int slot = 0;
    for (const QString& path : {stream, container}) {
        // On the second pass the first decoded view is still open. Opening a file brings its
        // stream window to the front, which the command needs, as it is disabled while a decoded
        // view is active.
        ASSERT_NE(app->OpenDocumentFile(path), nullptr);
        ASSERT_TRUE(Run(Command::kDecodedView));
        CDecodedStreamView* view = ActiveDecodedView(frame());
        ASSERT_NE(view, nullptr);
        for (int32_t k = 0; k < view->pictureCount(); ++k) {
            view->GoToPicture(k);
            pictures[slot].push_back(view->ShownPicture());
        }
        ++slot;
    }
    // Two empty lists would also compare equal, so the count is checked as well.
    EXPECT_EQ(pictures[0].size(), 30U);
    EXPECT_TRUE(pictures[0] == pictures[1]);
}

}  // namespace
