/*
 * Checks that the batch program reads MPEG-4 video out of MP4 and AVI containers just as it reads
 * the elementary stream. SetUp encodes a short clip and has ffmpeg copy that stream into both
 * containers, so differences can come only from the wrapping and not from a second encoding. The
 * tests then compare decoded pictures and motion listings with those of the bare stream, and check
 * the refusals: another codec, no video, the source as destination, and a file cut short.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "BatchProcess.h"
#include "support/FfmpegTool.h"
#include "workbench/SampleSequence.h"

namespace {

constexpr FrameGeometry kQcif{176, 144};
// The texts expected below spell this number out, as in "Overall frames: 4" and "of the 4
// pictures", and the pattern [0-3] depends on it too; change them together.
constexpr int kPictures = 4;
constexpr char kEmptyProfile[] = R"({"format": "Tavelin profile 1", "sections": {}})";

QByteArray Contents(const QString& path) {
    // A file that cannot be opened reads as empty, so two missing files compare equal. Pair a
    // comparison with a check of the size or the exit code.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ContainerStreamTest : public testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running, so no test here meets missing
        // containers.
        if (QStandardPaths::findExecutable("ffmpeg").isEmpty()) {
            GTEST_SKIP() << "ffmpeg is not available";
        }
        QFile profile(Path("profile.json"));
        ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
        ASSERT_GT(profile.write(kEmptyProfile), 0);
        // Closing flushes the text to disk; the command is another process and would otherwise
        // find an empty file.
        profile.close();
        ASSERT_TRUE(SampleSequence(kQcif).WriteFile(Path("clip.yuv").toStdString(), kPictures));
        const BatchResult encoded =
            RunBatch({"encode", Path("clip.yuv"), "--size", "176x144", "--rate", "120000", "--dst",
                      Path("clip.m4v"), "--profile", Path("profile.json")});
        ASSERT_EQ(encoded.exitCode, 0) << encoded.err.toStdString();
        // The headers are left only in the container's decoder configuration, as ffmpeg
        // writes MPEG-4 video it encodes itself.
        ASSERT_TRUE(RunFfmpeg(
            {"-i", Path("clip.m4v"), "-c", "copy", "-bsf:v", "remove_extra", Path("clip.mp4")}));
        ASSERT_TRUE(RunFfmpeg({"-i", Path("clip.m4v"), "-c", "copy", Path("clip.avi")}));
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    BatchResult Decode(const QString& stream, const QString& destination) const {
        return RunBatch({"decode", Path(stream), "--dst", Path(destination), "--profile",
                         Path("profile.json")});
    }

    QTemporaryDir dir_;
};

TEST_F(ContainerStreamTest, DecodingAContainerWritesWhatItsElementaryStreamDecodesTo) {
    const BatchResult plain = Decode("clip.m4v", "plain.yuv");
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    const QByteArray expected = Contents(Path("plain.yuv"));
    // One picture takes 176 x 144 luma bytes and two chroma planes of 88 x 72, 38016 in all, so
    // four take 152064. This also rules out comparing the containers with an empty result.
    ASSERT_EQ(expected.size(), int64_t{kPictures} * kQcif.frameSize());
    for (const char* container : {"clip.mp4", "clip.avi"}) {
        const BatchResult result = Decode(container, "out.yuv");
        EXPECT_EQ(result.exitCode, 0) << container << ": " << result.err.toStdString();
        // The line breaks on both sides make the number exact: "Overall frames: 40" would not
        // match.
        EXPECT_TRUE(result.out.contains("\nOverall frames: 4\n")) << container;
        EXPECT_TRUE(Contents(Path("out.yuv")) == expected) << container;
        // Removed so that the second container cannot pass on the pictures the first one left.
        QFile::remove(Path("out.yuv"));
    }
}

TEST_F(ContainerStreamTest, MotionOfAContainerIsThatOfItsElementaryStream) {
    const BatchResult plain = RunBatch({"motion", Path("clip.m4v")});
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    // Makes sure there is motion to compare, since two empty listings would be equal as well.
    ASSERT_TRUE(plain.out.contains("vop 1 P ")) << plain.out.toStdString();
    for (const char* container : {"clip.mp4", "clip.avi"}) {
        const BatchResult result = RunBatch({"motion", Path(container)});
        EXPECT_EQ(result.exitCode, 0) << container << ": " << result.err.toStdString();
        EXPECT_EQ(result.out, plain.out) << container;
    }
}

TEST_F(ContainerStreamTest, AContainerOfAnotherCodecIsRefusedNamingIt) {
    const struct {
        const char* codec;
        const char* file;
    } cases[] = {{"mpeg2video", "other.mp4"}, {"mjpeg", "other.avi"}};
    for (const auto& c : cases) {
        // The picture source is ffmpeg's own test pattern, encoded with the codec of the case, so
        // no input file is needed.
        ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x64:rate=5", "-t", "1", "-c:v",
                               c.codec, Path(c.file)}))
            << c.codec;
        const QString says = Path(c.file) + " holds " + c.codec + " video, not MPEG-4 Part 2";
        const BatchResult decoded = Decode(c.file, "out.yuv");
        EXPECT_EQ(decoded.exitCode, 1) << c.codec;
        EXPECT_TRUE(decoded.err.contains(says)) << decoded.err.toStdString();
        EXPECT_FALSE(decoded.out.contains("Overall frames")) << c.codec;
        // The refusal has to come before the destination is created, not after an empty file is
        // left there.
        EXPECT_FALSE(QFile::exists(Path("out.yuv"))) << c.codec;
        const BatchResult motion = RunBatch({"motion", Path(c.file)});
        EXPECT_EQ(motion.exitCode, 1) << c.codec;
        EXPECT_TRUE(motion.err.contains(says)) << motion.err.toStdString();
        EXPECT_TRUE(motion.out.isEmpty()) << c.codec;
    }
}

TEST_F(ContainerStreamTest, TheContainerIsNoDestination) {
    const QByteArray before = Contents(Path("clip.mp4"));
    const BatchResult result = Decode("clip.mp4", "clip.mp4");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains("The destination " + Path("clip.mp4") + " is the source"))
        << result.err.toStdString();
    // The exit code alone would not show that the source was opened for writing and truncated
    // before the refusal.
    EXPECT_TRUE(Contents(Path("clip.mp4")) == before);
}

TEST_F(ContainerStreamTest, AContainerWithoutVideoIsRefused) {
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "sine=duration=0.2", Path("sound.mp4")}));
    const BatchResult result = Decode("sound.mp4", "out.yuv");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(Path("sound.mp4") + " holds no video stream"))
        << result.err.toStdString();
}

// A container cut short after its index keeps the pictures it holds, and says how many of
// the listed ones it holds; the exit status then fails, as for any input that lost data.
TEST_F(ContainerStreamTest, AContainerCutShortSaysHowManyOfItsListedPicturesItHolds) {
    // The index first, so that the cut leaves it whole.
    ASSERT_TRUE(RunFfmpeg(
        {"-i", Path("clip.m4v"), "-c", "copy", "-movflags", "+faststart", Path("first.mp4")}));
    const QByteArray whole = Contents(Path("first.mp4"));
    QFile cut(Path("cut.mp4"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // Keeps the first six tenths of the bytes, so 10000 would become 6000. How many pictures
    // survive depends on their coded sizes, which is why the test reads the number from the
    // message instead of fixing it.
    cut.write(whole.left(whole.size() * 6 / 10));
    cut.close();
    const BatchResult decoded = Decode("cut.mp4", "out.yuv");
    EXPECT_EQ(decoded.exitCode, 1) << decoded.err.toStdString();
    // The path is escaped because its dots would match any character. The class [0-3] demands that
    // at least one of the four pictures is lost.
    const QRegularExpression says(QRegularExpression::escape(Path("cut.mp4")) +
                                  " holds ([0-3]) of the 4 pictures its index lists");
    const QRegularExpressionMatch match = says.match(decoded.err);
    ASSERT_TRUE(match.hasMatch()) << decoded.err.toStdString();
    EXPECT_TRUE(decoded.out.contains("\nOverall frames: " + match.captured(1) + "\n"))
        << decoded.out.toStdString();
    // The message, the summary and the file must agree: with 2 pictures held, the output is 2 x
    // 38016 = 76032 bytes.
    EXPECT_EQ(Contents(Path("out.yuv")).size(), match.captured(1).toInt() * kQcif.frameSize());
    const BatchResult motion = RunBatch({"motion", Path("cut.mp4")});
    EXPECT_EQ(motion.exitCode, 1) << motion.err.toStdString();
    EXPECT_TRUE(says.match(motion.err).hasMatch()) << motion.err.toStdString();
    // The whole file says nothing of the kind.
    const BatchResult first = Decode("first.mp4", "first.yuv");
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_FALSE(first.err.contains("its index lists")) << first.err.toStdString();
}

// The MPEG-4 track is taken wherever it comes among the video tracks, also behind a larger
// one that a choice of the best video track would take.
TEST_F(ContainerStreamTest, TheMpeg4TrackIsTakenBehindAVideoTrackOfAnotherCodec) {
    // The order of the -map options puts the MPEG-2 track first, and at 352x288 it has four times
    // the area of the clip. Only the second track is copied from the MPEG-4 stream.
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-t", "1", "-i", "testsrc=size=352x288:rate=5", "-i",
                           Path("clip.m4v"), "-map", "0:v", "-map", "1:v", "-c:v:0", "mpeg2video",
                           "-c:v:1", "copy", Path("two.mp4")}));
    const BatchResult plain = Decode("clip.m4v", "plain.yuv");
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    const BatchResult result = Decode("two.mp4", "out.yuv");
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(Contents(Path("out.yuv")) == Contents(Path("plain.yuv")));
}

}  // namespace
