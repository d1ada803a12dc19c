/*
 * Opens raw .yuv and .y4m sequences through CSequenceDoc and checks what it shows, where it reads
 * next, what it reports and when it asks views to redraw. The tests write small sequences into a
 * temporary folder, arm an answer for the dimensions dialog where one is due, call OnOpenDocument,
 * then step, jump or change the size. The answer has to be armed first, because opening a raw file
 * waits for the dialog to close. ShownFrame tells which written frame is on display, so a wrong
 * file offset shows up as a wrong frame number.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <memory>

#include "ViewerTestSupport.h"
#include "settings/ProfileStore.h"
#include "viewer/CSeqResolutionFrm.h"
#include "viewer/CSequenceDoc.h"

namespace {

// Bytes of one 4:2:0 picture of 176 x 144: 25344 luma samples plus two chroma planes of 6336
// samples.
constexpr int kQcifFrame = 38016;

// Documents are locals of the test bodies, so they are gone before the profile and the message
// recorder they were built with.
class SequenceDocTest : public testing::Test {
protected:
    // Members are built in the order they are declared, so folder has to stay above profile: the
    // profile's path is made from it.
    SequenceDocTest() : profile(folder.filePath("profile.json").toStdString()) {}

    // Opens through the dimensions dialog, choosing the QCIF preset.
    std::unique_ptr<CSequenceDoc> OpenQcif(const QString& path) {
        auto document = std::make_unique<CSequenceDoc>(profile, messages);
        AnswerDimensionsDialog("176 x 144 - QCIF");
        // The result goes into a member because the function already returns the document, which
        // comes back even when opening failed. Tests assert on opened before they use it.
        opened = document->OnOpenDocument(path);
        return document;
    }

    QTemporaryDir folder;
    ProfileStore profile;
    RecordingMessages messages;
    bool opened = false;
};

TEST_F(SequenceDocTest, StepsThroughEveryWholeFrameAndNoFurther) {
    // The 100 extra bytes are less than a frame, so both rounds must end at the same picture and
    // the same read position, 380160.
    for (int trailing : {0, 100}) {
        SCOPED_TRACE(trailing);
        const QString path =
            WriteSequence(folder, QString("ten%1.yuv").arg(trailing), 176, 144, 10, trailing);
        auto document = OpenQcif(path);
        ASSERT_TRUE(opened);
        EXPECT_EQ(document->format().width, 176);
        EXPECT_EQ(document->format().height, 144);
        EXPECT_EQ(ShownFrame(*document), 0);
        // Opening has already read frame 0, so the read position stands one frame past the picture
        // on display.
        EXPECT_EQ(document->readPosition(), kQcifFrame);
        // Attached after opening, so the count below covers the steps alone.
        QSignalSpy redraws(document.get(), &CSequenceDoc::AllViewsUpdated);
        for (int frame = 1; frame <= 9; ++frame) {
            document->JogForward();
            EXPECT_EQ(ShownFrame(*document), frame);
        }
        // At the end Jog Forward reads nothing but still redraws the same frame.
        document->JogForward();
        EXPECT_EQ(ShownFrame(*document), 9);
        EXPECT_EQ(document->readPosition(), 10 * kQcifFrame);
        // Nine steps that read a frame and one at the end that read none.
        EXPECT_EQ(redraws.count(), 10);
        // The playback step differs from Jog Forward at the end: it returns false and sends no
        // redraw, which is how a playing view learns to stop.
        EXPECT_FALSE(document->StepForPlayback());
        EXPECT_EQ(redraws.count(), 10);
    }
}

TEST_F(SequenceDocTest, JogBackwardAtTheFirstFrameDoesNothing) {
    auto document = OpenQcif(WriteSequence(folder, "clip.yuv", 176, 144, 3));
    ASSERT_TRUE(opened);
    QSignalSpy redraws(document.get(), &CSequenceDoc::AllViewsUpdated);
    document->JogBackward();
    // Unlike Jog Forward at the last frame, stepping back at the first one does not even redraw.
    EXPECT_EQ(redraws.count(), 0);
    EXPECT_EQ(ShownFrame(*document), 0);
    document->JogForward();
    document->JogForward();
    EXPECT_EQ(ShownFrame(*document), 2);
    document->JogBackward();
    EXPECT_EQ(ShownFrame(*document), 1);
    document->JogBackward();
    EXPECT_EQ(ShownFrame(*document), 0);
    // Two steps forward and two back; the refused step at the top adds nothing.
    EXPECT_EQ(redraws.count(), 4);
    document->RewindToFirstFrame();
    EXPECT_EQ(ShownFrame(*document), 0);
    // Rewinding reads frame 0 again, so the position is one frame in and not 0.
    EXPECT_EQ(document->readPosition(), kQcifFrame);
}

TEST_F(SequenceDocTest, FileShorterThanOneFrameOpensBlack) {
    // No whole frame, only 38015 loose bytes, one short of a picture. Opening still succeeds.
    auto document = OpenQcif(WriteSequence(folder, "short.yuv", 176, 144, 0, kQcifFrame - 1));
    ASSERT_TRUE(opened);
    // The partial frame is not consumed, and a later step leaves the position at 0 too.
    EXPECT_EQ(document->readPosition(), 0);
    const auto& picture = document->displayPicture();
    EXPECT_EQ(picture.size(), 176u * 144u);
    // The display buffer holds one 16-bit value per pixel, and 0 is black.
    EXPECT_TRUE(std::all_of(picture.begin(), picture.end(), [](uint16_t p) { return p == 0; }));
    document->JogForward();
    EXPECT_EQ(document->readPosition(), 0);
}

TEST_F(SequenceDocTest, UntitledDocumentReadsNothing) {
    CSequenceDoc document(profile, messages);
    // A document with no file already has a format, CIF, so its picture and image exist and can be
    // drawn.
    EXPECT_EQ(document.format().width, 352);
    EXPECT_EQ(document.format().height, 288);
    EXPECT_EQ(document.format().formatCode, 2);
    EXPECT_FALSE(document.ReadNextFrame());
    EXPECT_FALSE(document.SeekFirstFrame());
    QSignalSpy redraws(&document, &CSequenceDoc::AllViewsUpdated);
    document.JogForward();
    // The redraw is sent although there was nothing to read, as at the end of a file.
    EXPECT_EQ(redraws.count(), 1);
    EXPECT_EQ(document.DisplayImage().pixel(0, 0), qRgb(0, 0, 0));
}

TEST_F(SequenceDocTest, CancelOpensNothingAndWritesNothing) {
    const QString path = WriteSequence(folder, "clip.yuv", 176, 144, 1);
    CSequenceDoc document(profile, messages);
    WhenModalAppears([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    EXPECT_FALSE(document.OnOpenDocument(path));
    EXPECT_FALSE(document.sourceFile());
    // The profile file does not exist before the test, so a cancelled dialog must not have caused
    // it to be written.
    EXPECT_FALSE(QFile::exists(folder.filePath("profile.json")));
}

TEST_F(SequenceDocTest, MissingFileFailsWithTheFrameworkMessageBeforeTheDimensionsAreAsked) {
    CSequenceDoc document(profile, messages);
    bool asked = false;
    // A guarded pointer, because the watch may already be gone when the test deletes it; it then
    // reads null, and deleting null does nothing.
    const QPointer<QObject> watch = WhenModalAppears([&asked](QWidget* modal) {
        asked = true;
        qobject_cast<QDialog*>(modal)->reject();
    });
    EXPECT_FALSE(document.OnOpenDocument(folder.filePath("missing.yuv")));
    // The callback refers to the local variable asked, so the watch must not outlive this test.
    delete watch.data();
    EXPECT_FALSE(asked);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find("Cannot find this file."), std::string::npos);
}

TEST_F(SequenceDocTest, TheDimensionsDialogNamesTheFile) {
    const QString path = WriteSequence(folder, "clip.yuv", 176, 144, 1);
    CSequenceDoc document(profile, messages);
    QString title;
    WhenModalAppears([&title](QWidget* modal) {
        // The title can be read only while the dialog is up, so it is copied out before the dialog
        // is rejected.
        title = modal->windowTitle();
        qobject_cast<QDialog*>(modal)->reject();
    });
    EXPECT_FALSE(document.OnOpenDocument(path));
    EXPECT_EQ(title, "clip.yuv - Enter Sequence Dimensions and Format");
}

TEST_F(SequenceDocTest, ReadsFromItsOwnPositionWhenAJobMovedTheSharedFile) {
    auto document = OpenQcif(WriteSequence(folder, "clip.yuv", 176, 144, 4));
    ASSERT_TRUE(opened);
    // This is the document's own open file, not a second one, so moving its position here moves it
    // for the document as well.
    std::shared_ptr<SourceFile> shared = document->sourceFile();
    ASSERT_TRUE(shared->SeekToStart());
    std::vector<char> scratch(3 * kQcifFrame);
    // Leaves the file at byte 114048, the start of frame 3. The document's next frame is 1, at
    // byte 38016, so a step that trusted the file's position would show frame 3.
    ASSERT_EQ(shared->Read(scratch.data(), static_cast<int32_t>(scratch.size())), 3 * kQcifFrame);
    document->JogForward();
    EXPECT_EQ(ShownFrame(*document), 1);
}

TEST_F(SequenceDocTest, HandedOverFileOutlivesTheDocument) {
    std::shared_ptr<SourceFile> shared;
    {
        auto document = OpenQcif(WriteSequence(folder, "clip.yuv", 176, 144, 2));
        ASSERT_TRUE(opened);
        shared = document->sourceFile();
        // Drops the document's hold on the file before the document itself goes; from here on the
        // shared pointer in the test keeps it open.
        document->DeleteContents();
    }
    ASSERT_TRUE(shared->IsOpen());
    ASSERT_TRUE(shared->SeekToStart());
    char first = 0;
    EXPECT_EQ(shared->Read(&first, 1), 1);
    // Luma comes first in a frame, so byte 0 of the file is a luma sample of frame 0.
    EXPECT_EQ(static_cast<uint8_t>(first), FrameLuma(0));
}

TEST_F(SequenceDocTest, BuffersFollowTheDimensions) {
    CSequenceDoc document(profile, messages);
    // The initializers give format code, width and height in that order. This size is accepted,
    // and the refusals below are measured against it.
    EXPECT_TRUE(document.SetFormat({2, 4096, 2304, 0}));
    EXPECT_EQ(document.displayPicture().size(), 4096u * 2304u);
    EXPECT_EQ(document.DisplayImage().size(), QSize(4096, 2304));
    // The first entry is two samples wider than the accepted size and still even, so its size
    // alone refuses it. The others are zero, negative or odd; 4:2:0 chroma has half the samples in
    // both directions, so odd sizes do not divide.
    const SequenceFormat refused[] = {
        {2, 4098, 2304, 0}, {2, 0, 144, 0},   {2, 176, -144, 0},
        {2, 177, 144, 0},   {2, 176, 143, 0}, {2, INT32_MIN, 144, 0},
    };
    for (const SequenceFormat& format : refused) {
        EXPECT_FALSE(document.SetFormat(format)) << format.width << "x" << format.height;
        // A refused format must leave the earlier one in force, not half of the new one.
        EXPECT_EQ(document.format().width, 4096);
    }
}

TEST_F(SequenceDocTest, CifSequenceOfOtherSizeReadsWholeFrames) {
    const QString path = WriteSequence(folder, "cif.yuv", 352, 288, 2);
    auto document = std::make_unique<CSequenceDoc>(profile, messages);
    // The fixture's helper picks QCIF, so this test answers the dialog itself. A CIF picture takes
    // 152064 bytes, and frame 1 is found only if reading uses that length.
    AnswerDimensionsDialog("352 x 288 - CIF");
    ASSERT_TRUE(document->OnOpenDocument(path));
    EXPECT_EQ(ShownFrame(*document), 0);
    document->JogForward();
    EXPECT_EQ(ShownFrame(*document), 1);
}

}  // namespace

namespace {

// Fails and closes any dialog that comes up where none should.
QObject* NoDialogExpected() {
    return WhenModalAppears([](QWidget* modal) {
        ADD_FAILURE() << "a dialog came up: " << modal->metaObject()->className();
        // Closing the dialog lets the blocked call return, so the test fails instead of hanging.
        modal->close();
    });
}

TEST_F(SequenceDocTest, AY4mFileOpensWithoutTheDialogAndStepsAndJumps) {
    const QString path =
        WriteY4mSequence(folder, "clip.y4m", 176, 144, 10, "YUV4MPEG2 W176 H144 F25:1 Ip\n");
    QPointer<QObject> watchdog = NoDialogExpected();
    auto document = std::make_unique<CSequenceDoc>(profile, messages);
    ASSERT_TRUE(document->OnOpenDocument(path));
    // The watch is removed once opening is over, so it cannot close a dialog that a later test
    // expects.
    delete watchdog.data();
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(document->format().width, 176);
    EXPECT_EQ(document->format().height, 144);
    // Asserted, because the next line reads through the pointer.
    ASSERT_NE(document->y4mHeader(), nullptr);
    EXPECT_EQ(document->y4mHeader()->rateNumerator, 25);
    EXPECT_EQ(document->pictureCount(), 10);
    EXPECT_EQ(document->leftoverBytes(), 0);
    EXPECT_EQ(ShownFrame(*document), 0);
    document->JogForward();
    EXPECT_EQ(ShownFrame(*document), 1);
    EXPECT_TRUE(document->GoToPicture(9));
    EXPECT_EQ(ShownFrame(*document), 9);
    EXPECT_EQ(document->currentPicture(), 9);
    document->JogBackward();
    EXPECT_EQ(ShownFrame(*document), 8);
    // Ten pictures are numbered 0 to 9, so 10 and -1 are both just outside. A refused jump keeps
    // the picture on display.
    EXPECT_FALSE(document->GoToPicture(10));
    EXPECT_FALSE(document->GoToPicture(-1));
    EXPECT_EQ(ShownFrame(*document), 8);
    document->RewindToFirstFrame();
    EXPECT_EQ(ShownFrame(*document), 0);
    document->JogBackward();
    EXPECT_EQ(ShownFrame(*document), 0);
}

TEST_F(SequenceDocTest, DamagedOrUnsupportedY4mFilesAreRefusedSayingWhy) {
    const struct {
        QByteArray header;
        // Part of the expected message; it also labels the round in a failure report.
        const char* says;
    } cases[] = {
        {"YUV4MPEG2 W176 H144 C422\n", "chroma format 422 is not supported: only 4:2:0"},
        {"YUV4MPEG2 W176 H144 C444alpha\n", "chroma format 444alpha is not supported"},
        {"YUV4MPEG2 W176 H144 F30", "no ratio"},
        {"YUV4MPEG2 W176 X\n", "no height"},
        {"YUV4MPEG2 W8192 H8192\n", "larger than"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        // The recorder is shared by the rounds, and each one expects exactly one message.
        messages.texts.clear();
        const QString path = WriteY4mSequence(folder, "bad.y4m", 176, 144, 2, c.header);
        QPointer<QObject> watchdog = NoDialogExpected();
        auto document = std::make_unique<CSequenceDoc>(profile, messages);
        EXPECT_FALSE(document->OnOpenDocument(path));
        delete watchdog.data();
        ASSERT_EQ(messages.texts.size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // message begins with the file's name.
        EXPECT_EQ(messages.texts[0].rfind("bad.y4m: ", 0), 0u) << messages.texts[0];
        EXPECT_NE(messages.texts[0].find(c.says), std::string::npos) << messages.texts[0];
        // A refused file is not kept open.
        EXPECT_EQ(document->sourceFile(), nullptr);
    }
}

TEST_F(SequenceDocTest, TheDialogStartsFromTheSizeTheNameTells) {
    const struct {
        const char* name;
        const char* preset;
        const char* width;
        const char* height;
    } cases[] = {
        {"akiyo_cif.yuv", "352 x 288 - CIF", "352", "288"},
        {"BQSquare_416x240_60.yuv", "other", "416", "240"},
        // Nothing in the name: the remembered QCIF preset stays.
        {"clip.yuv", "176 x 144 - QCIF", "176", "144"},
    };
    // Preset 0 is QCIF, as the third case shows.
    profile.WriteProfileInt(CSeqResolutionFrm::kSection, CSeqResolutionFrm::kResolutionKey, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The content is a single 16 x 16 picture and matches none of the expected sizes, so they
        // can come only from the name or the profile.
        const QString path = WriteSequence(folder, c.name, 16, 16, 1);
        QString preset, width, height;
        WhenModalAppears([&](QWidget* modal) {
            auto* dialog = qobject_cast<CSeqResolutionFrm*>(modal);
            ASSERT_NE(dialog, nullptr);
            preset = dialog->presetBox()->currentText();
            width = dialog->widthEdit()->text();
            height = dialog->heightEdit()->text();
            // Each round cancels, so the sizes taken from the first two names are not remembered
            // and the third still finds QCIF.
            dialog->reject();
        });
        CSequenceDoc document(profile, messages);
        EXPECT_FALSE(document.OnOpenDocument(path));
        EXPECT_EQ(preset, c.preset);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

TEST_F(SequenceDocTest, BytesLeftOverAfterTheLastPictureArePointedOut) {
    auto exact = OpenQcif(WriteSequence(folder, "exact.yuv", 176, 144, 3));
    ASSERT_TRUE(opened);
    EXPECT_TRUE(messages.texts.empty());
    // Three pictures and 100 bytes make 114148 bytes; 114148 less 3 x 38016 leaves the 100
    // reported.
    auto sheared = OpenQcif(WriteSequence(folder, "sheared.yuv", 176, 144, 3, 100));
    ASSERT_TRUE(opened);
    EXPECT_EQ(sheared->leftoverBytes(), 100);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0],
              "sheared.yuv: 100 bytes are left over after the last whole picture of 176 x 144 "
              "(3 pictures); they are not shown. Is the size right?");
}

TEST_F(SequenceDocTest, ChangeSizeRereadsAtThePicturesThatStillExist) {
    // Ten QCIF pictures are two whole CIF pictures and a half.
    auto document = OpenQcif(WriteSequence(folder, "clip.yuv", 176, 144, 10));
    ASSERT_TRUE(opened);
    document->GoToPicture(1);
    QString shownPreset;
    WhenModalAppears([&](QWidget* modal) {
        auto* dialog = qobject_cast<CSeqResolutionFrm*>(modal);
        ASSERT_NE(dialog, nullptr);
        shownPreset = dialog->presetBox()->currentText();
        SelectEntry(dialog->presetBox(), "352 x 288 - CIF");
        dialog->accept();
    });
    ASSERT_TRUE(document->ChangeSize());
    // The dialog starts from the size in use now.
    EXPECT_EQ(shownPreset, "176 x 144 - QCIF");
    EXPECT_EQ(document->format().width, 352);
    EXPECT_EQ(document->pictureCount(), 2);
    // The picture number is kept, not the byte position: picture 1 started at byte 38016 before
    // and starts at 152064 now.
    EXPECT_EQ(document->currentPicture(), 1);
    ASSERT_EQ(messages.texts.size(), 1u);
    // 380160 bytes less two CIF pictures of 152064 leave 76032.
    EXPECT_NE(messages.texts[0].find("76032 bytes are left over"), std::string::npos);

    // Back to QCIF at picture 1, then to CIF from picture 5, which CIF does not have.
    AnswerDimensionsDialog("176 x 144 - QCIF");
    ASSERT_TRUE(document->ChangeSize());
    EXPECT_EQ(document->currentPicture(), 1);
    // CIF has only pictures 0 and 1 here, so number 5 cannot be kept and the document goes back to
    // 0.
    document->GoToPicture(5);
    AnswerDimensionsDialog("352 x 288 - CIF");
    ASSERT_TRUE(document->ChangeSize());
    EXPECT_EQ(document->currentPicture(), 0);

    // Cancel keeps everything.
    WhenModalAppears([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    EXPECT_FALSE(document->ChangeSize());
    EXPECT_EQ(document->format().width, 352);
}

}  // namespace
