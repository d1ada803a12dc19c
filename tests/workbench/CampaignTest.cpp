/*
 * Drives whole encoder, audio and file-copy jobs through JobHarness in a temporary folder and
 * checks what they leave behind: log lines, messages, the report Stat.txt, Frames.csv and the
 * output itself. A test first writes its settings into the shared profile, then builds the
 * harness, since run counts and bit rates are read from the job before it starts. OnStart runs the
 * job to its end before it returns, so the checks can follow directly. Campaigns step through GOP
 * structures and, within each, through bit rates.
 */
#include <gtest/gtest.h>

#include <QList>

#include "workbench/JobHarness.h"

namespace {

namespace keys = profile_keys;

class CampaignTest : public testing::Test {
protected:
    std::string Path(const std::string& name) const { return profile_.Folder() + "/" + name; }

    // Writes a source of sample pictures, then builds a harness with the encoder chosen and a
    // destination set, ready for OnStart. Settings belong in profile_ before this call. The
    // returned reference dies with harness_, which the next call replaces. The checks here are
    // EXPECT, because gtest's ASSERT macros need a function returning void.
    JobHarness& Encoder(int32_t pictures, int32_t extraBytes = 0) {
        const std::string source = Path("source.yuv");
        EXPECT_TRUE(SampleSequence(kQcif).WriteFile(source, pictures));
        if (extraBytes > 0) {
            // Growing the file by a part of a picture makes a source whose length is no whole
            // number of pictures; with pictures at 0 it holds no complete one.
            QFile file(QString::fromStdString(source));
            EXPECT_TRUE(file.resize(file.size() + extraBytes));
        }
        harness_ = std::make_unique<JobHarness>(profile_, source, kYuv, kQcif);
        harness_->ChooseEncoder();
        harness_->job->OnDestination(Path("out.mp4"));
        return *harness_;
    }

    // Declared before harness_, so it is destroyed after it: the harness goes before the profile
    // it was built from.
    TempProfile profile_;
    std::unique_ptr<JobHarness> harness_;
};

TEST_F(CampaignTest, SixRunsInOrderWithTheirHeadersAndReportLines) {
    profile_.SetTwoGopsAtThreeRates();
    profile_.SetInt(keys::kShowToFile, 1);
    profile_.SetInt(keys::kShowAverageBitRate, 1);
    JobHarness& h = Encoder(8);
    EXPECT_EQ(h.job->gopRunCount(), 2);
    EXPECT_EQ(h.job->bitRateRunCount(), 3);
    h.job->OnStart();
    ASSERT_EQ(h.Messages(), std::vector<std::string>{kDone});

    std::vector<std::string> headers;
    for (const std::string& line : h.frontEnd.log.lines) {
        // rfind with position 0 can match only at the start of the line, so this is a prefix test.
        if (line.rfind("Frame index: ", 0) == 0) {
            headers.push_back(line);
        }
    }
    // Two structures times three rates give six runs. The second number is the last index, 5, not
    // the count.
    EXPECT_EQ(headers, (std::vector<std::string>{"Frame index: 0 / 5 ", "Frame index: 1 / 5 ",
                                                 "Frame index: 2 / 5 ", "Frame index: 3 / 5 ",
                                                 "Frame index: 4 / 5 ", "Frame index: 5 / 5 "}));
    // The report must be closed when OnStart returns, or the file read below could lack its last
    // lines.
    EXPECT_FALSE(h.job->report().IsOpen());

    const QList<QByteArray> report = FileContent(Path("Stat.txt")).split('\n');
    // 8 heading lines, then 2 structures of 3 rate lines and an empty one, make 16; split adds a
    // last empty item after the final line break, hence 17.
    ASSERT_EQ(report.size(), 17) << FileContent(Path("Stat.txt")).toStdString();
    EXPECT_EQ(report[0], "The Statistic Information File: ");
    EXPECT_EQ(report[2], "File Name: " + QByteArray::fromStdString(Path("source.yuv")));
    EXPECT_EQ(report[4], "Image Resolution --  Width: 176, Height: 144");
    EXPECT_EQ(report[6], "GOP MODE: 1, Frames in GoP:0, GOP Structure: IBBPBBPBBPBB");
    EXPECT_EQ(report[7], "GOP MODE: 2, Frames in GoP:4, GOP Structure: IPPP");
    // Each GOP structure's three rates, slowest first, then an empty line.
    for (int gop = 0; gop < 2; ++gop) {
        double previous = 0.0;
        for (int rate = 0; rate < 3; ++rate) {
            // For the second structure's third rate this is 8 + 4 + 2 = 14, and its empty line is
            // 15.
            const QByteArray line = report[8 + gop * 4 + rate];
            EXPECT_TRUE(line.startsWith(gop == 0 ? "GoP: 01 Frs: 008 FR: 25.00 fps, Avg BR: "
                                                 : "GoP: 02 Frs: 008 FR: 25.00 fps, Avg BR: "))
                << line.toStdString();
            EXPECT_TRUE(line.endsWith(" dB ")) << line.toStdString();
            // "Avg BR: " is 8 characters long, so the number starts there and ends at the next
            // space.
            const double kbps = line.mid(line.indexOf("Avg BR: ") + 8).split(' ')[0].toDouble();
            EXPECT_GT(kbps, previous) << line.toStdString();
            previous = kbps;
        }
        EXPECT_EQ(report[8 + gop * 4 + 3], "");
    }
    EXPECT_EQ(report[16], "");
}

TEST_F(CampaignTest, EveryRunOfAGopStructureThatStartsWithBStartsWithAnIPicture) {
    profile_.SetInt(keys::kSinglePassMode, 2);
    profile_.SetInt(keys::kSinglePassAmount, 1);
    profile_.SetInt(keys::kGopStructMode, 1);
    profile_.SetInt(keys::kGopTestingAmount, 1);
    profile_.SetText("GOP STRUCT FORMAT1", "BPP");
    profile_.SetText("GOP STRUCT FORMAT2", "BBB");
    profile_.SetInt("MAX FRAMES IN GOP 2", 3);
    profile_.SetInt(keys::kShowGopTrace, 1);
    profile_.SetInt(keys::kPictureCsv, 1);
    JobHarness& h = Encoder(8);
    // Later checks index traces[3] and count rows for exactly four runs, so a wrong product ends
    // the test here.
    ASSERT_EQ(h.job->gopRunCount() * h.job->bitRateRunCount(), 4);
    h.job->OnStart();
    ASSERT_EQ(h.Messages(), std::vector<std::string>{kDone});

    // Each run is a new codec instance: its first picture is the I-picture the others need,
    // in the trace and the CSV, which show the types as coded.
    std::vector<std::string> traces;
    for (const std::string& line : h.frontEnd.log.lines) {
        if (line.rfind("GOP: ", 0) == 0) {
            traces.push_back(line);
        }
    }
    ASSERT_EQ(traces.size(), 4U);
    for (const std::string& trace : traces) {
        EXPECT_EQ(trace.substr(0, 6), "GOP: I") << trace;
        // The prefix "GOP: " takes 5 characters and each of the 8 pictures one letter, so a lost
        // or doubled picture changes the length.
        EXPECT_EQ(trace.size(), 5U + 8U) << trace;
    }
    // Past the first picture the forced B-pictures stay.
    EXPECT_NE(traces[3].find('B'), std::string::npos) << traces[3];
    const QList<QByteArray> rows = FileContent(Path("Frames.csv")).trimmed().split('\n');
    // One heading row plus 4 runs of 8 pictures, 33 in all. Without trimmed() the final line break
    // would add an empty row.
    ASSERT_EQ(rows.size(), 1 + 4 * 8);
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QList<QByteArray> fields = rows[r].split(',');
        // Field 1 restarts at 0 with each run, so this picks the first picture of a run. value()
        // gives an empty field for a row that is too short, where operator[] would be out of
        // range.
        if (fields.value(1) == "0") {
            EXPECT_EQ(fields.value(2), "I") << rows[r].toStdString();
        }
    }

    // The last run's stream has its headers and every picture.
    JobHarness decoder(profile_, Path("out.mp4"), kMp4);
    decoder.ChooseDecoder();
    decoder.job->OnDestination(Path("back.yuv"));
    decoder.job->OnStart();
    EXPECT_EQ(decoder.Messages(), std::vector<std::string>{kDone});
    EXPECT_EQ(FileBytes(Path("back.yuv")), int64_t{8} * kQcif.frameSize());
}

TEST_F(CampaignTest, SinglePassAtTheStoredRateIsOneRun) {
    profile_.SetInt(keys::kSinglePassMode, 1);
    profile_.SetText("SINGLE PASS BR0", "50000");
    JobHarness& h = Encoder(4);
    // The rate stored as text is already a number in the codec block before the job starts.
    EXPECT_EQ(h.job->codecBlock().encoder.bitRates[0], 50000);
    h.job->OnStart();
    // A single run is both first and last, so its heading reads 0 / 0; a second one would print
    // index 1.
    EXPECT_TRUE(h.Logged("Frame index: 0 / 0 "));
    EXPECT_FALSE(h.Logged("Frame index: 1 / 0 "));
}

TEST_F(CampaignTest, ARunOfNoPicturesPrintsNotANumberWhereItDividesByZero) {
    profile_.SetInt(keys::kShowAverageBitRate, 1);
    profile_.SetInt(keys::kShowAveragePsnr, 1);
    profile_.SetInt(keys::kShowToFile, 1);
    // 1000 bytes are less than one 176 x 144 picture of 38016 bytes, so the run starts but encodes
    // nothing, and the averages become 0 / 0.
    JobHarness& h = Encoder(0, 1000);
    h.job->OnStart();
    const auto lines = h.LinesFrom("Overall frames: 0");
    ASSERT_GE(lines.size(), 8U);
    EXPECT_NE(lines[4].find("nan kbps"), std::string::npos) << lines[4];
    EXPECT_NE(lines[6].find("nan dB"), std::string::npos) << lines[6];
    EXPECT_TRUE(FileContent(Path("Stat.txt")).contains("Frs: 000 "));
}

TEST_F(CampaignTest, AReportThatCannotBeCreatedStopsTheCampaign) {
    profile_.SetInt(keys::kShowToFile, 1);
    JobHarness& h = Encoder(2);
    // A folder with the report's name makes creating the file fail. It has to exist before
    // OnStart, which opens the report ahead of the first run.
    QDir(QString::fromStdString(profile_.Folder())).mkdir("Stat.txt");
    h.job->OnStart();
    EXPECT_EQ(h.Messages(),
              std::vector<std::string>{"The file for post processing output cannot be open!\n" +
                                       profile_.Folder() + "/Stat.txt: Is a directory"});
    EXPECT_FALSE(h.Logged("Frame index: 0 / 0 "));
    EXPECT_FALSE(h.job->LastStartSucceeded());
}

TEST_F(CampaignTest, AReportOnAFullDeviceEndsTheCampaignNamingIt) {
    if (!QFile::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    profile_.SetInt(keys::kShowToFile, 1);
    JobHarness& h = Encoder(2);
    // Opening /dev/full succeeds but writing to it fails. Through the link the message has to name
    // the report's own path, not the device.
    ASSERT_TRUE(QFile::link("/dev/full", QString::fromStdString(Path("Stat.txt"))));
    h.job->OnStart();
    ASSERT_EQ(h.Messages().size(), 1U);
    EXPECT_NE(h.Messages()[0].find(Path("Stat.txt")), std::string::npos) << h.Messages()[0];
    EXPECT_FALSE(h.job->LastStartSucceeded());
    EXPECT_FALSE(h.Logged("Frame index: 0 / 0 "));
}

TEST_F(CampaignTest, AnAudioEncoderRunsFrameByFrameAndPrintsNothing) {
    const std::string source = Path("speech.pcm");
    {
        QFile file(QString::fromStdString(source));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 1170 bytes are 7 frames of 160 and a rest of 50; the progress checks expect 7, so the
        // rest is no frame of its own.
        file.write(QByteArray(160 * 7 + 50, 'a'));
    }
    JobHarness h(profile_, source, "AUDIO_PCM_FILE");
    h.job->OnDestination(Path("speech.g729"));
    AlgorithmSelection& s = h.job->selection();
    s = {};
    s.audioEncoderSelected = true;
    s.workMode = 1;
    h.job->OnSettingConfirmed();
    // Counted after the settings are confirmed, so that only lines added by the run itself would
    // change it.
    const size_t heading = h.frontEnd.log.lines.size();
    h.job->OnStart();
    EXPECT_EQ(h.Messages(), std::vector<std::string>{kDone});
    EXPECT_EQ(h.frontEnd.log.lines.size(), heading);
    EXPECT_EQ(h.frontEnd.progress.rangeUpper, 7);
    EXPECT_EQ(h.frontEnd.progress.steps, 7);
}

TEST_F(CampaignTest, FileCopyCopiesTheWholeSourceInBlocks) {
    const std::string source = Path("data.bin");
    QByteArray content(2500, '\0');
    for (int i = 0; i < content.size(); ++i) {
        // As 31 is odd, every 256 bytes run through all byte values, zero included, so a copy that
        // treats the data as text would show.
        content[i] = static_cast<char>(i * 31);
    }
    {
        QFile file(QString::fromStdString(source));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    JobHarness h(profile_, source, kYuv, kQcif);
    h.job->selection().workMode = 3;
    h.job->OnDestination(Path("copy.bin"));
    h.job->OnStart();
    EXPECT_EQ(h.Messages(), std::vector<std::string>{kDone});
    EXPECT_EQ(FileContent(Path("copy.bin")), content);
    EXPECT_EQ(h.frontEnd.progress.rangeUpper, 2);
    EXPECT_EQ(h.frontEnd.progress.steps, 2);
    EXPECT_NE(std::find(h.frontEnd.form.labels.begin(), h.frontEnd.form.labels.end(), "Frame 1"),
              h.frontEnd.form.labels.end());

    // The same harness goes on, and its messages pile up, so back() picks the one from the latest
    // start.
    h.job->OnDestination(Path("no/folder/copy.bin"));
    h.job->OnStart();
    EXPECT_EQ(h.Messages().back(), "Create Dst File error\n" + Path("no/folder/copy.bin") +
                                       ": No such file or directory");
    EXPECT_FALSE(h.job->LastStartSucceeded());

    // The destination is still the missing folder, yet the last message is about the selection.
    h.job->selection().workMode = 2;
    h.job->OnStart();
    EXPECT_EQ(h.Messages().back(), "No any multi-media processing algorithms selected!!");
}

}  // namespace
