#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "BatchProcess.h"

namespace {

constexpr int kQcifFrame = 38016;

class CopyCommandTest : public testing::Test {
protected:
    QString MakeSource(int bytes) {
        const QString path = dir_.filePath("source.yuv");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray content(bytes, '\0');
        for (int i = 0; i < bytes; ++i) {
            content[i] = static_cast<char>((i * 7) % 256);
        }
        file.write(content);
        return path;
    }

    QTemporaryDir dir_;
};

TEST_F(CopyCommandTest, CopiesEveryWholePictureAndLeavesAPartialTail) {
    const QString source = MakeSource(3 * kQcifFrame + 100);
    const QString destination = dir_.filePath("copy.yuv");
    const BatchResult result =
        RunBatch({"copy", source, "--size", "176x144", "--dst", destination});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains("Copied 3 pictures")) << result.out.toStdString();
    QFile in(source);
    QFile out(destination);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), in.read(3 * kQcifFrame));
}

TEST_F(CopyCommandTest, AFullDeviceIsAFailureWithAClearMessage) {
    if (!QFile::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    const QString source = MakeSource(3 * kQcifFrame);
    const BatchResult result =
        RunBatch({"copy", source, "--size", "176x144", "--dst", "/dev/full"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains("the disk is full")) << result.err.toStdString();
    EXPECT_FALSE(result.out.contains("Copied"));
}

TEST_F(CopyCommandTest, BadCommandLinesAreRefusedWithTheReason) {
    const QString source = MakeSource(kQcifFrame);
    const struct {
        QStringList arguments;
        int exitCode;
        const char* says;
    } cases[] = {
        {{"copy", source, "--size", "176", "--dst", dir_.filePath("x")}, 2, "WIDTHxHEIGHT"},
        {{"copy", source, "--size", "0x144", "--dst", dir_.filePath("x")}, 2, "WIDTHxHEIGHT"},
        {{"copy", source, "--dst", dir_.filePath("x")}, 2, "--size"},
        {{"copy", "--size", "176x144", "--dst", dir_.filePath("x")}, 2, "SOURCE"},
        {{"copy", source, "--size", "176x144", "--dst", dir_.filePath("x"), "--bogus"}, 2, "bogus"},
        {{"copy", dir_.filePath("missing.yuv"), "--size", "176x144", "--dst", dir_.filePath("x")},
         1,
         "no such file"},
        {{"copy", source, "--size", "176x144", "--dst", dir_.filePath("no/dir/x")},
         1,
         "cannot create"},
        {{"frobnicate"}, 2, "unknown command"},
        {{}, 2, "Usage"},
    };
    for (const auto& c : cases) {
        const BatchResult result = RunBatch(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(result.err.contains(c.says))
            << c.arguments.join(' ').toStdString() << ": " << result.err.toStdString();
    }
}

TEST(BatchCommand, HelpAndVersion) {
    const BatchResult help = RunBatch({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("copy"));
    const BatchResult version = RunBatch({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith("tavelin-batch "));
    const BatchResult copyHelp = RunBatch({"copy", "--help"});
    EXPECT_EQ(copyHelp.exitCode, 0);
    EXPECT_TRUE(copyHelp.out.contains("--size"));
}

}  // namespace
