// Every subcommand that writes a file refuses one that is among its inputs under any name,
// before anything is written, and leaves the input as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "BatchProcess.h"
#include "workbench/SampleSequence.h"

namespace {

// An unreadable file and an empty one both give an empty array. The test therefore asserts that an
// input has content before the run; one deleted by the run would then differ from it.
QByteArray Content(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(OutputIsInput, EverySubcommandRefusesToWriteOverItsInput) {
    QTemporaryDir dir;
    const auto path = [&dir](const QString& name) { return dir.filePath(name); };
    const QString profile = WriteFileIn(dir.path(), "profile.json", kEmptyProfileText);
    ASSERT_TRUE(SampleSequence({176, 144}).WriteFile(path("clip.yuv").toStdString(), 4));
    ASSERT_TRUE(QDir().mkpath(path("camp")));
    // Leaves out.mp4, RD.csv and Stat.txt in camp, which later cases use as inputs; without them
    // those cases would have nothing to protect, so a failure ends the test.
    const BatchResult campaign = RunBatch(
        {"encode", path("clip.yuv"), "--size", "176x144", "--profile", profile, "--dst",
         path("camp/out.mp4"), "--rates", "20000,800000", "--show", "avgbr,avgpsnr,tofile"});
    ASSERT_EQ(campaign.exitCode, 0) << campaign.err.toStdString();
    // 176 * 144 * 3 / 2 = 38016 bytes, the first 4:2:0 picture of the clip.
    WriteFileIn(dir.path(), "picture.yuv", Content(path("clip.yuv")).left(176 * 144 * 3 / 2));
    WriteFileIn(dir.path(), "motion.txt", "no motion yet");

    // Each input is named again through a link of its own, or a second hard link.
    ASSERT_TRUE(QDir().mkpath(path("aliases")));
    // A symbolic link leads back to the input when its path is resolved. A hard link does not: it
    // is an equal name for the same file, so comparing resolved paths alone would miss it.
    const auto alias = [&](const QString& input, const QString& name, bool hard) {
        const QString other = path("aliases/" + name);
        EXPECT_TRUE(hard ? ::link(QFile::encodeName(input).constData(),
                                  QFile::encodeName(other).constData()) == 0
                         : QFile::link(input, other))
            << other.toStdString();
        return other;
    };
    // Inputs beside the point need not be valid: motion.txt holds no motion and bd gets clip.yuv
    // as its other table, because the refusal is expected before such content matters.
    const struct {
        const char* what;
        QString input;
        QStringList arguments;  // with OUT where the alias goes
    } cases[] = {
        {"encode",
         path("clip.yuv"),
         {"encode", path("clip.yuv"), "--size", "176x144", "--profile", profile, "--dst", "OUT"}},
        {"copy", path("clip.yuv"), {"copy", path("clip.yuv"), "--size", "176x144", "--dst", "OUT"}},
        {"decode",
         path("camp/out.mp4"),
         {"decode", path("camp/out.mp4"), "--profile", profile, "--dst", "OUT"}},
        {"decode's reference",
         path("clip.yuv"),
         {"decode", path("camp/out.mp4"), "--profile", profile, "--reference", path("clip.yuv"),
          "--dst", "OUT"}},
        {"predict",
         path("picture.yuv"),
         {"predict", "--picture", path("picture.yuv"), "--size", "176x144", "--motion",
          path("motion.txt"), "--ahead", "1", "--mv-algo", "0", "--out", "OUT"}},
        {"report's RD.csv", path("camp/RD.csv"), {"report", path("camp"), "--csv", "OUT"}},
        {"report's Stat.txt", path("camp/Stat.txt"), {"report", path("camp"), "--csv", "OUT"}},
        {"report's sweep table over RD.csv",
         path("camp/RD.csv"),
         {"report", path("camp"), "--sweep-csv", "OUT"}},
        {"sweep's stream",
         path("camp/out.mp4"),
         {"sweep", path("camp/out.mp4"), "--reference", path("clip.yuv"), "--profile", profile,
          "--csv", "OUT"}},
        {"sweep's reference",
         path("clip.yuv"),
         {"sweep", path("camp/out.mp4"), "--reference", path("clip.yuv"), "--profile", profile,
          "--csv", "OUT"}},
        {"bd's anchor",
         path("camp/RD.csv"),
         {"bd", path("camp/RD.csv"), path("clip.yuv"), "--csv", "OUT"}},
        {"bd's second",
         path("camp/RD.csv"),
         {"bd", path("clip.yuv"), path("camp/RD.csv"), "--csv", "OUT"}},
    };
    int number = 0;
    for (const auto& c : cases) {
        for (const bool hard : {false, true}) {
            // Read anew for each run, so that the comparison at the end covers this run alone.
            const QByteArray before = Content(c.input);
            ASSERT_FALSE(before.isEmpty()) << c.what;
            // The counter gives each run a fresh name (1-0, 2-1, 3-0 and so on), since a link
            // cannot be created over an existing file.
            const QString other = alias(c.input, QString("%1-%2").arg(++number).arg(hard), hard);
            // A copy, because the same case runs twice with different aliases. The replacement is
            // case-sensitive, so "out.mp4" in a path is not touched.
            QStringList arguments = c.arguments;
            arguments.replaceInStrings("OUT", other);
            const BatchResult result = RunBatch(arguments);
            EXPECT_EQ(result.exitCode, 1) << c.what << ": " << result.err.toStdString();
            // The message must give the name the user typed, not the input it leads to.
            EXPECT_TRUE(result.err.contains(other + " is the"))
                << c.what << ": " << result.err.toStdString();
            EXPECT_EQ(Content(c.input), before) << c.what;
        }
    }
}

}  // namespace
