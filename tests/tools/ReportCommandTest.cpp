/*
 * Runs real encode campaigns, then the report command over their folders, and reads back the table
 * it writes with --csv. A campaign leaves Stat.txt and RD.csv in its folder; report takes the runs
 * from RD.csv where there is one, falls back on Stat.txt, and joins the folders in the order
 * given. Campaign and WriteFile prepare the folders and CsvLines splits the result. A folder that
 * cannot be read makes the exit code 1 but must not cost the others their rows.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "BatchProcess.h"
#include "workbench/SampleSequence.h"

namespace {

constexpr char kEmptyProfile[] = R"({"format": "Tavelin profile 1", "sections": {}})";
// The nine columns of RD.csv with the folder and the sequence put in front, eleven in all. The
// tests index them by position: 3 is the pattern, 5 the rate, 6 to 8 the PSNR of Y, U and V, and 9
// the number of pictures.
constexpr char kColumns[] =
    "folder,sequence,gop,pattern,target_kbps,rate_kbps,psnr_y,psnr_u,psnr_v,pictures,stream";

class ReportCommandTest : public testing::Test {
protected:
    void SetUp() override { WriteFile("profile.json", kEmptyProfile); }

    QString Path(const QString& name) const { return dir_.filePath(name); }
    // The ASSERT macros need a void function and return from this one alone; the caller goes on.
    void WriteFile(const QString& name, const QByteArray& bytes) const {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // An unreadable file gives an empty list, so the caller's check of the size fails before any
    // row is indexed.
    QStringList CsvLines(const QString& name) const {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)
                   : QStringList();
    }
    // A campaign of two rates and two GOP structures over a sequence of its own, written
    // into its own folder as a cluster task would.
    void Campaign(const QString& folder, const QString& sequence) const {
        ASSERT_TRUE(QDir().mkpath(Path(folder)));
        ASSERT_TRUE(SampleSequence({176, 144}).WriteFile(Path(sequence).toStdString(), 12));
        // Two rates for each of two structures make four runs, so a folder gives four rows. The
        // rates are 40 times apart, which leaves no doubt about which measured rate is the lower.
        // avgpsnr is needed for the PSNR columns to hold figures.
        const BatchResult result = RunBatch(
            {"encode", Path(sequence), "--size", "176x144", "--profile", Path("profile.json"),
             "--dst", Path(folder + "/out.mp4"), "--rates", "20000,800000", "--gop", "IBBP",
             "--gop", "IPPP:4", "--show", "avgbr,avgpsnr,tofile"});
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    }

    QTemporaryDir dir_;
};

TEST_F(ReportCommandTest, GathersTheRunsOfSeveralFoldersIntoOneTable) {
    Campaign("a", "first.yuv");
    Campaign("b", "second.yuv");
    const BatchResult result = RunBatch({"report", Path("a"), Path("b"), "--csv", Path("all.csv")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QStringList csv = CsvLines("all.csv");
    // The header, then two folders of four runs.
    ASSERT_EQ(csv.size(), 1 + 8);
    EXPECT_EQ(csv[0], kColumns);
    const QStringList expected[] = {
        {"a", "first.yuv", "1", "IBBP"},    {"a", "first.yuv", "1", "IBBP"},
        {"a", "first.yuv", "2", "IPPP:4"},  {"a", "first.yuv", "2", "IPPP:4"},
        {"b", "second.yuv", "1", "IBBP"},   {"b", "second.yuv", "1", "IBBP"},
        {"b", "second.yuv", "2", "IPPP:4"}, {"b", "second.yuv", "2", "IPPP:4"}};
    for (int row = 0; row < 8; ++row) {
        // A plain split works as long as no path holds a comma; a quoted field has its own test
        // further down.
        const QStringList fields = csv[row + 1].split(',');
        ASSERT_EQ(fields.size(), 11) << csv[row + 1].toStdString();
        EXPECT_EQ(fields[0], Path(expected[row][0]));
        EXPECT_EQ(fields.mid(1, 3), expected[row].mid(1)) << csv[row + 1].toStdString();
        EXPECT_EQ(fields[9], "12");
        EXPECT_GT(fields[5].toDouble(), 0.0);
        EXPECT_GT(fields[6].toDouble(), 20.0);
    }
    // The lower rate of each structure comes first, as the campaign ran them.
    EXPECT_LT(csv[1].split(',')[5].toDouble(), csv[2].split(',')[5].toDouble());
    EXPECT_TRUE(result.out.startsWith("folder  ")) << result.out.toStdString();
    // The printed table has one heading line and eight runs.
    EXPECT_EQ(result.out.count('\n'), 9);
}

TEST_F(ReportCommandTest, FilesItCannotReadAreNamedAndLeftOut) {
    Campaign("good", "clip.yuv");
    const QByteArray reportStart =
        "The Statistic Information File: \n\nFile Name: clip.yuv\n\n"
        "Image Resolution --  Width: 176, Height: 144\n\n";
    const struct {
        const char* folder;
        const char* file;
        QByteArray content;
        const char* says;
    } damaged[] = {
        {"cut", "Stat.txt", reportStart + "GoP: 01 Frs: 006 FR: 25.00 fps, Avg B", "line 7"},
        {"other", "Stat.txt", "Some other text\n", "is no statistics report"},
        {"nameless", "Stat.txt", "The Statistic Information File: \n\n", "File Name"},
        {"columns", "RD.csv", "gop,rate\n1,2\n", "the header is not"},
        {"row", "RD.csv",
         "gop,pattern,target_kbps,rate_kbps,psnr_y,psnr_u,psnr_v,pictures,stream\n1,IBBP,50\n",
         "RD.csv:2:"},
        // Once a line that overflowed the stack of the line patterns.
        {"long", "Stat.txt", reportStart + "GoP: 01 " + QByteArray(100000, '0') + "\n",
         "line 7 is longer than any line of a statistics report"},
        {"large", "RD.csv", "", "is larger than any RD.csv"},
        {"pipe", "RD.csv", "", "is not a regular file"},
        {"pipe-sweep", "sweep.csv", "", "is not a regular file"},
        {"loop", "Stat.txt", "", "Too many levels of symbolic links"},
    };
    QStringList folders{Path("good")};
    for (const auto& d : damaged) {
        ASSERT_TRUE(QDir().mkpath(Path(d.folder)));
        const QString file = QString(d.folder) + "/" + d.file;
        // The folder's name decides how the file is made: a named pipe, a symbolic link that
        // points to itself, or a plain file with the content.
        if (QString(d.folder).startsWith("pipe")) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(Path(file)).constData(), 0600), 0);
        } else if (QString(d.folder) == "loop") {
            ASSERT_TRUE(QFile::link(Path(file), Path(file)));
        } else {
            WriteFile(file, d.content);
        }
        if (QString(d.folder) == "large") {
            // This stretches the empty file just written, which has to exist first, to 17 MiB
            // without the test having to supply that much data.
            ASSERT_TRUE(QFile::resize(Path(file), qint64{17} << 20));
        }
        folders << Path(d.folder);
    }
    ASSERT_TRUE(QDir().mkpath(Path("empty")));
    folders << Path("empty");
    // Reading the pipe would wait for a writer forever.
    const BatchResult result =
        RunBatch(QStringList{"report", "--csv", Path("all.csv")} + folders, {}, 60000);
    EXPECT_EQ(result.exitCode, 1);
    for (const auto& d : damaged) {
        const QString named = Path(QString(d.folder) + "/" + d.file);
        EXPECT_TRUE(result.err.contains(named)) << d.folder << ": " << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(d.says)) << d.folder << ": " << result.err.toStdString();
    }
    EXPECT_TRUE(result.err.contains(Path("empty") + " holds neither Stat.txt nor RD.csv"));
    // The readable folder's runs are in the table all the same.
    const QStringList csv = CsvLines("all.csv");
    ASSERT_EQ(csv.size(), 1 + 4);
    for (int row = 1; row < csv.size(); ++row) {
        EXPECT_TRUE(csv[row].startsWith(Path("good") + ",clip.yuv,")) << csv[row].toStdString();
    }
}

TEST_F(ReportCommandTest, ARateDistortionFileGivesItsTargetsAndStreams) {
    Campaign("task", "clip.yuv");
    // Replaces the RD.csv of a real campaign by one with made-up figures. Six pictures instead of
    // twelve show that the rows come from it, while clip.yuv has no column there and has to come
    // from Stat.txt.
    WriteFile("task/RD.csv",
              "gop,pattern,target_kbps,rate_kbps,psnr_y,psnr_u,psnr_v,pictures,stream\n"
              "1,IBBP,50.0000,48.6100,30.1200,38.0000,38.5000,6,\"out/c,1.mp4\"\n"
              "2,IPPP,200.0000,190.2000,35.0100,41.1000,41.9000,6,\n");
    const BatchResult result = RunBatch({"report", Path("task"), "--csv", Path("all.csv")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QStringList csv = CsvLines("all.csv");
    ASSERT_EQ(csv.size(), 3);
    // The row is carried over as text: trailing zeros stay, and the stream name with a comma in it
    // keeps its quotes.
    EXPECT_EQ(csv[1],
              Path("task") +
                  ",clip.yuv,1,IBBP,50.0000,48.6100,30.1200,38.0000,38.5000,6,\"out/c,1.mp4\"");
    // An empty stream name leaves the last comma standing.
    EXPECT_EQ(csv[2],
              Path("task") + ",clip.yuv,2,IPPP,200.0000,190.2000,35.0100,41.1000,41.9000,6,");
}

TEST_F(ReportCommandTest, AReportAloneGivesWhatItsRateDistortionFileWouldHave) {
    // Without "SHOW AVGPSNR" nothing is measured: Stat.txt says -nan, RD.csv nan.
    ASSERT_TRUE(SampleSequence({176, 144}).WriteFile(Path("clip.yuv").toStdString(), 8));
    // Both folders get the same campaign and one of them then loses RD.csv, so the second loop can
    // ask the same things of both sources.
    for (const QString folder : {"both", "report"}) {
        ASSERT_TRUE(QDir().mkpath(Path(folder)));
        const BatchResult result =
            RunBatch({"encode", Path("clip.yuv"), "--size", "176x144", "--profile",
                      Path("profile.json"), "--dst", Path(folder + "/out.mp4"), "--gop", "IBBP",
                      "--gop", "IPPP:4", "--gop", "PP:3", "--show", "avgbr,tofile"});
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    }
    ASSERT_TRUE(QFile::remove(Path("report/RD.csv")));
    for (const QString folder : {"both", "report"}) {
        const BatchResult result = RunBatch({"report", Path(folder), "--csv", Path("all.csv")});
        ASSERT_EQ(result.exitCode, 0) << folder.toStdString() << result.err.toStdString();
        const QStringList csv = CsvLines("all.csv");
        // Without --rates each of the three structures is one run.
        ASSERT_EQ(csv.size(), 4) << folder.toStdString();
        // A pattern shorter than its length is padded with I, as the campaign coded it.
        const char* patterns[] = {"IBBP", "IPPP:4", "PPI:3"};
        for (int row = 1; row <= 3; ++row) {
            const QStringList fields = csv[row].split(',');
            ASSERT_EQ(fields.size(), 11) << csv[row].toStdString();
            EXPECT_EQ(fields[3], patterns[row - 1]) << folder.toStdString();
            EXPECT_GT(fields[5].toDouble(), 0.0) << csv[row].toStdString();
            EXPECT_EQ(fields.mid(6, 3), QStringList({"nan", "nan", "nan"}))
                << csv[row].toStdString();
        }
        // Three runs with three PSNR columns each: the printed table uses words where the CSV file
        // has nan.
        EXPECT_EQ(result.out.count("not measured"), 3 * 3) << result.out.toStdString();
        EXPECT_FALSE(result.out.contains("nan")) << result.out.toStdString();
    }
}

TEST_F(ReportCommandTest, WithoutAFolderItSaysHowToUseIt) {
    const BatchResult result = RunBatch({"report"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.contains("DIR"));
}

}  // namespace
