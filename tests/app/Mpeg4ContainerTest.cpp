/*
 * Builds small MP4 files with ffmpeg and opens them as stream windows. A good container must yield
 * its elementary stream byte for byte, one with another codec must be refused with a message, and
 * one cut short must open with a message on what is left. The tests are skipped where ffmpeg is
 * not installed.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>

#include "AppTestFixture.h"
#include "app/CMPEG4Doc.h"
#include "support/FfmpegTool.h"

namespace {

// Rewinds first, since opening may have left the read position anywhere. The length is narrowed to
// 32 bits for Read, which is ample for these short clips.
QByteArray ReadAll(SourceFile& file) {
    QByteArray bytes(static_cast<qsizetype>(file.GetLength()), '\0');
    EXPECT_TRUE(file.SeekToStart());
    EXPECT_EQ(file.Read(bytes.data(), static_cast<int32_t>(bytes.size())), bytes.size());
    return bytes;
}

TEST_F(AppTest, AStreamWindowOnAContainerHoldsItsElementaryStream) {
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty()) {
        GTEST_SKIP() << "ffmpeg is not available";
    }
    Start();
    const QString stream = folder.filePath("clip.m4v");
    const QString container = folder.filePath("clip.mp4");
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x64:rate=5", "-t", "1", "-c:v",
                           "mpeg4", "-f", "m4v", stream}));
    // The filter strips the codec headers from the packets and leaves them in the container's own
    // header. The streams below therefore match only if the document puts those headers back.
    ASSERT_TRUE(RunFfmpeg({"-i", stream, "-c", "copy", "-bsf:v", "remove_extra", container}));
    QFile original(stream);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    auto* document = qobject_cast<CMPEG4Doc*>(app->OpenDocumentFile(container));
    ASSERT_NE(document, nullptr);
    ASSERT_NE(document->sourceFile(), nullptr);
    EXPECT_TRUE(ReadAll(*document->sourceFile()) == original.readAll());
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(AppTest, AStreamWindowRefusesAContainerOfAnotherCodec) {
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty()) {
        GTEST_SKIP() << "ffmpeg is not available";
    }
    Start();
    const QString container = folder.filePath("other.mp4");
    ASSERT_TRUE(RunFfmpeg(
        {"-f", "lavfi", "-i", "testsrc=size=64x64:rate=5", "-t", "1", "-c:v", "mjpeg", container}));
    // A refusal leaves nothing behind: no document, and exactly one message.
    EXPECT_EQ(app->OpenDocumentFile(container), nullptr);
    EXPECT_TRUE(app->documents().empty());
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0],
              (container + " holds mjpeg video, not MPEG-4 Part 2").toStdString());
}

TEST_F(AppTest, AStreamWindowOnAContainerCutShortOpensAndSaysHowManyPicturesItHolds) {
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty()) {
        GTEST_SKIP() << "ffmpeg is not available";
    }
    Start();
    const QString whole = folder.filePath("whole.mp4");
    // Two seconds at 5 pictures a second give 10 pictures. The faststart flag moves the index to
    // the front, so cutting the end loses picture data and keeps the index.
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x64:rate=5", "-t", "2", "-c:v",
                           "mpeg4", "-movflags", "+faststart", whole}));
    QFile file(whole);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QString cut = folder.filePath("cut.mp4");
    QFile cutFile(cut);
    ASSERT_TRUE(cutFile.open(QIODevice::WriteOnly));
    cutFile.write(bytes.left(bytes.size() * 6 / 10));
    cutFile.close();
    ASSERT_NE(app->OpenDocumentFile(cut), nullptr);
    ASSERT_EQ(messages.texts.size(), 1u);
    // The number of pictures left depends on their coded sizes, so just the fixed end of the
    // message is compared.
    EXPECT_NE(messages.texts[0].find(" of the 10 pictures its index lists."), std::string::npos)
        << messages.texts[0];
}

}  // namespace
