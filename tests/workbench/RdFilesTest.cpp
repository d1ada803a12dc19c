/*
 * Runs whole encoding campaigns through the job harness and checks the RD.csv and BD.csv they
 * leave beside the report. Campaign prepares the profile, the source and the job, and starts it;
 * the tests read files and messages as soon as it returns, so the runs must be over by then. To
 * disturb a campaign midway, a test sets hooks that are called between runs or during one, and
 * there stops the job, blocks a file name or shortens the source.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QList>
#include <cmath>
#include <functional>
#include <variant>

#include "workbench/JobHarness.h"
#include "workbench/RdCsv.h"

namespace {

namespace keys = profile_keys;

class RdFilesTest : public testing::Test {
protected:
    std::string Path(const std::string& name) const { return profile_.Folder() + "/" + name; }

    // Two GOP structures at three rates each over eight QCIF pictures; prepare runs on the
    // job before its Start.
    JobHarness& Campaign(bool toFile, const std::function<void(JobHarness&)>& prepare = {},
                         bool succeeds = true) {
        profile_.SetTwoGopsAtThreeRates();
        // This switch governs the two tables as well as the report: without it neither RD.csv nor
        // BD.csv is written.
        profile_.SetInt(keys::kShowToFile, toFile ? 1 : 0);
        profile_.SetInt(keys::kShowAverageBitRate, 1);
        // The encoder measures its pictures only for this switch.
        profile_.SetInt(keys::kShowAveragePsnr, 1);
        const std::string source = Path("source.yuv");
        EXPECT_TRUE(SampleSequence(kQcif).WriteFile(source, 8));
        // A second call in the same test replaces the harness, so a reference returned by the
        // earlier call is then dangling.
        harness_ = std::make_unique<JobHarness>(profile_, source, kYuv, kQcif);
        harness_->ChooseEncoder();
        harness_->job->OnDestination(Path("out.mp4"));
        // The hooks have to be in place before OnStart, because the runs take place inside it.
        if (prepare) {
            prepare(*harness_);
        }
        harness_->job->OnStart();
        // A caller that expects a failure passes false and checks the messages itself.
        if (succeeds) {
            EXPECT_EQ(harness_->Messages(), std::vector<std::string>{kDone});
        }
        return *harness_;
    }

    TempProfile profile_;
    // Declared after the profile it is built from, so it is destroyed before it.
    std::unique_ptr<JobHarness> harness_;
};

TEST_F(RdFilesTest, ACampaignWritesOneRdRowPerRunAsTheReportShowsIt) {
    Campaign(true);
    const auto read = rd_csv::ReadRd(Path("RD.csv"));
    ASSERT_TRUE(std::holds_alternative<std::vector<RdRow>>(read)) << std::get<std::string>(read);
    const auto& rows = std::get<std::vector<RdRow>>(read);
    ASSERT_EQ(rows.size(), 6U);

    // The report's run lines, in the same order: "... Avg BR: R kbps Avg PSNR: Y = P dB, ...".
    QList<QByteArray> runLines;
    // Only the lines of runs start this way; whatever else the report holds is passed over.
    for (const QByteArray& line : FileContent(Path("Stat.txt")).split('\n')) {
        if (line.startsWith("GoP: ")) {
            runLines.push_back(line);
        }
    }
    ASSERT_EQ(runLines.size(), 6);
    const double targets[] = {20.0, 80.0, 640.0};
    // Rows go by structure first and rate second: row 4 is the second structure (4 is not below 3)
    // at the second target, 4 % 3 = 1, which is 80 kbps.
    for (size_t r = 0; r < rows.size(); ++r) {
        const RdRow& row = rows[r];
        const QByteArray& line = runLines[static_cast<qsizetype>(r)];
        EXPECT_EQ(row.gop, r < 3 ? 1 : 2);
        EXPECT_EQ(row.pattern, r < 3 ? "IBBPBBPBBPBB" : "IPPP:4");
        EXPECT_EQ(row.targetKbps, targets[r % 3]);
        EXPECT_EQ(row.pictures, 8);
        EXPECT_EQ(row.stream, "");
        // 8 and 4 are the lengths of "Avg BR: " and "Y = "; the figure runs from there to the next
        // space.
        const double reportRate = line.mid(line.indexOf("Avg BR: ") + 8).split(' ')[0].toDouble();
        const double reportY = line.mid(line.indexOf("Y = ") + 4).split(' ')[0].toDouble();
        // The report prints two decimals, so it may differ from the row by half of the last one.
        EXPECT_NEAR(row.rateKbps, reportRate, 0.005) << line.toStdString();
        EXPECT_NEAR(row.psnrY, reportY, 0.005) << line.toStdString();
    }
    // Compares the lowest and the highest target, 20 and 640 kbps, of the first structure: more
    // rate must buy more quality.
    EXPECT_LT(rows[0].rateKbps, rows[2].rateKbps);
    EXPECT_LT(rows[0].psnrY, rows[2].psnrY);
}

TEST_F(RdFilesTest, ACampaignWritesTheDeltasOfTheSecondStructureAgainstTheFirst) {
    Campaign(true);
    // The final line break is trimmed first; otherwise the split would yield an empty third line.
    // The two left are the header and the second structure, as the first is the anchor.
    const QList<QByteArray> lines = FileContent(Path("BD.csv")).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], rd_csv::kBdHeader);
    const QList<QByteArray> fields = lines[1].split(',');
    ASSERT_EQ(fields.size(), 8) << lines[1].toStdString();
    EXPECT_EQ(fields[0], "2");
    EXPECT_EQ(fields[1], "IPPP:4");
    EXPECT_EQ(fields[2], "1");
    EXPECT_EQ(fields[3], "IBBPBBPBBPBB");
    // An empty field also converts to 0.0, so the flags are what tells a missing figure from a
    // zero.
    bool rateRead = false;
    bool psnrRead = false;
    const double rate = fields[4].toDouble(&rateRead);
    const double psnr = fields[5].toDouble(&psnrRead);
    ASSERT_TRUE(rateRead && psnrRead) << lines[1].toStdString();
    EXPECT_EQ(fields[6], "");
    EXPECT_EQ(fields[7], "0") << "no run ended by Stop";
    // Less rate at equal quality and more quality at equal rate go together.
    EXPECT_LT(rate * psnr, 0.0) << lines[1].toStdString();
}

TEST_F(RdFilesTest, ARunEndedByStopIsMarkedAndLeftOutOfTheDeltas) {
    // Stop in the fifth run (second structure, second rate) before its fourth picture; the
    // campaign goes on with the sixth.
    int runs = 0;
    int pictures = 0;
    // The hooks capture the counters by reference. They are called while Campaign runs, when these
    // locals are still alive.
    Campaign(true, [&](JobHarness& h) {
        // Called ahead of every run, the first included, so runs is 5 while the fifth is being
        // encoded.
        h.frontEnd.hook.betweenRuns = [&] {
            ++runs;
            pictures = 0;
        };
        h.frontEnd.hook.action = [&] {
            // The picture count moves only in the fifth run, since && stops at the first false
            // part. It equals 4 once, so Stop is sent once, and three pictures are done by then,
            // which the row must show.
            if (runs == 5 && ++pictures == 4) {
                h.job->OnStop();
            }
        };
    });
    const auto read = rd_csv::ReadRd(Path("RD.csv"));
    ASSERT_TRUE(std::holds_alternative<std::vector<RdRow>>(read)) << std::get<std::string>(read);
    const auto& rows = std::get<std::vector<RdRow>>(read);
    ASSERT_EQ(rows.size(), 6U);
    for (size_t r = 0; r < rows.size(); ++r) {
        EXPECT_EQ(rows[r].stopped, r == 4) << "run " << r + 1;
        EXPECT_EQ(rows[r].pictures, r == 4 ? 3 : 8) << "run " << r + 1;
    }
    const QList<QByteArray> lines = FileContent(Path("BD.csv")).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    const QList<QByteArray> fields = lines[1].split(',');
    ASSERT_EQ(fields.size(), 8) << lines[1].toStdString();
    EXPECT_EQ(fields[7], "1");
    // The deltas are those of the whole runs alone (the file's figures are rounded), not
    // those the part-run would give as a point of its curve.
    std::vector<RdRow> whole = rows;
    // Index 4 is the fifth run, the one that was stopped.
    whole.erase(whole.begin() + 4);
    std::vector<RdRow> joined = rows;
    // With the mark cleared, the part-run counts as an ordinary point of its curve.
    joined[4].stopped = false;
    const std::vector<BdRow> expected = BdAgainstFirst(CurvesOf(whole));
    const std::vector<BdRow> misleading = BdAgainstFirst(CurvesOf(joined));
    ASSERT_TRUE(expected.at(0).rate.value && misleading.at(0).rate.value);
    EXPECT_NEAR(fields[4].toDouble(), *expected[0].rate.value, 0.01);
    // Guards the check above: had the part-run made no difference, leaving it out could not be
    // told from keeping it. The gap asked for is ten times the tolerance.
    EXPECT_GT(std::abs(fields[4].toDouble() - *misleading[0].rate.value), 0.1);
}

TEST_F(RdFilesTest, ACampaignThatEndsEarlyKeepsTheRowsOfItsRunsAsTheReportDoes) {
    // Before the third run the destination becomes a folder, which ends the campaign.
    int runs = 0;
    Campaign(
        true,
        [&](JobHarness& h) {
            h.frontEnd.hook.betweenRuns = [&] {
                if (++runs == 3) {
                    // The second run's output holds this name, and a folder cannot be made until
                    // it is gone.
                    QFile::remove(QString::fromStdString(Path("out.mp4")));
                    QDir().mkdir(QString::fromStdString(Path("out.mp4")));
                }
            };
        },
        false);
    EXPECT_EQ(harness_->Messages(), std::vector<std::string>{"Create Dst File error\n" +
                                                             Path("out.mp4") + ": Is a directory"});
    const auto read = rd_csv::ReadRd(Path("RD.csv"));
    ASSERT_TRUE(std::holds_alternative<std::vector<RdRow>>(read)) << std::get<std::string>(read);
    // Both rows belong to the first structure. With no second curve there is nothing to compare,
    // so BD.csv holds its header and no row.
    EXPECT_EQ(std::get<std::vector<RdRow>>(read).size(), 2U);
    EXPECT_EQ(FileContent(Path("BD.csv")), QByteArray(rd_csv::kBdHeader) + "\n");
}

TEST_F(RdFilesTest, AnRdFileThatCannotBeWrittenEndsTheCampaignNamingIt) {
    // A folder with the table's name makes the very first write fail, after run one. The campaign
    // ends there, but the job still keeps that run's row.
    QDir().mkdir(QString::fromStdString(Path("RD.csv")));
    JobHarness& h = Campaign(true, {}, false);
    EXPECT_EQ(h.Messages(), std::vector<std::string>{"Failed to write the file " + Path("RD.csv") +
                                                     ": Is a directory! The output is "
                                                     "incomplete."});
    EXPECT_EQ(h.job->rdRows().size(), 1U);
}

// A rewrite that fails (here: its temporary file cannot be made, as on a full disk) leaves
// the file as the run before wrote it, and every file that failed is named.
TEST_F(RdFilesTest, ARewriteThatFailsLeavesTheFileAsItWasAndNamesEveryFailedFile) {
    // Each table is blocked alone and then both together, since a failure of the first must not
    // hide that of the second.
    const struct {
        std::vector<std::string> blocked;
    } cases[] = {{{"RD.csv"}}, {{"BD.csv"}}, {{"RD.csv", "BD.csv"}}};
    for (const auto& c : cases) {
        // All cases share one folder, so what the previous campaign wrote is removed; otherwise
        // its rows could pass for those of this one.
        for (const char* name : {"RD.csv", "BD.csv", "Stat.txt"}) {
            QFile::remove(QString::fromStdString(Path(name)));
        }
        QByteArray before;
        int runs = 0;
        JobHarness& h = Campaign(
            true,
            [&](JobHarness& job) {
                job.frontEnd.hook.betweenRuns = [&] {
                    if (++runs == 2) {
                        for (const std::string& name : c.blocked) {
                            // The folder takes the name of the temporary file, so that file cannot
                            // be opened, while the finished table from run one stays in place.
                            QDir().mkdir(QString::fromStdString(Path(name) + ".part"));
                        }
                        // Taken after the first run and before the second, so it is the state that
                        // the failed rewrite has to leave.
                        before = FileContent(Path(c.blocked.front()));
                    }
                };
            },
            false);
        std::vector<std::string> expected;
        // The messages are expected in the order in which the case lists its files, RD.csv before
        // BD.csv.
        for (const std::string& name : c.blocked) {
            expected.push_back("Failed to write the file " + Path(name) +
                               ": Is a directory! The output is incomplete.");
        }
        EXPECT_EQ(h.Messages(), expected) << c.blocked.front();
        // Without this, a table that was never written would equal itself and pass the next check.
        EXPECT_FALSE(before.isEmpty());
        EXPECT_EQ(FileContent(Path(c.blocked.front())), before) << c.blocked.front();
        // The second run did finish, so the report holds its line although its table could not be
        // rewritten.
        EXPECT_EQ(FileContent(Path("Stat.txt")).count("GoP: "), 2) << c.blocked.front();
        for (const std::string& name : c.blocked) {
            // Frees the name again, so that the next case is blocked only where it says.
            QDir().rmdir(QString::fromStdString(Path(name) + ".part"));
        }
    }
}

TEST_F(RdFilesTest, ASourceCutShortWhileTheCampaignRunsFailsTheRunThatFindsItSo) {
    int runs = 0;
    JobHarness& h = Campaign(
        true,
        [&](JobHarness& job) {
            job.frontEnd.hook.betweenRuns = [&] {
                if (++runs == 2) {
                    // Leaves five whole pictures and 100 bytes of a sixth. The part does not
                    // count, so the message has to say 5 of 8.
                    QFile::resize(QString::fromStdString(Path("source.yuv")),
                                  qint64{5} * kQcif.frameSize() + 100);
                }
            };
        },
        false);
    EXPECT_EQ(h.Messages(),
              std::vector<std::string>{"Reading the source " + Path("source.yuv") +
                                       " ended after 5 of the 8 whole pictures it held when the "
                                       "job started! The output is incomplete."});
    EXPECT_FALSE(h.job->LastStartSucceeded());
    // The run that found it so is reported as it ran, and no later run starts.
    ASSERT_EQ(h.job->rdRows().size(), 2U);
    EXPECT_EQ(h.job->rdRows()[0].pictures, 8);
    EXPECT_EQ(h.job->rdRows()[1].pictures, 5);
}

TEST_F(RdFilesTest, WithoutTheReportNoRdFileIsWrittenButTheRunsAreKept) {
    JobHarness& h = Campaign(false);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("RD.csv"))));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("BD.csv"))));
    // The job collects its rows whether or not they go to a file: two structures at three rates.
    EXPECT_EQ(h.job->rdRows().size(), 6U);
}

}  // namespace
