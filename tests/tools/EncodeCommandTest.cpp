/*
 * Drives the batch program's encode command, with decode and report as helpers, and judges it by
 * exit code, output text and the files left behind. A new temporary folder, a ten-picture clip and
 * a profile without values are prepared for each test; Encode() puts the common arguments
 * together, and RunBatch() or HeldBackBatch runs them. In these tests exit code 2 stands for a
 * command refused before it runs, 1 for a run that failed or was interrupted, and 0 for success.
 * Streams are checked by size, by decoding them again or by comparing them byte for byte with a
 * reference run. The last tests stop campaigns midway and compare the result files with one
 * another.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <map>
#include <set>
#include <variant>

#include "BatchProcess.h"
#include "workbench/RdCsv.h"
#include "workbench/SampleSequence.h"

namespace {

// In 4:2:0 a picture of this size takes 176 x 144 x 3 / 2 = 38016 bytes, the figure behind the
// file sizes expected below.
constexpr FrameGeometry kQcif{176, 144};
// A profile file must exist to be named by --profile; this one holds no value.
constexpr char kEmptyProfile[] = R"({"format": "Tavelin profile 1", "sections": {}})";

// Googletest builds a new object of this class for each test, so no file written by one test is
// seen by the next.
class EncodeCommandTest : public testing::Test {
protected:
    // The ten pictures are what later checks count on, such as "Overall frames: 10" and "Frs:
    // 010". A failed assertion here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(SampleSequence(kQcif).WriteFile(Path("clip.yuv").toStdString(), 10));
        WriteFile("profile.json", kEmptyProfile);
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    // Replaces what the file held before. The file is closed on return, so a program started
    // afterwards sees all the bytes. It returns void because ASSERT macros need that; a failure in
    // here leaves this helper but does not by itself stop the calling test.
    void WriteFile(const QString& name, const QByteArray& bytes) const {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // A file that cannot be opened gives empty bytes, just as an empty file does. Comparing two
    // reads therefore proves something only when one side is known to hold bytes.
    QByteArray ReadFile(const QString& name) const {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Names the profile explicitly, so the settings of whoever runs the tests cannot change the
    // results. It gives no destination: callers add --dst, or the profile decides.
    QStringList Encode(const QStringList& more) const {
        return QStringList{"encode",  Path("clip.yuv"), "--size",
                           "176x144", "--profile",      Path("profile.json")} +
               more;
    }

    // Deletes the folder and its contents when the test object goes, so streams and reports need
    // no cleaning up.
    QTemporaryDir dir_;
};

TEST_F(EncodeCommandTest, SummaryAndReportAgreeWithTheWrittenStream) {
    // The switch names match whatever their case.
    const BatchResult result = RunBatch(Encode(
        {"--dst", Path("clip.mp4"), "--rate", "150000", "--show", "avgbr,AvgPsnr,goprt,TOFILE"}));
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("Multi-Media Conversion is done!"));
    EXPECT_TRUE(result.out.contains("\nFrame index: 0 / 0 \n++++++++++++++++\n"))
        << result.out.toStdString();
    EXPECT_TRUE(result.out.contains("\nOverall frames: 10\n"));

    // Bytes from the stream's size: bytes / 10 pictures x 8 x 25 fps / 1000.
    const double bytes = static_cast<double>(QFileInfo(Path("clip.mp4")).size());
    // Narrowed to float before it is printed, because %f shows six decimals and a double could
    // differ in the last of them. For example, 6000 bytes give 6000 / 10 x 8 x 25 / 1000 = 120
    // kbps.
    const auto kbps = static_cast<float>(bytes / 10.0 * 8.0 * 25.0 / 1000.0);
    EXPECT_TRUE(result.out.contains(
        QString::asprintf("\nAverage Bit Rate: %f kbps\n", static_cast<double>(kbps))))
        << result.out.toStdString();
    QFile report(Path("Stat.txt"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(report.readAll());
    EXPECT_TRUE(
        text.startsWith("The Statistic Information File: \n\nFile Name: " + Path("clip.yuv") +
                        "\n\nImage Resolution --  Width: 176, Height: 144\n\n"))
        << text.toStdString();
    // %05.2f pads to five characters with zeros: 9.5 becomes "09.50", while 120 becomes "120.00".
    // The clip's ten pictures appear as "010".
    EXPECT_TRUE(
        text.contains(QString::asprintf("GoP: 01 Frs: 010 FR: 25.00 fps, Avg BR: %05.2f "
                                        "kbps Avg PSNR: Y = ",
                                        static_cast<double>(kbps))))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(" dB \n\n")) << text.toStdString();
    // The flags were for this run only: the profile was not written.
    EXPECT_EQ(ReadFile("profile.json"), kEmptyProfile);
}

// Two rates times three GOP structures give six runs, numbered from 0 to 5.
TEST_F(EncodeCommandTest, ACampaignRunsEveryRateForEveryGopStructure) {
    const BatchResult result =
        RunBatch(Encode({"--dst", Path("c.mp4"), "--rates", "50000,200000", "--gop", "IBBP",
                         "--gop", "ippp:4", "--gop", "I:1", "--show", "tofile"}));
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    for (int run = 0; run < 6; ++run) {
        EXPECT_TRUE(result.out.contains(QString("Frame index: %1 / 5 \n").arg(run)));
    }
    QFile report(Path("Stat.txt"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(report.readAll());
    // The second --gop was typed in lower case and is reported in capitals; the number after its
    // colon is the count of frames in the GoP.
    EXPECT_TRUE(text.contains("GOP MODE: 2, Frames in GoP:4, GOP Structure: IPPP\n"));
    EXPECT_TRUE(text.contains("GOP MODE: 3, Frames in GoP:1, GOP Structure: I\n"));
    // The third structure has one result line per rate, hence two.
    EXPECT_EQ(text.count("GoP: 03 Frs: 010 "), 2) << text.toStdString();
}

// Ten is the largest number of rates accepted; the refusal of eleven is checked with the bad
// options below.
TEST_F(EncodeCommandTest, ACampaignTakesTenRates) {
    ASSERT_TRUE(SampleSequence({16, 16}).WriteFile(Path("tiny.yuv").toStdString(), 2));
    const BatchResult result = RunBatch(
        {"encode", Path("tiny.yuv"), "--size", "16x16", "--profile", Path("profile.json"), "--dst",
         Path("t.mp4"), "--rates", "10000,20000,30000,40000,50000,60000,70000,80000,90000,100000",
         "--show", "tofile"});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains("Frame index: 9 / 9 \n")) << result.out.toStdString();
    // All ten runs use the same single GOP structure and the two pictures written above, so the
    // same prefix must appear ten times.
    EXPECT_EQ(ReadFile("Stat.txt").count("GoP: 01 Frs: 002 "), 10);
}

TEST_F(EncodeCommandTest, GopPatternsThatStartWithBCodeAnIPictureFirstAndDecode) {
    for (const char* gop : {"B", "BBB", "B:1"}) {
        const BatchResult encoded =
            RunBatch(Encode({"--dst", Path("b.mp4"), "--gop", gop, "--show", "goprt"}));
        ASSERT_EQ(encoded.exitCode, 0) << gop << encoded.err.toStdString();
        EXPECT_TRUE(encoded.out.contains("\nGOP: I")) << encoded.out.toStdString();
        const BatchResult decoded = RunBatch(
            {"decode", Path("b.mp4"), "--dst", Path("b.yuv"), "--profile", Path("profile.json")});
        ASSERT_EQ(decoded.exitCode, 0) << gop << decoded.err.toStdString();
        // No picture may be lost or added on the way: 10 x 38016 = 380160 bytes come back.
        EXPECT_EQ(QFileInfo(Path("b.yuv")).size(), int64_t{10} * kQcif.frameSize()) << gop;
    }
}

// The cases sit on both sides of each limit: 2 and 8190 work, 8192 is too large in either
// direction, and one odd dimension is enough for a refusal.
TEST_F(EncodeCommandTest, EveryEvenSizeUpTo8190EncodesAndDecodesAndOthersAreRefused) {
    const struct {
        const char* size;
        FrameGeometry geometry;
        bool works;
    } cases[] = {{"2x2", {2, 2}, true},        {"16x2", {16, 2}, true},
                 {"2x16", {2, 16}, true},      {"8190x2", {8190, 2}, true},
                 {"3x3", {3, 3}, false},       {"8192x2", {8192, 2}, false},
                 {"2x8192", {2, 8192}, false}, {"176x143", {176, 143}, false}};
    for (const auto& c : cases) {
        const QString source = Path("tiny.yuv");
        // The refused sizes get a matching source as well, so that a missing or short file cannot
        // be the reason for their failure.
        ASSERT_TRUE(SampleSequence(c.geometry).WriteFile(source.toStdString(), 3));
        // Clears the stream of the previous case; otherwise a refused size would seem to have
        // written one.
        QFile::remove(Path("tiny.mp4"));
        const BatchResult encoded = RunBatch({"encode", source, "--size", c.size, "--dst",
                                              Path("tiny.mp4"), "--profile", Path("profile.json")});
        if (!c.works) {
            // Refused where the size is read, with the rule, before anything is written.
            EXPECT_EQ(encoded.exitCode, 2) << c.size;
            EXPECT_TRUE(encoded.err.contains(QString("cannot encode pictures of ") + c.size +
                                             ": width and height must be even, from 2 to 8190"))
                << c.size << encoded.err.toStdString();
            EXPECT_FALSE(encoded.err.contains("done")) << c.size << encoded.err.toStdString();
            EXPECT_FALSE(QFile::exists(Path("tiny.mp4"))) << c.size;
            continue;
        }
        ASSERT_EQ(encoded.exitCode, 0) << c.size << encoded.err.toStdString();
        const BatchResult decoded = RunBatch({"decode", Path("tiny.mp4"), "--dst", Path("tiny.out"),
                                              "--profile", Path("profile.json")});
        ASSERT_EQ(decoded.exitCode, 0) << c.size << decoded.err.toStdString();
        // The pictures must come back at their own size, without padding to whole coding blocks.
        // For 2x2 a picture is 4 + 1 + 1 = 6 bytes, so the file holds 18.
        EXPECT_EQ(QFileInfo(Path("tiny.out")).size(), int64_t{3} * c.geometry.frameSize())
            << c.size;
    }
}

// 100 bytes are far fewer than the 38016 of one picture, so the run starts but has nothing to
// encode.
TEST_F(EncodeCommandTest, ASourceWithoutAWholePictureFailsWithItsSummary) {
    QFile small(Path("small.yuv"));
    ASSERT_TRUE(small.open(QIODevice::WriteOnly));
    ASSERT_EQ(small.write(QByteArray(100, '\x80')), 100);
    // Closed before the program starts, so that the bytes are on disk when it reads them.
    small.close();
    const BatchResult result = RunBatch({"encode", Path("small.yuv"), "--size", "176x144", "--dst",
                                         Path("small.mp4"), "--profile", Path("profile.json")});
    EXPECT_EQ(result.exitCode, 1);
    // The summary is still printed and counts zero pictures; the failure shows in the message and
    // the exit code.
    EXPECT_TRUE(result.out.contains("\nOverall frames: 0\n")) << result.out.toStdString();
    EXPECT_TRUE(result.err.contains("The source " + Path("small.yuv") +
                                    " holds no whole picture of 176 x 144!"))
        << result.err.toStdString();
    EXPECT_FALSE(result.err.contains("Multi-Media Conversion is done!"));
}

// Every case has a valid clip, size, profile and destination, so the added options are the sole
// cause of the refusal.
TEST_F(EncodeCommandTest, BadOptionsAreRefusedBeforeAnythingRuns) {
    const struct {
        QStringList more;
        // Part of the expected message: the option at fault, the limit that was passed or, for
        // --show, the unknown word itself.
        const char* says;
    } cases[] = {
        {{"--gop", "IXP"}, "--gop"},
        {{"--gop", "IBP:21"}, "--gop"},
        {{"--rates", "1,2,3,4,5,6,7,8,9,10,11"}, "at most 10"},
        {{"--rates", "100,abc"}, "--rates"},
        {{"--rate", "100", "--rates", "100"}, "exclude"},
        {{"--show", "input,colour"}, "colour"},
        {{"--max-frames", "-3"}, "--max-frames"},
        {{"--jobs", "-1"}, "--jobs"},
        {{"--jobs", "two"}, "--jobs"},
        {{"--jobs", "101"}, "--jobs"},
    };
    for (const auto& c : cases) {
        // The destination is named so that the check for a missing x.mp4 means something: a
        // command that went ahead would have created it.
        const BatchResult result = RunBatch(Encode(QStringList{"--dst", Path("x.mp4")} + c.more));
        EXPECT_EQ(result.exitCode, 2) << c.more.join(' ').toStdString();
        EXPECT_TRUE(result.err.contains(c.says)) << result.err.toStdString();
        EXPECT_FALSE(QFile::exists(Path("x.mp4")));
    }
    // The name clip.yuv carries no size that could be taken instead, unlike a name such as
    // akiyo_qcif.yuv in a later test.
    const BatchResult noSize = RunBatch({"encode", Path("clip.yuv")});
    EXPECT_EQ(noSize.exitCode, 2);
    EXPECT_TRUE(noSize.err.contains("--size"));
}

// Unlike bad options, files that cannot be opened or written end with exit code 1.
TEST_F(EncodeCommandTest, FailedFilesGiveTheirMessageAndAFailingStatus) {
    const BatchResult missingSource =
        RunBatch({"encode", Path("none.yuv"), "--size", "176x144", "--dst", Path("x.mp4")});
    EXPECT_EQ(missingSource.exitCode, 1);
    EXPECT_TRUE(missingSource.err.contains("none.yuv"));

    // Each message the job gives is followed by a line naming the file and the reason.
    const struct {
        // Decides which file fails first: with tofile the report in the missing folder is the one
        // complained about, without it the stream.
        const char* show;
        const char* says;
        const char* file;
    } folders[] = {
        {"avgbr", "Create Dst File error\n", "no/folder/x.mp4"},
        {"avgbr,tofile", "The file for post processing output cannot be open!\n",
         "no/folder/Stat.txt"},
    };
    for (const auto& f : folders) {
        const BatchResult badFolder =
            RunBatch(Encode({"--dst", Path("no/folder/x.mp4"), "--show", f.show}));
        EXPECT_EQ(badFolder.exitCode, 1) << f.show;
        // The general message, the path and the system's reason must follow one another directly,
        // so a reader can tell which file was meant.
        EXPECT_TRUE(badFolder.err.contains(QString(f.says) + Path(f.file) +
                                           ": No such file or directory\n"))
            << f.show << badFolder.err.toStdString();
        EXPECT_FALSE(badFolder.err.contains("done")) << f.show;
    }

    // On Linux this device can be opened, but writes to it fail as on a full disk. That tests a
    // failing write, where the folders above test a failing open. Systems without the device skip
    // the check.
    if (QFile::exists("/dev/full")) {
        const BatchResult full = RunBatch(Encode({"--dst", "/dev/full"}));
        EXPECT_EQ(full.exitCode, 1);
        EXPECT_TRUE(full.err.contains("/dev/full")) << full.err.toStdString();
        EXPECT_FALSE(full.err.contains("Multi-Media Conversion is done!"));
    }
}

// Two tables share the files prepared here. The first holds profiles that stop the command, the
// second those with which it still runs, and the order of the tables matters because the last run
// sets damaged.json aside.
TEST_F(EncodeCommandTest, AProfileThatCannotBeReadIsRefusedBeforeAnythingRuns) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder"));
    // A named pipe with no writer, which would block a program that simply opened it for reading.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/null", Path("device")));
    WriteFile("damaged.json", "{ not a profile");
    WriteFile("empty.json", "");
    WriteFile("locked.json", kEmptyProfile);
    ASSERT_TRUE(QFile::setPermissions(Path("locked.json"), QFileDevice::Permissions()));
    // A privileged user reads the file anyway: then there is nothing to refuse.
    const bool lockedIsReadable = QFile(Path("locked.json")).open(QIODevice::ReadOnly);
    // A null value means the variable was not set at all, which is different from set but empty.
    // The restore below depends on this.
    const QByteArray saved = qgetenv("TAVELIN_PROFILE");
    // Runs the command with the profile given either as an option or through the environment. The
    // variable is set in the test's own process, from which the started program inherits it.
    const auto encode = [&](const QString& profile, bool named) {
        // Reading the pipe would wait for a writer forever.
        QStringList arguments{"encode",  Path("clip.yuv"), "--size",
                              "176x144", "--dst",          Path("x.mp4")};
        if (named) {
            arguments << "--profile" << profile;
        } else {
            qputenv("TAVELIN_PROFILE", profile.toUtf8());
        }
        const BatchResult result = RunBatch(arguments, {}, 20000);
        // Restored before returning, so neither the next case nor another test sees the profile of
        // this one.
        saved.isNull() ? qunsetenv("TAVELIN_PROFILE") : qputenv("TAVELIN_PROFILE", saved);
        return result;
    };
    // The same for --profile and TAVELIN_PROFILE: anything but a readable regular file
    // stops the command, and is left as it was. Only --profile is read and nothing else:
    // a damaged file it names is refused; the user's own is set aside and the run goes on.
    const struct {
        QString profile;
        const char* says;
        bool named;
    } cases[] = {
        {Path("none.json"), "does not exist", true},
        {"", "--profile wants a file", true},
        {Path("damaged.json"), "is damaged: ", true},
        {Path("folder"), "is a folder", true},
        {Path("folder"), "is a folder", false},
        {Path("pipe"), "is not a regular file", true},
        {Path("pipe"), "is not a regular file", false},
        {Path("device"), "is not a regular file", true},
        {Path("device"), "is not a regular file", false},
        {Path("locked.json"), "cannot be read", true},
        {Path("locked.json"), "cannot be read", false},
    };
    for (const auto& c : cases) {
        // The cases with the locked file make sense only where its permissions really keep the
        // current user out.
        if (c.profile == Path("locked.json") && lockedIsReadable) {
            continue;
        }
        const BatchResult result = encode(c.profile, c.named);
        EXPECT_EQ(result.exitCode, 2) << c.says;
        // With an empty name there is no path to quote, so the message is expected as it stands;
        // otherwise the path comes between "the profile" and the reason.
        const QString says =
            c.profile.isEmpty() ? c.says : "the profile " + c.profile + " " + c.says;
        EXPECT_TRUE(result.err.contains(says)) << result.err.toStdString();
        EXPECT_FALSE(QFile::exists(Path("x.mp4"))) << c.says;
    }
    // Nothing was created or kept aside in place of the refused files.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).filter("json").size(), 4);
    EXPECT_TRUE(QDir(Path("folder")).isEmpty());
    EXPECT_EQ(QFileInfo(Path("device")).symLinkTarget(), "/dev/null");
    // Still untouched at this point, because so far the damaged file was named only by --profile.
    EXPECT_EQ(ReadFile("damaged.json"), "{ not a profile");

    // An empty file holds no value; the user's own profile is created by its first write,
    // so its absence is no mistake; a damaged one of the user's is kept aside.
    const struct {
        QString profile;
        bool named;
        // Null means that the run must not mention the settings file at all.
        const char* says;
    } running[] = {
        {Path("empty.json"), true, nullptr},
        {Path("empty.json"), false, nullptr},
        {Path("fresh/profile.json"), false, nullptr},
        {Path("damaged.json"), false, "was kept as "},
    };
    for (const auto& r : running) {
        const BatchResult result = encode(r.profile, r.named);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        if (r.says == nullptr) {
            EXPECT_FALSE(result.err.contains("settings file")) << result.err.toStdString();
        } else {
            EXPECT_TRUE(result.err.contains(r.says)) << result.err.toStdString();
        }
        // Removing the stream proves that this run wrote one and clears the way for the next case.
        EXPECT_TRUE(QFile::remove(Path("x.mp4"))) << r.profile.toStdString();
    }
    // The contents survive under the new name, so settings in a damaged profile are not lost.
    EXPECT_EQ(ReadFile("damaged.json.damaged"), "{ not a profile");
    EXPECT_EQ(ReadFile("empty.json"), "");
}

// The numbers of GOP structure and rate go between the stem and the suffix, and a destination
// without a suffix gets none. No rate is given and the profile is empty, so the 900kbps in the
// names is the encoder's default.
TEST_F(EncodeCommandTest, ResultsLieInTheDestinationsFolderUnderTheirOwnNames) {
    const struct {
        const char* destination;
        const char* folder;
        QStringList streams;
    } cases[] = {
        // A bare name lies in the current folder, as "./" before it says.
        {"out.m4v", "bare", {"out.gop01.900kbps.m4v", "out.gop02.900kbps.m4v"}},
        {"./out.m4v", "dot", {"out.gop01.900kbps.m4v", "out.gop02.900kbps.m4v"}},
        {"sub/out.m4v", "nested", {"out.gop01.900kbps.m4v", "out.gop02.900kbps.m4v"}},
        {"out", "plain", {"out.gop01.900kbps", "out.gop02.900kbps"}},
    };
    for (const auto& c : cases) {
        const QString folder = Path(c.folder);
        const QString destination = QString::fromUtf8(c.destination);
        // Also creates the folder itself, which serves as the working directory against which the
        // relative destination is resolved.
        ASSERT_TRUE(QDir(folder).mkpath("sub"));
        const BatchResult result =
            RunBatch(Encode({"--dst", destination, "--gop", "IPPP", "--gop", "IBBP", "--show",
                             "avgpsnr,avgbr,tofile", "--frame-csv", "--keep-streams"}),
                     folder);
        ASSERT_EQ(result.exitCode, 0) << c.destination << result.err.toStdString();
        const QString written = destination.contains("sub/") ? folder + "/sub" : folder;
        // The complete list of files, not just a part of it: a leftover temporary file or a result
        // under another name fails the comparison.
        QStringList expected =
            QStringList{"BD.csv", "Frames.csv", "RD.csv", "Stat.txt"} + c.streams;
        expected.sort();
        QStringList files = QDir(written).entryList(QDir::Files);
        files.sort();
        EXPECT_EQ(files.join(' ').toStdString(), expected.join(' ').toStdString()) << c.destination;
        // The report finds both runs there.
        const QString table = folder + ".csv";
        const BatchResult report = RunBatch({"report", written, "--csv", table});
        EXPECT_EQ(report.exitCode, 0) << c.destination << report.err.toStdString();
        QFile csv(table);
        ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
        // One header line and one line for each of the two runs.
        EXPECT_EQ(csv.readAll().count('\n'), 3) << c.destination;
    }
}

// A run without a destination still counts as a success, so the notice is the user's one sign that
// no stream was kept.
TEST_F(EncodeCommandTest, ARunWithoutADestinationSaysSo) {
    const QString says = "tavelin-batch encode: no destination";
    const struct {
        QByteArray profile;
        QStringList more;
        bool told;
    } cases[] = {
        {kEmptyProfile, {}, true},
        {R"({"format": "Tavelin profile 1", "sections": {"Kestrova": {"Dst File": ""}}})",
         {},
         true},
        {R"({"format": "Tavelin profile 1", "sections": {"Kestrova": {"Dst File": "p.mp4"}}})",
         {},
         false},
        {kEmptyProfile, {"--dst", "d.mp4"}, false},
    };
    for (const auto& c : cases) {
        WriteFile("profile.json", c.profile);
        // Runs in the temporary folder, because the destinations p.mp4 and d.mp4 are relative.
        const BatchResult result = RunBatch(Encode(c.more), dir_.path());
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        // Expected exactly once, not merely present, so a repeated notice fails as well.
        EXPECT_EQ(result.err.count(says), c.told ? 1 : 0)
            << c.profile.constData() << result.err.toStdString();
        EXPECT_TRUE(result.err.contains("Multi-Media Conversion is done!"))
            << c.profile.constData();
    }
    // The two runs that were told about the missing destination left no stream under a name of
    // their own.
    EXPECT_EQ(QDir(dir_.path()).entryList({"*.mp4"}, QDir::Files), QStringList({"d.mp4", "p.mp4"}));
}

}  // namespace

namespace {

// Parallel runs may finish in any order, but printed text, messages and files must match those of
// a serial campaign byte for byte.
TEST_F(EncodeCommandTest, JobsAtOnceGiveTheOutputOfJobsOneAfterAnother) {
    for (const bool keep : {false, true}) {
        std::map<QString, QByteArray> first;
        BatchResult serial;
        // "1" has to come first: its results are the reference for the other two values.
        for (const QString jobs : {"1", "3", "0"}) {
            SCOPED_TRACE((jobs + (keep ? " keeping streams" : "")).toStdString());
            // Gives each combination its own folder, such as "3" and "keep-3", so no run finds
            // files of another.
            const QString folder = (keep ? "keep-" : "") + jobs;
            ASSERT_TRUE(QDir().mkpath(Path(folder)));
            QStringList more{"--dst",       Path(folder + "/c.mp4"),
                             "--rates",     "50000,200000",
                             "--gop",       "IBBP",
                             "--gop",       "ippp:4",
                             "--show",      "avgbr,avgpsnr,goprt,tofile",
                             "--frame-csv", "--jobs",
                             jobs};
            if (keep) {
                more << "--keep-streams";
            }
            const BatchResult result = RunBatch(Encode(more));
            ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
            std::map<QString, QByteArray> files;
            for (const QString& name : QDir(Path(folder)).entryList(QDir::Files)) {
                files[name] = ReadFile(folder + "/" + name);
            }
            // The rate-distortion rows name the kept streams by their path.
            files["RD.csv"].replace(Path(folder).toUtf8(), "<dir>");
            // Two rates and two GOP structures make four runs. Kept streams give four files plus
            // RD.csv, BD.csv, Stat.txt and Frames.csv, eight in all; otherwise the single c.mp4
            // joins those four, which makes five.
            EXPECT_EQ(files.size(), keep ? 8U : 5U);
            if (jobs == "1") {
                serial = result;
                first = files;
                continue;
            }
            // Compares the whole text, so the order in which the runs are reported has to be the
            // same too.
            EXPECT_EQ(result.out, serial.out);
            EXPECT_EQ(result.err, serial.err);
            EXPECT_EQ(files, first);
        }
    }
}

// A destination that is a link: the file it leads to gets the stream the same campaign
// writes to a plain file, runs at once never writing into it together, and the link stays.
TEST_F(EncodeCommandTest, ALinkedDestinationLeadsToTheWholeStreamWhateverTheJobs) {
    const QStringList campaign{"--rates", "50000,200000,400000", "--gop", "IBBP"};
    // The reference for both link cases: the same three rates, written to an ordinary file.
    ASSERT_EQ(RunBatch(Encode(campaign + QStringList{"--dst", Path("plain.mp4")})).exitCode, 0);
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(jobs);
        const QString target = Path(QString("target-") + jobs + ".mp4");
        const QString link = Path(QString("link-") + jobs + ".mp4");
        // The older contents must vanish completely; bytes left over from them would break the
        // comparison with plain.mp4.
        WriteFile(QFileInfo(target).fileName(), "an older file");
        ASSERT_TRUE(QFile::link(target, link));
        const BatchResult result =
            RunBatch(Encode(campaign + QStringList{"--dst", link, "--jobs", jobs}));
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        // Putting a finished temporary file in place of the link itself would give the right bytes
        // but fail here.
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(ReadFile(QFileInfo(target).fileName()), ReadFile("plain.mp4"));
        // No temporary file may remain beside the link or its target.
        EXPECT_EQ(QDir(dir_.path()).entryList({"*.part"}, QDir::Files), QStringList());
    }
}

TEST_F(EncodeCommandTest, CtrlCStopsEveryRunningRunAndSaysSo) {
    // Thirty runs with three at once, each printing its picture-type trace: their output
    // after the first run's is far more than the held-back output pipe takes, so the
    // command waits for the test before its campaign can end.
    constexpr int kPictures = 300;
    ASSERT_TRUE(SampleSequence(kQcif).WriteFile(Path("long.yuv").toStdString(), kPictures));
    HeldBackBatch batch({"encode",
                         Path("long.yuv"),
                         "--size",
                         "176x144",
                         "--profile",
                         Path("profile.json"),
                         "--dst",
                         Path("c.mp4"),
                         "--rates",
                         "100000,150000,200000,300000,400000,500000,600000,700000,800000,"
                         "900000",
                         "--gop",
                         "IBBP",
                         "--gop",
                         "IPPP:8",
                         "--gop",
                         "I:1",
                         "--show",
                         "goprt,tofile",
                         "--keep-streams",
                         "--jobs",
                         "3"},
                        Path("err.txt"));
    ASSERT_TRUE(batch.Started());
    // The wait described above depends on a small pipe. With a larger one all the output might
    // fit, and the campaign could end before the signal.
    ASSERT_EQ(batch.PipeCapacity(), 4096);
    // Guarantees one reported run before the signal, which the lower bound on the count below
    // relies on.
    ASSERT_TRUE(batch.ReadUntil("Overall frames: " + QByteArray::number(kPictures)));
    batch.Signal(SIGINT);
    // The program must catch the signal and exit by itself with a failing status, not be killed by
    // it.
    EXPECT_EQ(batch.Finish(), 1);
    const QString err = QString::fromUtf8(ReadFile("err.txt"));
    EXPECT_TRUE(err.contains("interrupted")) << err.toStdString();
    EXPECT_FALSE(err.contains("Multi-Media Conversion is done!"));
    // Every run that was reported left its stream, and no other run left anything.
    const qsizetype reported = batch.out.count("Overall frames: ");
    EXPECT_GE(reported, 1);
    // Ten rates times three structures would be thirty, so fewer proves that the campaign was cut
    // short.
    EXPECT_LT(reported, 30);
    QStringList streams = QDir(dir_.path()).entryList({"c.*"}, QDir::Files);
    // The pattern c.* also catches temporary files built on the destination's name, so a cut
    // stream would raise the number.
    EXPECT_EQ(streams.size(), reported) << streams.join(' ').toStdString();
    EXPECT_EQ(ReadFile("Stat.txt").count("GoP: "), reported);
}

// However a campaign ends (a signal, or a stream write that fails), what it leaves agrees:
// RD.csv, Stat.txt and Frames.csv hold the same runs, every stream RD.csv lists is there,
// and no stream stands under a final name that RD.csv does not list. Only kill -9, which no
// program can catch, may leave temporary files, recognisable by ".part", and the one run
// whose results were being written when it came.
TEST_F(EncodeCommandTest, ACampaignEndedAnyWayLeavesResultsThatAgreeAndNoCutFile) {
    // At 25 pictures a second, 60 pictures last 2.4 seconds. A stream then takes about 30000 bytes
    // at 100000 bit/s and about 270000 at 900000, on either side of the 65536-byte limit set
    // below.
    ASSERT_TRUE(SampleSequence({352, 288}).WriteFile(Path("cif.yuv").toStdString(), 60));
    constexpr int kWriteFails = 0;  // no signal: the file size limit fails a stream write
    const struct {
        int signal;
        bool keep;
    } cases[] = {{SIGTERM, true},  {SIGTERM, false},    {SIGHUP, true},      {SIGKILL, true},
                 {SIGKILL, false}, {kWriteFails, true}, {kWriteFails, false}};
    int number = 0;
    for (const auto& c : cases) {
        const QString what = QString("signal %1%2").arg(c.signal).arg(c.keep ? " kept" : "");
        const QString folder = Path(QString("case%1").arg(++number));
        ASSERT_TRUE(QDir().mkpath(folder));
        QStringList arguments{"encode", Path("cif.yuv"), "--size", "352x288", "--profile",
                              Path("profile.json"), "--dst", folder + "/c.mp4", "--rates",
                              // Thirty runs: the last streams pass the size limit.
                              "100000,150000,200000,300000,400000,500000,600000,700000,"
                              "800000,900000",
                              "--gop", "IBBP", "--gop", "IPPP:8", "--gop", "I:1", "--show",
                              "tofile", "--frame-csv", "--jobs", "3"};
        if (c.keep) {
            arguments << "--keep-streams";
        }
        bool exited = false;
        int exitCode = -1;
        QString err;
        if (c.signal == kWriteFails) {
            QProcess process;
            // Runs in the child between fork and exec, so the limit applies to the batch program
            // and not to the test.
            process.setChildProcessModifier([] {
                const rlimit limit{64 * 1024, 64 * 1024};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                // By default this signal ends a process that passes the limit. Ignored, which
                // lasts across exec, it lets the write return an error that the program can
                // report.
                std::signal(SIGXFSZ, SIG_IGN);
            });
            process.start(TAVELIN_BATCH_PATH, arguments);
            ASSERT_TRUE(process.waitForStarted()) << what.toStdString();
            ASSERT_TRUE(process.waitForFinished(-1)) << what.toStdString();
            exited = process.exitStatus() == QProcess::NormalExit;
            exitCode = process.exitCode();
            err = QString::fromUtf8(process.readAllStandardError());
        } else {
            // The output pipe, held back, takes far less than the thirty runs print: the
            // campaign cannot end before the signal, however fast the machine.
            const QString errName = QString("err%1.txt").arg(number);
            HeldBackBatch batch(arguments, Path(errName));
            ASSERT_TRUE(batch.Started()) << what.toStdString();
            // At least one run has been reported by now, so the signal arrives in the middle of
            // the campaign.
            ASSERT_TRUE(batch.ReadUntil("Overall frames: 60")) << what.toStdString();
            batch.Signal(c.signal);
            exitCode = batch.Finish();
            // A negative value stands for a process that did not exit by itself, as expected after
            // SIGKILL.
            exited = exitCode >= 0;
            err = QString::fromUtf8(ReadFile(errName));
        }
        if (c.signal == SIGKILL) {
            EXPECT_FALSE(exited) << what.toStdString();
        } else {
            EXPECT_TRUE(exited) << what.toStdString();
            EXPECT_EQ(exitCode, 1) << what.toStdString();
            EXPECT_TRUE(
                err.contains(c.signal == kWriteFails ? "Failed to write the file " : "interrupted"))
                << what.toStdString() << ": " << err.toStdString();
            EXPECT_FALSE(err.contains("Multi-Media Conversion is done!")) << what.toStdString();
        }

        // kill -9 may come before the first run's results.
        std::vector<RdRow> rows;
        if (c.signal != SIGKILL || QFile::exists(folder + "/RD.csv")) {
            // Gives either the rows or an error text. The text is fetched only when the assertion
            // fails; fetching it from a result that holds rows would throw.
            auto read = rd_csv::ReadRd((folder + "/RD.csv").toStdString());
            ASSERT_TRUE(std::holds_alternative<std::vector<RdRow>>(read))
                << what.toStdString() << ": " << std::get<std::string>(read);
            rows = std::move(std::get<std::vector<RdRow>>(read));
        }
        const QByteArray frames = ReadFile(QString("case%1/Frames.csv").arg(number));
        // A file that ends inside a line would mean a row was cut off in the middle of being
        // written.
        EXPECT_TRUE(frames.endsWith('\n')) << what.toStdString();
        std::set<QByteArray> framesRuns;
        // Skips the header line. The split also gives an empty piece after the last newline, which
        // is passed over.
        for (const QByteArray& line : frames.split('\n').mid(1)) {
            if (!line.isEmpty()) {
                // The first column names the run. The set reduces its many picture rows to one
                // entry, so its size is the number of runs.
                framesRuns.insert(line.left(line.indexOf(',')));
            }
        }
        // The space after the colon matters: it matches the result line of a run but not the
        // heading, which reads "Frames in GoP:4".
        const auto statRuns =
            static_cast<size_t>(ReadFile(QString("case%1/Stat.txt").arg(number)).count("GoP: "));
        std::set<std::string> listed;
        for (const RdRow& row : rows) {
            // Rows without a stream belong to runs whose streams were not kept.
            if (!row.stream.empty()) {
                listed.insert(row.stream);
                EXPECT_GT(QFileInfo(QString::fromStdString(row.stream)).size(), 0)
                    << what.toStdString() << ": " << row.stream;
            }
        }
        // Matches the numbered streams of the runs, but not a plain c.mp4, which has nothing
        // between the two dots.
        const QStringList named = QDir(folder).entryList({"c.*.mp4"}, QDir::Files);
        const QStringList temporary = QDir(folder).entryList({"*.part"}, QDir::Files);
        // Streams under a final name that no row mentions. With five files and four listed, one
        // run was caught between naming its stream and writing its row.
        const size_t unlisted = static_cast<size_t>(named.size()) - listed.size();
        // Checks the other direction: each stream listed must be among the files found. RD.csv
        // holds full paths, so the folder is put before the bare names.
        EXPECT_EQ(static_cast<size_t>(std::count_if(
                      named.begin(), named.end(),
                      [&](const QString& name) {
                          return listed.count((folder + "/" + name).toStdString()) > 0;
                      })),
                  listed.size())
            << what.toStdString();
        if (c.signal == SIGKILL) {
            // The stream's name, then Stat.txt, then Frames.csv, then RD.csv, for every run.
            EXPECT_LE(rows.size(), framesRuns.size()) << what.toStdString();
            EXPECT_LE(framesRuns.size(), statRuns) << what.toStdString();
            EXPECT_LE(statRuns, rows.size() + 1) << what.toStdString();
            // The stream gets its final name before the three result files are written, so a kill
            // can leave one that is not listed yet.
            EXPECT_LE(unlisted, 1U) << what.toStdString();
            for (const QString& name : QDir(folder).entryList(QDir::Files)) {
                EXPECT_TRUE(name.endsWith(".part") || name.endsWith(".mp4") || name == "RD.csv" ||
                            name == "BD.csv" || name == "Stat.txt" || name == "Frames.csv")
                    << what.toStdString() << ": " << name.toStdString();
            }
        } else {
            // Any other ending gives the program time to finish or drop the run in progress, so
            // the counts must be equal and not merely close.
            EXPECT_EQ(framesRuns.size(), rows.size()) << what.toStdString();
            EXPECT_EQ(statRuns, rows.size()) << what.toStdString();
            EXPECT_LT(rows.size(), 30U) << what.toStdString();
            EXPECT_EQ(unlisted, 0U) << what.toStdString();
            EXPECT_EQ(temporary, QStringList()) << what.toStdString();
        }
        if (!c.keep) {
            EXPECT_TRUE(listed.empty()) << what.toStdString();
        }
    }
}

// The same pictures as clip.yuv behind a y4m header and FRAME lines.
QByteArray AsY4m(const QByteArray& raw, const QByteArray& header) {
    QByteArray y4m = header;
    const qsizetype picture = kQcif.frameSize();
    for (qsizetype at = 0; at + picture <= raw.size(); at += picture) {
        y4m += "FRAME\n" + raw.mid(at, picture);
    }
    return y4m;
}

// The same pictures reach the encoder in three ways, with the size typed, taken from the name and
// read from the header, and must give identical streams.
TEST_F(EncodeCommandTest, SizesComeFromTheNameOrTheY4mHeaderWhenNotGiven) {
    // The rate is fixed for all three encodings, since the streams could not be compared
    // otherwise.
    const QStringList common{"--profile", Path("profile.json"), "--rate", "120000"};
    ASSERT_EQ(RunBatch(Encode({"--dst", Path("typed.mp4"), "--rate", "120000"})).exitCode, 0);
    const QByteArray raw = ReadFile("clip.yuv");

    WriteFile("akiyo_qcif.yuv", raw);
    const BatchResult named = RunBatch(
        QStringList{"encode", Path("akiyo_qcif.yuv"), "--dst", Path("named.mp4")} + common);
    ASSERT_EQ(named.exitCode, 0) << named.err.toStdString();
    EXPECT_TRUE(named.err.contains("size 176x144 taken from the file name"))
        << named.err.toStdString();

    WriteFile("clip.y4m", AsY4m(raw, "YUV4MPEG2 W176 H144 F25:1 Ip C420jpeg\n"));
    const BatchResult y4m =
        RunBatch(QStringList{"encode", Path("clip.y4m"), "--dst", Path("y4m.mp4")} + common);
    ASSERT_EQ(y4m.exitCode, 0) << y4m.err.toStdString();
    EXPECT_TRUE(y4m.err.contains("Overall frames: 10") || y4m.out.contains("Overall frames: 10"));

    const QByteArray stream = ReadFile("typed.mp4");
    // Without this, three missing files would compare as equal.
    ASSERT_FALSE(stream.isEmpty());
    EXPECT_EQ(ReadFile("named.mp4"), stream);
    EXPECT_EQ(ReadFile("y4m.mp4"), stream);

    // Decoding to a .y4m destination writes the header and FRAME lines around the pictures.
    const BatchResult decoded = RunBatch(
        {"decode", Path("y4m.mp4"), "--dst", Path("back.y4m"), "--profile", Path("profile.json")});
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err.toStdString();
    const QByteArray back = ReadFile("back.y4m");
    EXPECT_TRUE(back.startsWith("YUV4MPEG2 W176 H144 F25:1 "));
    EXPECT_EQ(back.count("FRAME\n"), 10);
    // The header line with its newline, then ten times the 6 bytes of "FRAME\n" and 38016 of
    // picture: 380220 bytes after the header.
    EXPECT_EQ(back.size(), back.indexOf('\n') + 1 + 10 * (6 + kQcif.frameSize()));

    // A .y4m reference measures as the raw one does, and is not taken for one of another size.
    const auto measured = [this](const QString& reference) {
        return RunBatch({"decode", Path("y4m.mp4"), "--dst", Path("measured.yuv"), "--profile",
                         Path("profile.json"), "--reference", Path(reference)});
    };
    const BatchResult againstRaw = measured("clip.yuv");
    const BatchResult againstY4m = measured("clip.y4m");
    ASSERT_EQ(againstY4m.exitCode, 0) << againstY4m.err.toStdString();
    // Read as raw video, the y4m file would not divide into pictures of 38016 bytes, because of
    // its header and FRAME lines.
    EXPECT_FALSE((againstY4m.out + againstY4m.err).contains("no whole number"));
    EXPECT_TRUE(againstY4m.out.contains("PSNR")) << againstY4m.out.toStdString();
    EXPECT_EQ(againstY4m.out, againstRaw.out);
}

// A header that cannot be used is a fault of the file and gives 1; a typed size that contradicts a
// usable header is a fault of the command and gives 2.
TEST_F(EncodeCommandTest, ADamagedOrDisagreeingY4mIsRefusedBeforeAnythingIsWritten) {
    const QByteArray raw = ReadFile("clip.yuv");
    const struct {
        QByteArray header;
        QStringList more;
        int exitCode;
        const char* says;
    } cases[] = {
        {"YUV4MPEG2 W176 H144 C422\n", {}, 1, "chroma format 422 is not supported"},
        {"YUV4MPEG2 W176\n", {}, 1, "no height"},
        {"YUV4MPEG2 W176 H144\n", {"--size", "352x288"}, 2, "disagrees with the y4m header"},
    };
    for (const auto& c : cases) {
        // The picture data is whole in each case, so the header alone leads to the refusal.
        WriteFile("bad.y4m", AsY4m(raw, c.header));
        const BatchResult result =
            RunBatch(QStringList{"encode", Path("bad.y4m"), "--dst", Path("bad.mp4"), "--profile",
                                 Path("profile.json")} +
                     c.more);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.says;
        EXPECT_TRUE(result.err.contains(c.says)) << result.err.toStdString();
        EXPECT_FALSE(QFile::exists(Path("bad.mp4")));
    }
}

}  // namespace
