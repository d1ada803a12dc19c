/*
 * Checks how a source window passes its open file and picture format to a new processing job. Each
 * test starts the application, opens a stream, a raw sequence or nothing, and runs the processing
 * command. It then compares what the job window holds with the handover record or the source
 * document. The first test stays with the stream window alone and pins down how it steps through
 * raw frames.
 */
#include <QMdiArea>
#include <QSignalSpy>

#include "AppTestFixture.h"
#include "app/CChildWnd.h"
#include "app/CMPEG4Doc.h"
#include "jobform/CMM_MainDoc.h"
#include "jobform/CMM_MainView.h"
#include "viewer/CSequenceDoc.h"
#include "viewer/CSequenceView.h"
#include "viewer/CommandIds.h"
#include "viewer/ConversionTables.h"

namespace {

// Bytes of one 352 x 288 picture in planar 4:2:0: 101376 luma samples and two chroma planes of
// 25344 each.
constexpr int kCifFrame = 152064;

// Null when no window is active or when the active one is not a job window.
CMM_MainView* ActiveJobView(const CMainFrame& frame) {
    CChildWnd* active = frame.MDIGetActive();
    return active == nullptr ? nullptr : qobject_cast<CMM_MainView*>(active->widget());
}

// The picture the stream's bytes from offset give when read as one 352 x 288 frame.
std::vector<uint16_t> PictureOfBytes(const QString& path, qint64 offset) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    file.seek(offset);
    const QByteArray bytes = file.read(kCifFrame);
    const auto* planes = reinterpret_cast<const uint8_t*>(bytes.constData());
    std::vector<uint16_t> picture(352 * 288);
    // The three planes lie back to back: luma at 0, the first chroma plane at 101376 and the
    // second at 126720, each chroma plane being 176 x 144.
    ConvertToRgb565(BuildConversionTables(), planes, planes + 352 * 288,
                    planes + 352 * 288 + 176 * 144, 352, 288, picture.data());
    return picture;
}

TEST_F(AppTest, StreamWindowStepsThroughRawFramesWithoutAsking) {
    Start();
    // 200000 bytes hold one whole frame and 47936 bytes of a second, so there is just one complete
    // picture to show.
    const QString path = WriteStream("clip.mp4", 200000);
    // No dialog may come up: an unexpected one would be answered by nobody.
    auto* document = qobject_cast<CMPEG4Doc*>(app->OpenDocumentFile(path));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->format().width, 352);
    EXPECT_EQ(document->format().height, 288);
    EXPECT_EQ(document->format().headerBytes, 0);
    // Nothing is read on opening: the picture is black.
    const auto& picture = document->displayPicture();
    EXPECT_TRUE(std::all_of(picture.begin(), picture.end(), [](uint16_t p) { return p == 0; }));
    EXPECT_EQ(frame().MDIGetActive()->size(), QSize(370, 330));
    EXPECT_FALSE(frame().MDIGetActive()->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(frame().MDIGetActive()->windowFlags() & Qt::WindowSystemMenuHint);

    const std::vector<uint16_t> first = PictureOfBytes(path, 0);
    Run(Command::kJogForward);
    EXPECT_EQ(document->displayPicture(), first);
    // The rest of the file is too short for a second frame, so this step leaves both the picture
    // and the read position as they were.
    Run(Command::kJogForward);
    EXPECT_EQ(document->displayPicture(), first);
    EXPECT_EQ(document->readPosition(), kCifFrame);
    Run(Command::kRewind);
    EXPECT_EQ(document->displayPicture(), first);
    // Rewinding shows the first frame by reading it again, so the position ends behind that frame
    // and not at 0.
    EXPECT_EQ(document->readPosition(), kCifFrame);
}

TEST_F(AppTest, StreamWindowHandsItsFileToANewJob) {
    Start();
    const QString path = WriteStream("clip.mp4", 200000);
    CDocument* stream = app->OpenDocumentFile(path);
    ASSERT_TRUE(Run(Command::kMultiMediaProcessing));
    const SourceHandover& handover = app->Handover();
    EXPECT_EQ(handover.typeTag, "VIDEO_MP4U_FILE");
    EXPECT_EQ(handover.path, path.toStdString());
    EXPECT_EQ(handover.format.formatCode, 2);
    EXPECT_EQ(handover.format.width, 352);
    EXPECT_EQ(handover.format.height, 288);
    EXPECT_EQ(handover.format.headerBytes, 0);
    CMM_MainView* job = ActiveJobView(frame());
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(frame().MDIGetActive()->GetDocument()->title(), "MultiMediaPro1");
    // The job holds the same file object as the handover record, not a second opening of the path.
    EXPECT_EQ(job->source().file, handover.file);
    EXPECT_EQ(job->source().typeTag, "VIDEO_MP4U_FILE");

    // Closing the stream window leaves the job's share of the file open and readable.
    app->CloseDocument(stream);
    SettleClosedWindows();
    EXPECT_EQ(app->documents().size(), 1u);
    ASSERT_TRUE(job->source().file->IsOpen());
    // Reading from the start shows that the file still works, which the open flag alone would not
    // prove.
    ASSERT_TRUE(job->source().file->SeekToStart());
    char bytes[8] = {};
    EXPECT_EQ(job->source().file->Read(bytes, 8), 8);
    EXPECT_EQ(bytes[1], 7);
}

TEST_F(AppTest, PlayingSequenceStopsBeforeTheJobOpens) {
    Start();
    // A raw .yuv file carries no picture size, so opening it asks for one. The answer has to be
    // arranged first, because OpenDocumentFile does not return until the dialog is done.
    AnswerDimensionsDialog("176 x 144 - QCIF");
    auto* sequence = qobject_cast<CSequenceDoc*>(
        app->OpenDocumentFile(WriteSequence(folder, "a.yuv", 176, 144, 10)));
    ASSERT_NE(sequence, nullptr);
    auto* view = qobject_cast<CSequenceView*>(frame().MDIGetActive()->widget());
    ASSERT_NE(view, nullptr);
    Run(Command::kPlay);
    // Without this check the later one would also pass if playing had never begun.
    EXPECT_TRUE(view->IsPlaying());
    Run(Command::kMultiMediaProcessing);
    EXPECT_FALSE(view->IsPlaying());
    EXPECT_EQ(app->Handover().typeTag, "VIDEO_YUV_FILE");
    EXPECT_EQ(app->Handover().format.width, 176);
    EXPECT_EQ(app->Handover().format.height, 144);
    EXPECT_EQ(app->Handover().path, sequence->pathName().toStdString());
    const CMM_MainView* job = ActiveJobView(frame());
    ASSERT_NE(job, nullptr);
    // As with the stream window, the job shares the file object of the document it came from.
    EXPECT_EQ(job->source().file, sequence->sourceFile());
}

TEST_F(AppTest, ProcessingCommandWithoutASourceOpensAnEmptyJob) {
    Start();
    EXPECT_TRUE(Run(Command::kMultiMediaProcessing));
    CMM_MainView* job = ActiveJobView(frame());
    ASSERT_NE(job, nullptr);
    // With no source window there is nothing to hand over: the job opens with a null file and an
    // empty type tag, and no message appears.
    EXPECT_FALSE(job->source().file);
    EXPECT_TRUE(job->source().typeTag.empty());
    EXPECT_EQ(frame().currentMenuId(), 128);
    // The processing window can be resized, as its plots and log can use the room.
    EXPECT_LT(frame().MDIGetActive()->minimumSize().width(),
              frame().MDIGetActive()->maximumSize().width());
    EXPECT_TRUE(messages.texts.empty());
}

}  // namespace
