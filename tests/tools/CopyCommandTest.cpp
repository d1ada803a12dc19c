/*
 * Tests the copy command from outside, through exit code, output and the files it leaves, and then
 * checks help and usage for the whole program. The fixture makes raw sources with a known byte
 * pattern, so a copy can be compared byte for byte. The copy cases cover whole pictures with a
 * partial tail, failures on files and devices, a destination that is the source, and the way
 * through .y4m and back. The usage checks take the command names from the program's own help, so a
 * newly listed command is covered without a change here.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "BatchProcess.h"

namespace {

// 176 * 144 luma bytes and two chroma planes of 88 * 72: 25344 + 2 * 6336 = 38016.
constexpr int kQcifFrame = 38016;

class CopyCommandTest : public testing::Test {
protected:
    // Writes source.yuv anew on each call. The pattern repeats after 256 bytes and 38016 % 256 =
    // 128, so the second picture starts with byte 128 where the first starts with 0, and mixing
    // them up would show.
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

    QByteArray Content(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }

    QTemporaryDir dir_;
};

TEST_F(CopyCommandTest, CopiesEveryWholePictureAndLeavesAPartialTail) {
    // The 100 bytes after the third picture are too few for a fourth.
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
    // Reads only the three whole pictures of the source, so a copied tail would make the
    // destination too long.
    EXPECT_EQ(out.readAll(), in.read(3 * kQcifFrame));
}

TEST_F(CopyCommandTest, AFullDeviceIsAFailureWithAClearMessage) {
    // On Linux a write to /dev/full fails with ENOSPC, which gives a full disk without filling
    // one.
    if (!QFile::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    const QString source = MakeSource(3 * kQcifFrame);
    const BatchResult result =
        RunBatch({"copy", source, "--size", "176x144", "--dst", "/dev/full"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains("the disk is full")) << result.err.toStdString();
    // A failed write must not be followed by the success line.
    EXPECT_FALSE(result.out.contains("Copied"));
}

TEST_F(CopyCommandTest, BadCommandLinesAreRefusedWithTheReason) {
    const QString source = MakeSource(kQcifFrame);
    // Exit code 2 stands for a command line that can't be used, 1 for a proper one whose files
    // fail.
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
        // For the empty command line this expects the usage text on standard error, whereas --help
        // prints it to standard output.
        EXPECT_TRUE(result.err.contains(c.says))
            << c.arguments.join(' ').toStdString() << ": " << result.err.toStdString();
    }
}

TEST_F(CopyCommandTest, ADestinationThatIsTheSourceIsRefusedAndTheSourceKept) {
    const QString source = MakeSource(2 * kQcifFrame);
    const QByteArray before = Content(source);
    // The folder has to exist for "sub/../source.yuv" to resolve.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("sub"));
    ASSERT_TRUE(QFile::link(source, dir_.filePath("link.yuv")));
    // Three spellings of one file: the same text, a symbolic link and a detour through a folder.
    // Comparing the path strings would catch only the first.
    const QString destinations[] = {source, dir_.filePath("link.yuv"),
                                    dir_.filePath("sub/../source.yuv")};
    for (const QString& destination : destinations) {
        const BatchResult result =
            RunBatch({"copy", source, "--size", "176x144", "--dst", destination});
        EXPECT_EQ(result.exitCode, 1) << destination.toStdString();
        EXPECT_TRUE(
            result.err.contains("the destination " + destination + " is the source " + source))
            << result.err.toStdString();
        EXPECT_FALSE(result.out.contains("Copied")) << destination.toStdString();
        // Checked in each round, because opening the destination for writing would empty the
        // source before a byte is read.
        EXPECT_EQ(Content(source), before) << destination.toStdString();
    }
}

TEST_F(CopyCommandTest, FileProblemsSayWhatIsWrong) {
    const QString source = MakeSource(kQcifFrame);
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder"));
    const QString folder = dir_.filePath("folder");
    const QString out = dir_.filePath("out.yuv");
    // The message has to name the path, the direction (open or create) and the cause; in the last
    // case a plain file stands where a folder is needed.
    const struct {
        QString source;
        QString destination;
        QString says;
    } cases[] = {
        {folder, out, "cannot open " + folder + ": it is a folder"},
        {source, folder, "cannot create " + folder + ": it is a folder"},
        {source, dir_.filePath("no/dir/x.yuv"),
         "cannot create " + dir_.filePath("no/dir/x.yuv") + ": the folder " +
             dir_.filePath("no/dir") + " does not exist"},
        {dir_.filePath("no/s.yuv"), out,
         "cannot open " + dir_.filePath("no/s.yuv") + ": the folder " + dir_.filePath("no") +
             " does not exist"},
        {source, source + "/x.yuv",
         "cannot create " + source + "/x.yuv: " + source + " is not a folder"},
    };
    for (const auto& c : cases) {
        const BatchResult result =
            RunBatch({"copy", c.source, "--size", "176x144", "--dst", c.destination});
        EXPECT_EQ(result.exitCode, 1) << c.says.toStdString();
        EXPECT_TRUE(result.err.contains(c.says))
            << c.says.toStdString() << ": " << result.err.toStdString();
        // Where out is the destination the source can't be opened, so that has to be noticed
        // before out is created.
        EXPECT_FALSE(QFile::exists(out)) << c.says.toStdString();
    }
}

// The subcommands as the program lists them.
QStringList ListedCommands() {
    const BatchResult help = RunBatch({"--help"});
    QStringList names;
    // Lines are skipped until the "Commands:" heading; after it each indented line gives one name,
    // and the first line without indentation ends the list.
    bool listing = false;
    for (const QString& line : help.out.split('\n')) {
        if (line == "Commands:") {
            listing = true;
        } else if (listing && line.startsWith("  ")) {
            // simplified() drops the indentation, so the first field is the command's name and not
            // an empty string.
            names << line.simplified().section(' ', 0, 0);
        } else if (listing) {
            break;
        }
    }
    return names;
}

TEST(BatchCommand, EveryUsageLineNamesItsSubcommand) {
    const QStringList names = ListedCommands();
    // With an empty list the loop below would pass without checking anything.
    ASSERT_TRUE(names.contains("copy")) << names.join(' ').toStdString();
    for (const QString& name : names) {
        const QString usage = "Usage: tavelin-batch " + name + " [options]";
        const BatchResult help = RunBatch({name, "--help"});
        EXPECT_EQ(help.exitCode, 0) << name.toStdString();
        EXPECT_TRUE(help.out.startsWith(usage)) << help.out.section('\n', 0, 0).toStdString();
        const BatchResult wrong = RunBatch({name, "--no-such-flag"});
        EXPECT_EQ(wrong.exitCode, 2) << name.toStdString();
        // For a wrong flag the usage goes to standard error after the complaint, hence the newline
        // in front; with --help it opens standard output.
        EXPECT_TRUE(wrong.err.contains("\n" + usage)) << wrong.err.toStdString();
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

namespace {

// Raw to .y4m and back, the size taken from the name, gives the whole pictures again.
TEST_F(CopyCommandTest, ConvertsBetweenRawAndY4mTakingTheSizeFromTheName) {
    const QString source = dir_.filePath("clip_qcif.yuv");
    // The name now carries the size, "qcif" for 176x144, and no --size is given.
    QFile::rename(MakeSource(3 * kQcifFrame + 100), source);
    const QString y4m = dir_.filePath("clip.y4m");
    const BatchResult there = RunBatch({"copy", source, "--dst", y4m});
    ASSERT_EQ(there.exitCode, 0) << there.err.toStdString();
    EXPECT_TRUE(there.err.contains("size 176x144 taken from the file name"))
        << there.err.toStdString();
    const QByteArray written = Content(y4m);
    EXPECT_TRUE(written.startsWith("YUV4MPEG2 W176 H144 "));
    // Picture bytes can't add to this count: each is 7 above the one before it, modulo 256, while
    // "F" and "R" are 12 apart.
    EXPECT_EQ(written.count("FRAME\n"), 3);

    const QString back = dir_.filePath("back.yuv");
    // No size is given here either; the W and H fields of the .y4m header supply it.
    const BatchResult returned = RunBatch({"copy", y4m, "--dst", back});
    ASSERT_EQ(returned.exitCode, 0) << returned.err.toStdString();
    EXPECT_TRUE(returned.out.contains("Copied 3 pictures")) << returned.out.toStdString();
    // The first copy already dropped the 100-byte tail, so only the whole pictures can come back.
    EXPECT_EQ(Content(back), Content(source).left(3 * kQcifFrame));
}

}  // namespace
