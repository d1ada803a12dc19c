/*
 * Checks the sweep command, which takes streams through every pair of motion preparation and
 * prediction distance and writes one CSV row for each. Rows are compared with a decode run of the
 * same settings, between serial and parallel sweeps, and with what report gathers from several
 * folders. SetUp encodes the clip the sweeps read; Sweep, CsvRows and ExpectTheDecodeOf do the
 * running, reading and comparing. A row that fails carries its reason in the last column, the rest
 * of the table is kept, and the exit code is 1.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>

#include "BatchProcess.h"
#include "prediction/RegionSideFolder.h"
#include "workbench/SampleSequence.h"
#include "workbench/SweepResults.h"

namespace {

constexpr FrameGeometry kQcif{176, 144};
// Also the number of pictures a decoded row has to report, and the length of the side files and of
// the small reference made below.
constexpr int kPictures = 12;

class SweepCommandTest : public testing::Test {
protected:
    void SetUp() override {
        profile_ = WriteFileIn(dir_.path(), "profile.json", kEmptyProfileText);
        ASSERT_TRUE(SampleSequence(kQcif).WriteFile(Path("clip.yuv").toStdString(), kPictures));
        // The codec's own choice of picture types: B-VOPs among them.
        const BatchResult encoded =
            RunBatch({"encode", Path("clip.yuv"), "--size", "176x144", "--rate", "200000", "--dst",
                      Path("clip.mp4"), "--profile", profile_});
        ASSERT_EQ(encoded.exitCode, 0) << encoded.err.toStdString();
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    BatchResult Sweep(const QStringList& more) const {
        return RunBatch(QStringList{"sweep", "--profile", profile_} + more);
    }
    // trimmed() takes off the last line break, which would otherwise add an empty row. Row 0 is
    // the header.
    QList<QByteArray> CsvRows(const QString& name) const {
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        return file.readAll().trimmed().split('\n');
    }
    // A row of the table against the decode command's run with its settings.
    void ExpectTheDecodeOf(const QByteArray& row, const char* algo, const char* ahead,
                           const QStringList& more = {}) const;

    QTemporaryDir dir_;
    QString profile_;
};

// The figures of a decode summary's gain lines, as printed.
QStringList GainFigures(const QString& out) {
    static const QRegularExpression psnr(
        R"(Gain over frame repeat: ([+-]\d+\.\d\d) dB \(Y: predicted (\d+\.\d\d) dB, frame )"
        R"(repeat (\d+\.\d\d) dB, (\d+) pictures\))");
    static const QRegularExpression ssim(
        R"(SSIM gain over frame repeat: Y ([+-]\d\.\d{6}) \(predicted (\d\.\d{6}), frame repeat )"
        R"((\d\.\d{6})\))");
    const QRegularExpressionMatch p = psnr.match(out);
    const QRegularExpressionMatch s = ssim.match(out);
    if (!p.hasMatch() || !s.hasMatch()) {
        return {};
    }
    return {p.captured(4), p.captured(2), p.captured(3), p.captured(1),
            s.captured(2), s.captured(3), s.captured(1)};
}

void SweepCommandTest::ExpectTheDecodeOf(const QByteArray& row, const char* algo, const char* ahead,
                                         const QStringList& more) const {
    SCOPED_TRACE(std::string("preparation ") + algo + ", " + ahead + " ahead");
    // The decode gets the very settings of the row. Each call writes over single.yuv, which is not
    // looked at.
    const BatchResult decode = RunBatch(
        QStringList{"decode", Path("clip.mp4"), "--reference", Path("clip.yuv"), "--predict-ahead",
                    ahead, "--mv-algo", algo, "--dst", Path("single.yuv"), "--profile", profile_} +
        more);
    ASSERT_EQ(decode.exitCode, 0) << decode.err.toStdString();
    const QStringList expected = GainFigures(decode.out);
    ASSERT_FALSE(expected.isEmpty()) << decode.out.toStdString();
    const QList<QByteArray> fields = row.split(',');
    ASSERT_EQ(fields.size(), 14);
    EXPECT_EQ(fields[2], algo);
    EXPECT_EQ(fields[3], ahead);
    EXPECT_EQ(fields[4].toInt(), kPictures);
    EXPECT_EQ(fields[5], expected[0]);                         // pictures measured
    EXPECT_EQ(fields[6], expected[1]);                         // predicted PSNR
    EXPECT_EQ(fields[7], expected[2]);                         // frame repeat PSNR
    // Compared as a number, because the summary prints a sign even before a positive gain and the
    // table need not; the figures without a sign are compared as text, digit for digit.
    EXPECT_EQ(fields[8].toDouble(), expected[3].toDouble());   // gain
    EXPECT_EQ(fields[9], expected[4]);                         // predicted SSIM
    EXPECT_EQ(fields[10], expected[5]);                        // frame repeat SSIM
    EXPECT_EQ(fields[11].toDouble(), expected[6].toDouble());  // SSIM gain
    // The last column is the reason for a failure. Column 12, skipped here, is timed and differs
    // from run to run.
    EXPECT_TRUE(fields[13].isEmpty());
}

TEST_F(SweepCommandTest, EveryRowIsTheDecodeWithTheSameSettings) {
    const BatchResult sweep =
        Sweep({Path("clip.mp4"), "--reference", Path("clip.yuv"), "--mv-algo", "0,3", "--ahead",
               "1,2", "--csv", Path("sweep.csv"), "--plot", Path("plots")});
    ASSERT_EQ(sweep.exitCode, 0) << sweep.err.toStdString();
    const QList<QByteArray> rows = CsvRows("sweep.csv");
    ASSERT_EQ(rows.size(), 5);
    EXPECT_TRUE(rows[0].startsWith("stream,reference,mv_algo,ahead,pictures,measured_pictures"));
    int row = 1;
    // Rows go by preparation first and distance second: 0 at 1, 0 at 2, 3 at 1, 3 at 2.
    for (const char* algo : {"0", "3"}) {
        for (const char* ahead : {"1", "2"}) {
            ExpectTheDecodeOf(rows[row++], algo, ahead);
        }
    }
    EXPECT_TRUE(sweep.out.contains("Best for " + Path("clip.mp4") + ": PSNR gain "));
    // One stream: its gain against the distance and its heat map in one image of each kind.
    for (const char* image : {"plots/sweep-01.png", "plots/sweep-01.svg"}) {
        // QFileInfo gives size 0 for a missing file, so this covers existence too.
        EXPECT_GT(QFileInfo(Path(image)).size(), 0) << image;
    }
    EXPECT_FALSE(QFileInfo::exists(Path("plots/sweep-02.png")));
}

TEST_F(SweepCommandTest, RegionModeJoinsWithASequenceFolderAndOnlyItsRowsNeedTheSideFiles) {
    RegionSideFolder folder;
    WriteMovingSquareSideFiles(folder, kPictures);
    const QString sideFiles = QString::fromStdString(folder.path());
    // No --mv-algo here: the folder alone has to bring preparation 4 into the default list, which
    // makes six rows.
    const BatchResult sweep =
        Sweep({Path("clip.mp4"), "--reference", Path("clip.yuv"), "--ahead", "1",
               "--sequence-folder", sideFiles, "--csv", Path("sweep.csv")});
    ASSERT_EQ(sweep.exitCode, 0) << sweep.err.toStdString();
    const QList<QByteArray> rows = CsvRows("sweep.csv");
    ASSERT_EQ(rows.size(), 1 + 6);
    const char* preparations[] = {"0", "1", "2", "3", "4", "7"};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(rows[k + 1].split(',')[2], preparations[k]);
    }
    // The header takes row 0, so rows[5] is preparation 4. The decode needs the same folder to
    // reach the same figures.
    ExpectTheDecodeOf(rows[5], "4", "1", {"--sequence-folder", sideFiles});

    // A folder without side files: region mode predicts nothing, which fails its row alone.
    ASSERT_TRUE(QDir(dir_.path()).mkpath("bare"));
    const BatchResult bare =
        Sweep({Path("clip.mp4"), "--reference", Path("clip.yuv"), "--mv-algo", "0,4", "--ahead",
               "1", "--sequence-folder", Path("bare"), "--csv", Path("bare.csv")});
    EXPECT_EQ(bare.exitCode, 1);
    EXPECT_TRUE(bare.err.contains(Path("clip.mp4") + ", preparation 4, 1 ahead: "))
        << bare.err.toStdString();
    const QList<QByteArray> bareRows = CsvRows("bare.csv");
    ASSERT_EQ(bareRows.size(), 3);
    // Column 8 is the PSNR gain, filled only when something was measured.
    EXPECT_FALSE(bareRows[1].split(',')[8].isEmpty()) << "preparation 0 needs no side files";
    EXPECT_TRUE(bareRows[1].split(',').last().isEmpty());
    EXPECT_TRUE(bareRows[2].split(',').last().contains(Path("bare").toUtf8()))
        << bareRows[2].toStdString();
}

// The table without its one timed column, which no two runs share.
QList<QByteArray> WithoutStepRatio(const QList<QByteArray>& rows) {
    QList<QByteArray> kept;
    for (const QByteArray& row : rows) {
        QList<QByteArray> fields = row.split(',');
        fields.removeAt(12);
        kept.push_back(fields.join(','));
    }
    return kept;
}

TEST_F(SweepCommandTest, InParallelTheTableIsTheOneOfOneDecodingAfterAnother) {
    const QStringList settings = {Path("clip.mp4"), "--reference", Path("clip.yuv"), "--ahead",
                                  "1,3"};
    const BatchResult serial = Sweep(settings + QStringList{"--csv", Path("serial.csv")});
    // Four decodings may end in any order, yet the rows have to come out in the order of the
    // settings.
    const BatchResult parallel =
        Sweep(settings + QStringList{"--jobs", "4", "--csv", Path("parallel.csv")});
    ASSERT_EQ(serial.exitCode, 0) << serial.err.toStdString();
    ASSERT_EQ(parallel.exitCode, 0) << parallel.err.toStdString();
    const QList<QByteArray> rows = CsvRows("serial.csv");
    // The five preparations that prepare motion by default, each at both distances.
    EXPECT_EQ(rows.size(), 1 + 5 * 2);
    EXPECT_EQ(WithoutStepRatio(CsvRows("parallel.csv")), WithoutStepRatio(rows));
    const auto bestLines = [](const QString& out) {
        return out.split('\n').filter(QRegularExpression("^Best for "));
    };
    EXPECT_EQ(bestLines(parallel.out), bestLines(serial.out));
    // Keeps the comparison above from passing on two empty lists.
    EXPECT_EQ(bestLines(serial.out).size(), 1);
}

TEST_F(SweepCommandTest, AStreamThatFailsIsNamedAndTheOtherRowsAreKept) {
    WriteFileIn(dir_.path(), "junk.mp4", QByteArray(4096, '\x55'));
    // A reference of another size: its rows are decoded but nothing is measured.
    QByteArray small = "YUV4MPEG2 W16 H16 F25:1\n";
    // Each picture is 16 * 16 * 3 / 2 = 384 bytes after its FRAME line, and there are as many as
    // in the clip, so only the size is wrong.
    for (int k = 0; k < kPictures; ++k) {
        small += "FRAME\n" + QByteArray(16 * 16 * 3 / 2, '\x40');
    }
    const QString other = WriteFileIn(dir_.path(), "small.y4m", small);
    // A copy under another name: the same stream decodes in both rows, so only the reference can
    // make the difference between them.
    QFile::copy(Path("clip.mp4"), Path("again.mp4"));
    // References go with streams by position: the clip and the junk get the right one, the copy
    // gets the small one.
    const BatchResult sweep =
        Sweep({Path("clip.mp4"), Path("junk.mp4"), Path("again.mp4"), "--reference",
               Path("clip.yuv"), "--reference", Path("clip.yuv"), "--reference", other, "--mv-algo",
               "0", "--ahead", "1", "--jobs", "3", "--csv", Path("sweep.csv")});
    EXPECT_EQ(sweep.exitCode, 1);
    EXPECT_TRUE(sweep.err.contains(Path("junk.mp4") + ", preparation 0, 1 ahead: "))
        << sweep.err.toStdString();
    const QList<QByteArray> rows = CsvRows("sweep.csv");
    ASSERT_EQ(rows.size(), 4);
    EXPECT_FALSE(rows[1].split(',')[8].isEmpty()) << "the good stream's gain";
    EXPECT_FALSE(rows[2].split(',').last().isEmpty()) << "the failed stream's reason";
    EXPECT_TRUE(rows[3].split(',')[8].isEmpty()) << rows[3].toStdString();
    EXPECT_TRUE(sweep.out.contains("Best for " + Path("again.mp4") + ": nothing was measured"));
}

TEST_F(SweepCommandTest, AStopSignalEndsItsDecodingsAndKeepsTheTableOfWhatWasDone) {
    // A stream that is a pipe nobody writes to: its decoding waits on it, so the signal comes
    // while the sweep runs.
    const QByteArray waiting = QFile::encodeName(Path("waiting.mp4"));
    ASSERT_EQ(::mkfifo(waiting.constData(), 0600), 0);
    HeldBackBatch sweep(
        {"sweep", "--profile", profile_, Path("waiting.mp4"), "--reference", Path("clip.yuv"),
         "--mv-algo", "0", "--ahead", "1,2", "--csv", Path("sweep.csv")},
        Path("err.txt"));
    // The open below waits for a reader and would never return if no sweep were running.
    ASSERT_TRUE(sweep.Started());
    // Opening the pipe to write waits until the first decoding has opened it to read.
    const int writer = ::open(waiting.constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // The write end stays open until the sweep is over. Closing it first would end the stream for
    // the decoder, and the decoding could then fail by itself before the signal took effect.
    sweep.Signal(SIGTERM);
    // The sweep has to end by itself with code 1, after writing its table, and not be killed by
    // the signal.
    EXPECT_EQ(sweep.Finish(), 1);
    ::close(writer);
    QFile err(Path("err.txt"));
    ASSERT_TRUE(err.open(QIODevice::ReadOnly));
    EXPECT_TRUE(err.readAll().contains("interrupted: the table holds the decodings"));
    // The decoding that ran and the one that never started.
    const QList<QByteArray> rows = CsvRows("sweep.csv");
    ASSERT_EQ(rows.size(), 3);
    for (const QByteArray& row : rows.mid(1)) {
        EXPECT_TRUE(row.endsWith(",not decoded: the sweep was interrupted")) << row.toStdString();
    }
    EXPECT_TRUE(sweep.out.contains("Stream ")) << "the table is printed";
}

TEST_F(SweepCommandTest, AReportGathersTheSweepsOfSeveralFolders) {
    QDir(dir_.path()).mkpath("one");
    QDir(dir_.path()).mkpath("two");
    QDir(dir_.path()).mkpath("damaged");
    for (const char* folder : {"one", "two"}) {
        // Comparing through std::string looks at the text, where two char pointers would be
        // compared by address. The folders get one and two distances, so their rows can be told
        // apart.
        const BatchResult sweep =
            Sweep({Path("clip.mp4"), "--reference", Path("clip.yuv"), "--mv-algo", "0", "--ahead",
                   folder == std::string("one") ? "1" : "2,3", "--csv",
                   Path(QString(folder) + "/sweep.csv")});
        ASSERT_EQ(sweep.exitCode, 0) << sweep.err.toStdString();
    }
    const BatchResult report =
        RunBatch({"report", Path("one"), Path("two"), "--sweep-csv", Path("all.csv")});
    ASSERT_EQ(report.exitCode, 0) << report.err.toStdString();
    const QList<QByteArray> all = CsvRows("all.csv");
    const QList<QByteArray> one = CsvRows("one/sweep.csv");
    const QList<QByteArray> two = CsvRows("two/sweep.csv");
    ASSERT_EQ(all.size(), 1 + 1 + 2);
    // Rows are passed on byte for byte, the timed column included, in the order the folders were
    // named.
    EXPECT_EQ(all.mid(1), one.mid(1) + two.mid(1));
    // Both folders swept the same stream, so it gets one best line over all three rows and not one
    // for each folder.
    EXPECT_EQ(report.out.count("Best for "), 1) << report.out.toStdString();

    // The header is right, so the message has to be about the row: x stands where the distance
    // belongs, and the row has five fields instead of fourteen.
    WriteFileIn(Path("damaged"), "sweep.csv",
                QByteArray(kSweepCsvHeader) + "\n" + "clip.mp4,clip.yuv,0,x,12\n");
    const BatchResult refused = RunBatch({"report", Path("one"), Path("damaged")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(Path("damaged/sweep.csv") + " line 2"))
        << refused.err.toStdString();
    EXPECT_TRUE(refused.out.contains("Best for ")) << "the readable folder's rows are kept";
}

TEST_F(SweepCommandTest, BadListsAreRefusedBeforeAnythingRuns) {
    const QStringList stream = {Path("clip.mp4"), "--reference", Path("clip.yuv")};
    // The last two cases are wrong only together with the rest of the command: preparation 4 comes
    // without a sequence folder, and the second reference has no stream to go with.
    const QStringList cases[] = {
        {"--mv-algo", "8"},
        {"--mv-algo", "0,x"},
        {"--ahead", "0"},
        {"--ahead", "7"},
        {"--jobs", "101"},
        {"--mv-algo", "4"},
        {"--reference", Path("clip.yuv")},
    };
    for (const QStringList& more : cases) {
        const BatchResult result = Sweep(stream + more + QStringList{"--csv", Path("no.csv")});
        EXPECT_EQ(result.exitCode, 2) << more.join(' ').toStdString();
        // A missing table shows that the options were checked before the output was made.
        EXPECT_FALSE(QFile::exists(Path("no.csv"))) << more.join(' ').toStdString();
    }
}

}  // namespace
