/*
 * Runs a campaign of two GOP structures at three rates, one run after another and with several
 * workers, and requires the same log, messages and files from both. The fixture writes the source
 * and the profile; each campaign then gets its own folder and a new harness, is started, and has
 * its results collected with the folder's name masked. The one-worker campaign serves as the
 * reference. The remaining tests look at how a campaign ends early: by a failing run, a cancel or
 * a source that is too short.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QList>
#include <map>

#include "workbench/CampaignScheduler.h"
#include "workbench/JobHarness.h"
#include "workbench/KeptStreamPath.h"

namespace {

namespace keys = profile_keys;

// A run that went through reports this count in its summary line, which is how the cancel tests
// tell whole runs from one cut short.
constexpr int32_t kPictures = 24;
// The order counts: runs go through the rates within one GOP structure before the next. Run 4,
// counted from 0, is structure 4 / 3 = 1 at rate index 4 % 3 = 1, which is 80000.
const std::vector<int32_t> kRates = {20000, 80000, 640000};

// Everything a campaign said and wrote into its folder, the folder's name replaced by
// "<dir>" so that campaigns in different folders compare.
struct CampaignOutcome {
    std::vector<std::string> log;
    std::vector<std::string> messages;
    // Content by file name without the folder, so files of different campaigns meet under the same
    // key.
    std::map<std::string, QByteArray> files;
    bool succeeded = false;

    // Covers all four members, file contents included, so one comparison settles whether two
    // campaigns did the same.
    friend bool operator==(const CampaignOutcome&, const CampaignOutcome&) = default;
};

// The "Overall frames" lines of the runs a log reports.
std::vector<std::string> Summaries(const std::vector<std::string>& log) {
    std::vector<std::string> summaries;
    for (const std::string& line : log) {
        // Searching backwards from position 0 can match only at the start of the line, which makes
        // this a prefix test.
        if (line.rfind("Overall frames: ", 0) == 0) {
            summaries.push_back(line);
        }
    }
    return summaries;
}

class CampaignSchedulerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SampleSequence(kQcif).WriteFile(Source(), kPictures));
        profile_.SetInt(keys::kSinglePassMode, 2);
        // The amount is stored as one less than the count: 2 stands for the three rates here, and
        // the 1 below for two GOP structures.
        profile_.SetInt(keys::kSinglePassAmount, static_cast<int32_t>(kRates.size()) - 1);
        for (size_t k = 0; k < kRates.size(); ++k) {
            // The keys count from 1, so kRates[0] goes to "SINGLE PASS BR1".
            profile_.SetText("SINGLE PASS BR" + std::to_string(k + 1), std::to_string(kRates[k]));
        }
        profile_.SetInt(keys::kGopStructMode, 1);
        profile_.SetInt(keys::kGopTestingAmount, 1);
        profile_.SetText("GOP STRUCT FORMAT1", "IBBP");
        profile_.SetInt("MAX FRAMES IN GOP 1", 0);
        profile_.SetText("GOP STRUCT FORMAT2", "IPPP");
        profile_.SetInt("MAX FRAMES IN GOP 2", 4);
        // All outputs are on by default; a test that counts files has to allow for the picture
        // rows or switch them off.
        for (const std::string_view key :
             {keys::kShowToFile, keys::kShowAveragePsnr, keys::kShowAverageBitRate,
              keys::kShowGopTrace, keys::kPictureCsv}) {
            profile_.SetInt(key, 1);
        }
    }

    std::string Source() const { return profile_.Folder() + "/source.yuv"; }
    std::string Folder(const std::string& name) const { return profile_.Folder() + "/" + name; }

    // A job of the campaign above with its destination in folder `name`.
    JobHarness& Job(const std::string& name, int32_t workers) {
        // Creates the folder if need be and accepts one that is already there, which the
        // failing-run test relies on. The returned reference holds until the next call, which
        // replaces the harness.
        EXPECT_TRUE(QDir().mkpath(QString::fromStdString(Folder(name))));
        harness_ = std::make_unique<JobHarness>(profile_, Source(), kYuv, kQcif);
        harness_->ChooseEncoder();
        harness_->job->OnDestination(Folder(name) + "/out.mp4");
        harness_->job->SetCampaignWorkers(workers);
        return *harness_;
    }

    // Reads the current harness, so it has to be called before the next Job. Only the log,
    // messages and RD.csv are masked; the other files are compared byte for byte as they were
    // written.
    CampaignOutcome Outcome(const std::string& name) const {
        const std::string folder = Folder(name);
        const auto anonymous = [&folder](std::string text) {
            // Starting over from the front after each replacement still ends, because "<dir>" has
            // no slash and so cannot contain the folder's path.
            for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder)) {
                text.replace(at, folder.size(), "<dir>");
            }
            return text;
        };
        CampaignOutcome outcome;
        for (const std::string& line : harness_->frontEnd.log.lines) {
            outcome.log.push_back(anonymous(line));
        }
        for (const std::string& message : harness_->Messages()) {
            outcome.messages.push_back(anonymous(message));
        }
        // Only files are listed. A subfolder, such as the one that blocks a stream in the
        // failing-run test, does not count as output.
        for (const QString& file : QDir(QString::fromStdString(folder)).entryList(QDir::Files)) {
            const std::string fileName = file.toStdString();
            QByteArray content = FileContent(folder + "/" + fileName);
            // The rate-distortion rows name the kept streams by their path.
            if (fileName == "RD.csv") {
                content = QByteArray::fromStdString(anonymous(content.toStdString()));
            }
            outcome.files[fileName] = content;
        }
        outcome.succeeded = harness_->job->LastStartSucceeded();
        return outcome;
    }

    CampaignOutcome Campaign(const std::string& name, int32_t workers) {
        // The outcome is taken as soon as OnStart returns, so the campaign has to be over by then,
        // workers included.
        Job(name, workers).job->OnStart();
        return Outcome(name);
    }

    // Ctrl-C as soon as the first run has been reported, with the next ones running.
    CampaignOutcome CancelledCampaign(const std::string& name, int32_t workers) {
        JobHarness& h = Job(name, workers);
        // The summary with the full picture count appears only when a run has gone through, so at
        // least one whole run precedes the cancel. The condition may hold again at later calls of
        // the hook, and OnCancel is then simply repeated.
        h.frontEnd.hook.action = [&h] {
            if (h.Logged("Overall frames: " + std::to_string(kPictures))) {
                h.job->OnCancel();
            }
        };
        h.job->OnStart();
        return Outcome(name);
    }

    TempProfile profile_;
    std::unique_ptr<JobHarness> harness_;
};

TEST_F(CampaignSchedulerTest, RunsAtOnceSayAndWriteWhatRunsOneAfterAnotherDo) {
    const struct {
        const char* what;
        bool keepStreams;
        bool pictureRows;
    } settings[] = {
        {"destination, report and picture figures", false, true},
        {"kept streams and report", true, false},
    };
    for (const auto& setting : settings) {
        profile_.SetInt(keys::kKeepStreams, setting.keepStreams ? 1 : 0);
        profile_.SetInt(keys::kPictureCsv, setting.pictureRows ? 1 : 0);
        // Each campaign needs a folder of its own, since files left by an earlier one would be
        // counted as its output. The parallel folders end in the worker count for the same reason.
        const std::string serialFolder = std::string("serial-") + setting.what;
        const CampaignOutcome serial = Campaign(serialFolder, 1);
        ASSERT_TRUE(serial.succeeded) << setting.what;
        // Six runs: one stream each when kept, else the destination only, besides the report
        // and its rate-distortion files.
        EXPECT_EQ(serial.files.size(),
                  (setting.keepStreams ? 6U : 1U) + 3U + (setting.pictureRows ? 1U : 0U))
            << setting.what;
        for (const int32_t workers : {2, 4, 0}) {
            const std::string folder = std::string(setting.what) + std::to_string(workers);
            const CampaignOutcome parallel = Campaign(folder, workers);
            EXPECT_EQ(parallel.log, serial.log) << setting.what << ", " << workers;
            EXPECT_EQ(parallel.messages, serial.messages) << setting.what << ", " << workers;
            // File by file rather than as one map, so that a failure names the file. This loop
            // finds missing or different files; the size check after it finds extra ones.
            for (const auto& [file, content] : serial.files) {
                EXPECT_TRUE(parallel.files.count(file) == 1 && parallel.files.at(file) == content)
                    << file << " differs: " << setting.what << ", " << workers;
            }
            EXPECT_EQ(parallel.files.size(), serial.files.size())
                << setting.what << ", " << workers;
        }
    }
}

TEST_F(CampaignSchedulerTest, ARunThatFailsEndsTheCampaignThereAsItWouldOneAfterAnother) {
    profile_.SetInt(keys::kKeepStreams, 1);
    // The fourth run (second GOP structure, first rate) finds a folder where its stream goes.
    for (const std::string name : {"serial", "parallel"}) {
        // The path is made before the campaigns start. Structure index 1 and the first rate give
        // run 1 * 3 + 0 = 3 counted from 0, the fourth.
        ASSERT_TRUE(QDir().mkpath(
            QString::fromStdString(KeptStreamPath(Folder(name) + "/out.mp4", 1, kRates[0]))));
    }
    const CampaignOutcome serial = Campaign("serial", 1);
    const CampaignOutcome parallel = Campaign("parallel", 3);
    EXPECT_FALSE(serial.succeeded);
    EXPECT_EQ(serial.messages,
              std::vector<std::string>{"Create Dst File error\n" +
                                       KeptStreamPath("<dir>/out.mp4", 1, kRates[0]) +
                                       ": Is a directory"});
    // With three workers, later runs may already be under way when the fourth fails; nothing of
    // them may show in the log, messages or files.
    EXPECT_EQ(parallel, serial);
    // The three runs before it kept their streams, and no run after it left one.
    EXPECT_EQ(serial.files.size(), 3U + 4U);
}

TEST_F(CampaignSchedulerTest, ACancelLeavesOnlyRunsThatSayHowFarTheyCame) {
    profile_.SetInt(keys::kKeepStreams, 1);
    // Without the picture rows, whatever is not one of the three report files must be a stream;
    // the sorting further down depends on that.
    profile_.SetInt(keys::kPictureCsv, 0);
    const CampaignOutcome serial = Campaign("serial", 1);
    ASSERT_TRUE(serial.succeeded);

    const CampaignOutcome parallel = CancelledCampaign("parallel", 3);
    EXPECT_FALSE(parallel.succeeded);
    // A cancel is not an error: the campaign counts as not succeeded, yet no message comes up.
    EXPECT_TRUE(parallel.messages.empty());

    const std::vector<std::string> summaries = Summaries(parallel.log);
    // Must hold before the code below subtracts 1 from the unsigned size, which would wrap at
    // zero.
    ASSERT_GE(summaries.size(), 1U);
    // Every run but the last one reported ran whole; the log is the serial one's up to there.
    for (size_t run = 0; run + 1 < summaries.size(); ++run) {
        EXPECT_EQ(summaries[run], "Overall frames: " + std::to_string(kPictures));
    }
    // Run indices in the log count from 0 up to 5. With two summaries the search is for "Frame
    // index: 1 / 5 ", trailing space included. The comparison stops before this header because the
    // last reported run may have been cut short and then differs from the serial one.
    const auto lastHeader =
        std::find(parallel.log.begin(), parallel.log.end(),
                  "Frame index: " + std::to_string(summaries.size() - 1) + " / 5 ");
    ASSERT_NE(lastHeader, parallel.log.end());
    const auto reported = static_cast<size_t>(lastHeader - parallel.log.begin());
    EXPECT_EQ(std::vector<std::string>(parallel.log.begin(), lastHeader),
              std::vector<std::string>(serial.log.begin(),
                                       serial.log.begin() + static_cast<std::ptrdiff_t>(reported)));

    // One kept stream per reported run, the whole ones equal to those of the serial campaign;
    // the report has one line per reported run.
    std::vector<std::string> streams;
    // Sorts out the streams by exclusion, so a leftover file of any other name would upset the
    // count below.
    for (const auto& [file, content] : parallel.files) {
        if (file != "Stat.txt" && file != "RD.csv" && file != "BD.csv") {
            streams.push_back(file);
        }
    }
    ASSERT_EQ(streams.size(), summaries.size());
    for (size_t run = 0; run + 1 < summaries.size(); ++run) {
        // Rebuilds the name from the run's index: run 4 gives structure 1 and rate 80000. Only the
        // file name is kept, as the outcome's keys carry no folder.
        const std::string name =
            QFileInfo(QString::fromStdString(KeptStreamPath(
                          "out.mp4", static_cast<int32_t>(run) / 3, kRates[run % 3])))
                .fileName()
                .toStdString();
        EXPECT_EQ(parallel.files.at(name), serial.files.at(name)) << name;
    }
    EXPECT_EQ(parallel.files.at("Stat.txt").count("GoP: "),
              static_cast<qsizetype>(summaries.size()));
    // A header line and one row per reported run.
    EXPECT_EQ(parallel.files.at("RD.csv").count('\n'),
              static_cast<qsizetype>(summaries.size() + 1));
}

TEST_F(CampaignSchedulerTest, ACancelLeavesTheDestinationWithTheLastReportedRunsStream) {
    profile_.SetInt(keys::kKeepStreams, 1);
    // This campaign keeps all six streams to compare with, since the one under test leaves a
    // single destination file.
    const CampaignOutcome kept = Campaign("kept", 1);
    ASSERT_TRUE(kept.succeeded);
    profile_.SetInt(keys::kKeepStreams, 0);
    profile_.SetInt(keys::kPictureCsv, 0);

    const CampaignOutcome parallel = CancelledCampaign("parallel", 4);
    EXPECT_FALSE(parallel.succeeded);
    std::vector<std::string> files;
    for (const auto& [file, content] : parallel.files) {
        files.push_back(file);
    }
    // No run's pending stream is left behind.
    EXPECT_EQ(files, (std::vector<std::string>{"BD.csv", "RD.csv", "Stat.txt", "out.mp4"}));
    const std::vector<std::string> summaries = Summaries(parallel.log);
    ASSERT_GE(summaries.size(), 1U);
    // The destination holds the stream of the last run reported, as one run after another.
    if (summaries.back() == "Overall frames: " + std::to_string(kPictures)) {
        const auto last = static_cast<int32_t>(summaries.size() - 1);
        const std::string name =
            KeptStreamPath("out.mp4", last / 3, kRates[static_cast<size_t>(last % 3)]);
        EXPECT_EQ(parallel.files.at("out.mp4"), kept.files.at(name)) << name;
    }
}

TEST_F(CampaignSchedulerTest, ASourceWithoutAWholePictureEndsAfterTheFirstRunAsOneAfterAnother) {
    QFile source(QString::fromStdString(Source()));
    // Cuts the file to half a picture. SetUp writes the source anew for each test, so the others
    // keep their full one.
    ASSERT_TRUE(source.resize(kQcif.frameSize() / 2));
    const CampaignOutcome serial = Campaign("serial", 1);
    ASSERT_EQ(serial.messages.size(), 1U);
    EXPECT_NE(serial.messages[0].find("holds no whole picture"), std::string::npos);
    // Several workers could each run into the short source, but equality with the serial outcome
    // allows just the one message.
    EXPECT_EQ(Campaign("parallel", 4), serial);
}

TEST_F(CampaignSchedulerTest, PendingStreamsStayBesideTheDestination) {
    // The index counts from 0 and the name from 1. The suffix follows the whole file name, so the
    // pending stream shares the destination's folder and runs do not overwrite one another.
    EXPECT_EQ(CampaignScheduler::PendingStreamPath("out/clip.mp4", 0), "out/clip.mp4.run1.part");
    EXPECT_EQ(CampaignScheduler::PendingStreamPath("out/clip.mp4", 11), "out/clip.mp4.run12.part");
}

}  // namespace
