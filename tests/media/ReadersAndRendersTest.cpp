/*
 * Checks how readers and renders move picture and sound bytes between files and buffers.
 * ReaderTest writes a known byte pattern, opens it as a SourceFile and reads it through a
 * G_MMFileReader, whose Init sets the layout that later Read calls follow; Read gives a byte
 * count, or -1 when it refuses or has nothing left. RenderTest goes the other way: renders of
 * several types write to one open destination, whose size shows which writes were taken. Two more
 * tests try SourceFile on a pipe and on a failed open.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "media/CEFileSys.h"
#include "media/G_MMFileReader.h"
#include "media/G_MMFileRender.h"
#include "media/SourceFile.h"

namespace {

// A 176 x 144 picture in 4:2:0: 25344 luma bytes and half as many again for chroma.
constexpr int32_t kQcifFrame = 38016;

// source_ is declared after dir_, so it is destroyed first, before the folder and its file are
// removed.
class ReaderTest : public testing::Test {
protected:
    // Writes bytes 0, 1, 2, ... (mod 251) and opens the file as a source.
    void MakeSource(int32_t size) {
        std::vector<char> bytes(static_cast<size_t>(size));
        for (int32_t i = 0; i < size; ++i) {
            // The period of 251 does not divide a picture, so the second picture starts on another
            // value than the first: byte 38016 holds 38016 % 251 = 115.
            bytes[static_cast<size_t>(i)] = static_cast<char>(i % 251);
        }
        QFile file(dir_.filePath("source.bin"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), size);
        file.close();
        ASSERT_EQ(source_.Open(dir_.filePath("source.bin").toStdString()), FileOk);
    }

    QTemporaryDir dir_;
    SourceFile source_;
};

TEST_F(ReaderTest, RawYuvSourceOfTwoPicturesReadsTwiceThenFails) {
    MakeSource(2 * kQcifFrame);
    G_MMFileReader reader(source_);
    ASSERT_TRUE(reader.Init(VIDEO_YUV_FILE, 176, 144));
    ASSERT_NE(reader.videoReader(), nullptr);
    ASSERT_NE(reader.audioReader(), nullptr);
    std::vector<uint8_t> buffer(kQcifFrame);
    EXPECT_EQ(reader.videoReader()->Read(buffer.data(), kQcifFrame), kQcifFrame);
    EXPECT_EQ(reader.videoReader()->Read(buffer.data(), kQcifFrame), kQcifFrame);
    EXPECT_EQ(buffer[0], kQcifFrame % 251);
    EXPECT_EQ(reader.videoReader()->Read(buffer.data(), kQcifFrame), -1);
}

TEST_F(ReaderTest, APartialLastPictureReportsTheWholeLayoutOverTheOldTail) {
    MakeSource(kQcifFrame + kQcifFrame / 2);
    G_MMFileReader reader(source_);
    reader.Init(VIDEO_YUV_FILE, 176, 144);
    std::vector<uint8_t> buffer(kQcifFrame);
    ASSERT_EQ(reader.videoReader()->Read(buffer.data(), kQcifFrame), kQcifFrame);
    const uint8_t firstTail = buffer.back();
    // Only 19008 bytes are left, so this read replaces the first half of the buffer while the
    // second half keeps the first picture's bytes; the last one stays at 38015 % 251 = 114.
    ASSERT_EQ(reader.videoReader()->Read(buffer.data(), kQcifFrame), kQcifFrame);
    EXPECT_EQ(buffer[0], kQcifFrame % 251);
    EXPECT_EQ(buffer.back(), firstTail);
}

TEST_F(ReaderTest, ByteStreamsReadWhatIsThere) {
    MakeSource(1000);
    G_MMFileReader reader(source_);
    reader.Init(VIDEO_MP4U_FILE, 0, 0);
    std::vector<uint8_t> buffer(2097152);
    // A byte stream has no picture to fill, so a short read reports its true count, 1000, unlike
    // the partial picture of a raw file.
    EXPECT_EQ(reader.videoReader()->Read(buffer.data(), 2097152), 1000);
    EXPECT_EQ(reader.videoReader()->Read(buffer.data(), 2097152), -1);
}

TEST_F(ReaderTest, PgmLayoutNeedsTheExtraByteOfEveryPicture) {
    // 4x2 picture: 8 luma bytes, one row of 2 U and 2 V bytes interleaved, one extra.
    const int32_t perPicture = 8 + 4 + 1;
    MakeSource(2 * perPicture);
    G_MMFileReader reader(source_);
    reader.Init(VIDEO_PGM_FILE, 4, 2);
    std::vector<uint8_t> buffer(12);
    EXPECT_EQ(reader.videoReader()->Read(buffer.data(), 12), 12);
    const std::vector<uint8_t> expected{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    EXPECT_EQ(buffer, expected);  // U then V rows stay in file order for one chroma row
    EXPECT_EQ(reader.videoReader()->Read(buffer.data(), 12), 12);
    // Byte 12 of the file is the extra one; had it not been skipped, this picture would start with
    // 12 instead of 13.
    EXPECT_EQ(buffer[0], 13);
    EXPECT_EQ(reader.videoReader()->Read(buffer.data(), 12), -1);
}

TEST_F(ReaderTest, PgmRowsAreSplitIntoUAndVPlanes) {
    // 4x4: two chroma rows, each "U U V V" in the file.
    MakeSource(16 + 8 + 1);
    G_MMFileReader reader(source_);
    reader.Init(VIDEO_PGM_FILE, 4, 4);
    std::vector<uint8_t> buffer(24);
    ASSERT_EQ(reader.videoReader()->Read(buffer.data(), 24), 24);
    // After luma 0 to 15 the file holds U 16 17, V 18 19, U 20 21, V 22 23. Two chroma rows are
    // the least that can tell split planes from file order.
    const std::vector<uint8_t> chroma(buffer.begin() + 16, buffer.end());
    EXPECT_EQ(chroma, (std::vector<uint8_t>{16, 17, 20, 21, 18, 19, 22, 23}));
}

TEST_F(ReaderTest, PnmLayoutReadsThreeBytesPerPixelAndTheExtraByte) {
    MakeSource(4 * 2 * 3 + 1);
    G_MMFileReader reader(source_);
    reader.Init(VIDEO_PNM_FILE, 4, 2);
    std::vector<uint8_t> buffer(24);
    EXPECT_EQ(reader.videoReader()->Read(buffer.data(), 24), 24);
    EXPECT_EQ(reader.videoReader()->Read(buffer.data(), 24), -1);
}

TEST_F(ReaderTest, APictureLargerThanTheBufferIsRefusedUnwritten) {
    MakeSource(kQcifFrame);
    G_MMFileReader reader(source_);
    reader.Init(VIDEO_YUV_FILE, 176, 144);
    std::vector<uint8_t> buffer(100, 0xEE);
    EXPECT_EQ(reader.videoReader()->Read(buffer.data(), 100), -1);
    // A picture cut to fit would have overwritten the 0xEE fill from its first byte.
    EXPECT_EQ(buffer, std::vector<uint8_t>(100, 0xEE));
}

TEST_F(ReaderTest, AudioAndMismatchedTypes) {
    MakeSource(100);
    {
        G_MMFileReader reader(source_);
        reader.Init(AUDIO_PCM_FILE, 0, 0);
        std::vector<uint8_t> buffer(320);
        // Audio reading never reports the end of the file.
        EXPECT_EQ(reader.audioReader()->Read(buffer.data(), 320), 320);
        EXPECT_EQ(reader.audioReader()->Read(buffer.data(), 320), 320);
        EXPECT_EQ(reader.audioReader()->Read(buffer.data(), 0), -1);
        EXPECT_EQ(reader.videoReader()->Read(buffer.data(), 320), -1);
    }
    G_MMFileReader reader(source_);
    reader.Init(VIDEO_YUV_FILE, 4, 4);
    std::vector<uint8_t> buffer(64);
    EXPECT_EQ(reader.audioReader()->Read(buffer.data(), 64), -1);
    EXPECT_EQ(reader.videoReader()->Read(buffer.data(), 0), -1);
    EXPECT_EQ(reader.videoReader()->Rewind(), -1);
    EXPECT_EQ(reader.audioReader()->Rewind(), -1);
    EXPECT_EQ(reader.videoReader()->Reposition(0), -1);
}

TEST_F(ReaderTest, DeletingAReaderLeavesTheSourceOpenAtItsStart) {
    MakeSource(3 * kQcifFrame);
    std::vector<uint8_t> buffer(kQcifFrame);
    {
        G_MMFileReader reader(source_);
        reader.Init(VIDEO_YUV_FILE, 176, 144);
        reader.videoReader()->Read(buffer.data(), kQcifFrame);
        reader.videoReader()->Read(buffer.data(), kQcifFrame);
    }
    ASSERT_TRUE(source_.IsOpen());
    EXPECT_EQ(source_.Read(buffer.data(), 4), 4);
    // The second picture left 115 here, and a source still standing behind it would give 230, so
    // the 0 shows a read from the file's start.
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[3], 3);
}

TEST(SourceFile, APictureArrivingInPiecesIsReadWhole) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // A pipe that holds a tenth of a picture at most: the writer can only go on once the
    // reader has taken what is there, so the picture arrives in pieces whatever the timing.
    const int capacity = ::fcntl(fds[1], F_SETPIPE_SZ, 4096);
    // The kernel rounds the size up to whole pages, so the capacity may exceed 4096; it has to
    // stay below one picture, or the writer would never need to wait for the reader.
    ASSERT_GE(capacity, 4096);
    ASSERT_LT(capacity, kQcifFrame);
    SourceFile source;
    // The source opens the pipe by path and so holds a descriptor of its own; the test's read end
    // can then be closed.
    ASSERT_EQ(source.Open("/dev/fd/" + std::to_string(fds[0])), FileOk);
    ::close(fds[0]);
    std::thread writer([fd = fds[1]] {
        std::vector<uint8_t> chunk(kQcifFrame / 3, 9);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(::write(fd, chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
        }
        ::close(fd);
    });
    G_MMFileReader reader(source);
    reader.Init(VIDEO_YUV_FILE, 176, 144);
    std::vector<uint8_t> buffer(kQcifFrame, 0);
    EXPECT_EQ(reader.videoReader()->Read(buffer.data(), kQcifFrame), kQcifFrame);
    EXPECT_EQ(buffer.back(), 9);
    // The thread must be joined before its object is destroyed, or the program terminates; the
    // full read above has let its last write finish.
    writer.join();
}

TEST(SourceFile, OpenFailuresAndClosedReads) {
    SourceFile source;
    EXPECT_EQ(source.Open("/nonexistent/tavelin/file.yuv"), FileNotFound);
    EXPECT_FALSE(source.IsOpen());
    uint8_t byte = 0;
    EXPECT_EQ(source.Read(&byte, 1), -1);
    EXPECT_EQ(source.GetLength(), -1);
    EXPECT_FALSE(source.SeekToStart());
}

class RenderTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(destination_.Open(dir_.filePath("out.bin").toStdString(), true), FileOk);
    }
    int64_t WrittenBytes() { return destination_.GetSize(); }

    QTemporaryDir dir_;
    CEFileSys destination_{false};
};

TEST_F(RenderTest, VideoRenderWritesOnlyVideoTypes) {
    const std::vector<uint8_t> bytes(10, 1);
    for (const MediaFileType type : {VIDEO_MP4U_FILE, VIDEO_YUV_FILE}) {
        G_MMFileRender render(destination_, true);
        // Made with true, a render has no audio side; made with false it has both, as the next
        // test uses.
        EXPECT_EQ(render.AudioRender(), nullptr);
        render.SetType(type);
        EXPECT_TRUE(render.VideoRender()->Write(bytes.data(), 10));
    }
    for (const MediaFileType type : {VIDEO_PGM_FILE, VIDEO_RAW_FILE, AUDIO_PCM_FILE}) {
        G_MMFileRender render(destination_, true);
        render.SetType(type);
        EXPECT_FALSE(render.VideoRender()->Write(bytes.data(), 10));
    }
    // Ten bytes from each of the two types taken; the three refused types added none.
    EXPECT_EQ(WrittenBytes(), 20);
}

TEST_F(RenderTest, AudioRenderAndTheUnsetType) {
    const std::vector<uint8_t> bytes(10, 1);
    G_MMFileRender unset(destination_, false);
    // Until SetType is called neither side writes, though both exist.
    EXPECT_FALSE(unset.VideoRender()->Write(bytes.data(), 10));
    EXPECT_FALSE(unset.AudioRender()->Write(bytes.data(), 10));

    G_MMFileRender render(destination_, false);
    ASSERT_NE(render.AudioRender(), nullptr);
    render.SetType(AUDIO_G729_FILE);
    EXPECT_TRUE(render.AudioRender()->Write(bytes.data(), 10));
    EXPECT_FALSE(render.VideoRender()->Write(bytes.data(), 10));
    EXPECT_EQ(WrittenBytes(), 10);
    // The render leaves the destination open for the job to close.
    EXPECT_TRUE(destination_.IsOpen());
}

}  // namespace
