/*
 * Runs encoding jobs from OnStart to their end and checks what they leave: log lines, messages,
 * progress, the stream, Frames.csv and Stat.txt. A test sets its switches in profile_, makes a
 * source with Source or SourceOf, gets a job from Encoder and then starts it. The source and the
 * reports lie in the profile's folder, which Path prefixes to a name. Stops and cancels mostly
 * come from callbacks on the front end's hook, which run while OnStart is still working. Some
 * streams are also judged by a second job that decodes them back.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "codec/CXvidEncoder.h"
#include "workbench/JobHarness.h"

namespace {

namespace keys = profile_keys;

class EncodeRunTest : public testing::Test {
protected:
    // A source of `pictures` whole QCIF pictures and `extraBytes` of a further one.
    std::string Source(int32_t pictures, int32_t extraBytes = 0) {
        // The name is the same for each call and for SourceOf, so a test has one source at a time;
        // a later call puts new content under the path an earlier one returned.
        const std::string path = Path("source.yuv");
        // The resize below can then cut down to the wanted size, so the tail holds real samples
        // and not padding: 10 pictures and half a picture extra are written as 11 pictures and cut
        // to 10.5. With 0 and 0 the file is empty.
        EXPECT_TRUE(SampleSequence(kQcif).WriteFile(path, pictures + (extraBytes > 0 ? 1 : 0)));
        if (extraBytes > 0) {
            QFile file(QString::fromStdString(path));
            EXPECT_TRUE(file.resize(int64_t{pictures} * kQcif.frameSize() + extraBytes));
        }
        return path;
    }
    std::string Path(const char* name) const { return profile_.Folder() + "/" + name; }

    // A source of `pictures` pictures of geometry: the sample sequence, or samples that are
    // each 0 or 255, the content that costs the encoder the most bytes.
    std::string SourceOf(FrameGeometry geometry, int32_t pictures, bool noise) {
        const std::string path = Path("source.yuv");
        if (!noise) {
            EXPECT_TRUE(SampleSequence(geometry).WriteFile(path, pictures));
            return path;
        }
        QByteArray samples(static_cast<qsizetype>(geometry.frameSize()) * pictures, '\0');
        uint32_t state = 12345;
        for (char& sample : samples) {
            // The unsigned product wraps modulo 2^32, which is well defined, and the fixed start
            // value gives the same samples on each run. Bit 16 is taken because the lowest bit is
            // of no use here: multiplier and increment are both odd, so it would just alternate 1,
            // 0, 1, 0.
            state = state * 1664525U + 1013904223U;
            sample = (state & 0x10000U) != 0 ? '\xff' : '\0';
        }
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(file.write(samples), samples.size());
        return path;
    }

    // Decodes a stream with a job of its own; answers the pictures the summary reports.
    int32_t DecodedPictures(const std::string& stream, const std::string& output) {
        // Far above the picture counts of these tests, so that the limit does not decide the
        // result. The value stays in profile_ for later jobs of the same test.
        profile_.SetInt(keys::kMaxFramesDecode, 1000);
        // A local harness, not harness_: the caller still holds a reference to the encoder's
        // harness while its stream is decoded.
        JobHarness h(profile_, stream, kMp4);
        h.ChooseDecoder();
        h.job->OnDestination(output);
        h.job->OnStart();
        EXPECT_TRUE(h.job->LastStartSucceeded());
        for (const std::string& line : h.frontEnd.log.lines) {
            // rfind with position 0 matches only at the start of the line. The prefix is 16
            // characters long, so "Overall frames: 12" leaves "12" for stoi. Without such a line
            // the answer is -1, which no expected count equals.
            if (line.rfind("Overall frames: ", 0) == 0) {
                return std::stoi(line.substr(16));
            }
        }
        return -1;
    }

    // Builds the job with its encoder confirmed and its destination set, but does not start it, so
    // a test can still install a hook or change encoder parameters. Profile values are set before
    // this call. The reference points into harness_ and dangles after the next call, which
    // replaces the harness.
    JobHarness& Encoder(const std::string& source, const std::string& destination,
                        FrameGeometry geometry = kQcif) {
        harness_ = std::make_unique<JobHarness>(profile_, source, kYuv, geometry);
        harness_->ChooseEncoder();
        harness_->job->OnDestination(destination);
        return *harness_;
    }

    // Declared before harness_ because members are destroyed in reverse order: the job works on
    // this profile's overlay and has to go first.
    TempProfile profile_;
    std::unique_ptr<JobHarness> harness_;
};

TEST_F(EncodeRunTest, EveryWholePictureIsEncodedOnceAndAPartialTailNever) {
    // No tail, a tail of half a picture, and a tail of five bytes behind a single picture.
    const struct {
        int32_t pictures;
        int32_t extraBytes;
    } cases[] = {{10, 0}, {10, kQcif.frameSize() / 2}, {1, 5}};
    for (const auto& c : cases) {
        const std::string stream = Path("out.mp4");
        JobHarness& h = Encoder(Source(c.pictures, c.extraBytes), stream);
        h.job->OnStart();
        const std::string what = std::to_string(c.pictures) + "+" + std::to_string(c.extraBytes);
        EXPECT_TRUE(h.job->LastStartSucceeded()) << what;
        EXPECT_TRUE(h.Logged("Overall frames: " + std::to_string(c.pictures))) << what;
        // Range and steps count whole pictures: 10 and a half pictures give 10, not 11. The
        // position is back at 0 once the run is over.
        EXPECT_EQ(h.frontEnd.progress.rangeUpper, c.pictures) << what;
        EXPECT_EQ(h.frontEnd.progress.steps, c.pictures) << what;
        EXPECT_EQ(h.frontEnd.progress.position, 0) << what;
        // The label is reset at the end too, so the last picture's label has to be looked up among
        // the recorded ones.
        EXPECT_EQ(h.job->texts().frameLabel, "Frame 0") << what;
        const auto& labels = h.frontEnd.form.labels;
        const auto shown = [&labels](int32_t index) {
            return std::find(labels.begin(), labels.end(), "Frame " + std::to_string(index)) !=
                   labels.end();
        };
        // Labels count from 0: for 10 pictures "Frame 9" has been shown and "Frame 10" has not.
        EXPECT_TRUE(shown(c.pictures - 1)) << what;
        EXPECT_FALSE(shown(c.pictures)) << what;
        EXPECT_EQ(h.Messages(), std::vector<std::string>{kDone}) << what;
        // The encoder's held-back pictures are drained: the stream holds every picture.
        EXPECT_EQ(DecodedPictures(stream, Path("back.yuv")), c.pictures) << what;
        // The picture count comes from the log; the file size shows that as many full pictures
        // were really written.
        EXPECT_EQ(FileBytes(Path("back.yuv")), int64_t{c.pictures} * kQcif.frameSize()) << what;
    }
}

TEST_F(EncodeRunTest, TinyAndThinPicturesAreEncodedWholeAndDecodeBack) {
    constexpr int32_t kPictures = 6;
    const struct {
        FrameGeometry geometry;
        bool noise;
    } cases[] = {{{2, 2}, false},  {{4, 4}, false},   {{8, 8}, false},  {{16, 2}, false},
                 {{2, 16}, false}, {{16, 16}, false}, {{2, 2}, true},   {{16, 2}, true},
                 {{2, 16}, true},  {{16, 16}, true},  {{18, 18}, true}, {{176, 2}, true}};
    // Switches on Frames.csv, whose byte column is compared with the size of the stream below.
    profile_.SetInt(keys::kPictureCsv, 1);
    for (const auto& c : cases) {
        const FrameGeometry g = c.geometry;
        const std::string what = std::to_string(g.width) + "x" + std::to_string(g.height) +
                                 (c.noise ? " noise" : " sample");
        const std::string stream = Path("out.mp4");
        JobHarness& h = Encoder(SourceOf(g, kPictures, c.noise), stream, g);
        h.job->OnStart();
        EXPECT_EQ(h.Messages(), std::vector<std::string>{kDone}) << what;
        // The stream is exactly the pictures the codec produced, the first with the headers.
        const QList<QByteArray> rows = FileContent(Path("Frames.csv")).trimmed().split('\n');
        // One header row and six pictures. An assertion, since rows[1] is read below: a missing
        // file reads as empty content, which splits into a single row and ends the test here.
        ASSERT_EQ(rows.size(), 1 + kPictures) << what;
        int64_t csvBytes = 0;
        for (qsizetype r = 1; r < rows.size(); ++r) {
            // value gives an empty field for a row that is too short, which counts as 0 bytes, so
            // a broken row shows up as a wrong sum instead of an index out of range.
            csvBytes += rows[r].split(',').value(3).toLongLong();
        }
        EXPECT_EQ(rows[1].split(',').value(2), "I") << what;
        EXPECT_EQ(csvBytes, FileBytes(stream)) << what;
        EXPECT_EQ(DecodedPictures(stream, Path("back.yuv")), kPictures) << what;
        EXPECT_EQ(FileBytes(Path("back.yuv")), int64_t{kPictures} * g.frameSize()) << what;
    }
}

TEST_F(EncodeRunTest, ASourceWithoutAWholePictureFailsTheCampaignAfterItsFirstRun) {
    // Two bit rates: the later run would read the same source.
    profile_.SetInt(keys::kSinglePassMode, 2);
    profile_.SetInt(keys::kSinglePassAmount, 1);
    // An empty file, a single byte, and one byte less than a picture: the two ends and the
    // smallest tail of the range that holds no whole picture.
    for (const int32_t bytes : {0, 1, kQcif.frameSize() - 1}) {
        SCOPED_TRACE(bytes);
        const std::string source = Source(0, bytes);
        JobHarness& h = Encoder(source, Path("out.mp4"));
        // An amount of 1 gives two runs. Without a second run the check that it is not started
        // would prove nothing.
        ASSERT_EQ(h.job->bitRateRunCount(), 2);
        h.job->OnStart();
        EXPECT_FALSE(h.job->LastStartSucceeded());
        EXPECT_EQ(h.Messages(), std::vector<std::string>{"The source " + source +
                                                         " holds no whole picture of 176 x 144!"});
        EXPECT_TRUE(h.Logged("Overall frames: 0"));
        // The header shows the run's index and the last index, both from 0, so this is the second
        // of two runs. Logged compares whole lines, so the space at the end is part of the text.
        EXPECT_FALSE(h.Logged("Frame index: 1 / 1 "));
    }
}

TEST_F(EncodeRunTest, AStopBeforeTheFirstPictureIsNoFailure) {
    JobHarness& h = Encoder(Source(3), Path("out.mp4"));
    // Stops at each call of the hook, the first of which comes before a picture is coded. The run
    // then counts 0 pictures like one with an empty source, yet succeeds: a requested stop is told
    // apart from a source with nothing to code.
    h.frontEnd.hook.action = [&h] { h.job->OnStop(); };
    h.job->OnStart();
    EXPECT_TRUE(h.job->LastStartSucceeded());
    EXPECT_TRUE(h.Logged("Overall frames: 0"));
    EXPECT_EQ(h.Messages(), std::vector<std::string>{kDone});
}

TEST_F(EncodeRunTest, AFailingCodecCallFailsTheRunAndTheCampaignWithAMessage) {
    profile_.SetInt(keys::kSinglePassMode, 2);
    profile_.SetInt(keys::kSinglePassAmount, 1);
    JobHarness& h = Encoder(Source(3), Path("out.mp4"));
    ASSERT_EQ(h.job->bitRateRunCount(), 2);
    auto* encoder = dynamic_cast<CXvidEncoder*>(h.job->videoProcessor());
    // The cast gives null if the selection chose another processor; the assertion ends the test
    // before the pointer is used.
    ASSERT_NE(encoder, nullptr);
    XvidEncoderParams params = encoder->GetParams();
    params.quality = 7;  // a preset the codec does not have, so every call fails
    // Has to come after Encoder, which confirms the selection and so provides the processor, and
    // before OnStart, whose first picture is to fail.
    encoder->SetParams(params);
    h.job->OnStart();
    // One message for a campaign of two runs, and no closing "done" message after it.
    EXPECT_EQ(h.Messages(),
              std::vector<std::string>{"Encoding picture 0 failed: the codec reported "
                                       "error -1! The output is incomplete."});
    EXPECT_FALSE(h.job->LastStartSucceeded());
    // The failed run ends with its statistics; the next one never starts.
    EXPECT_TRUE(h.Logged("Overall frames: 0"));
    EXPECT_FALSE(h.Logged("Frame index: 1 / 1 "));
    // The failed run's stream never takes the destination's name.
    EXPECT_EQ(QDir(QString::fromStdString(profile_.Folder())).entryList({"out.mp4*"}, QDir::Files),
              QStringList());
}

TEST_F(EncodeRunTest, SummaryCountsTheDrainedPicturesInBytesPsnrAndTrace) {
    profile_.SetInt(keys::kShowAverageBitRate, 1);
    profile_.SetInt(keys::kShowAveragePsnr, 1);
    profile_.SetInt(keys::kShowGopTrace, 1);
    profile_.SetInt(keys::kPictureCsv, 1);
    const std::string stream = Path("out.mp4");
    JobHarness& h = Encoder(Source(12), stream);
    h.job->OnStart();
    ASSERT_TRUE(h.job->LastStartSucceeded());
    const auto lines = h.LinesFrom("Frame index: 0 / 0 ");
    ASSERT_GE(lines.size(), 13U);
    EXPECT_EQ(lines[1], "++++++++++++++++");
    // Every coded picture, the drained ones included, is one CSV row with its own type and
    // PSNR, and the trace has its letter.
    const QList<QByteArray> rows = FileContent(Path("Frames.csv")).trimmed().split('\n');
    ASSERT_EQ(rows.size(), 1 + 12);
    EXPECT_EQ(rows[0], "run,picture,type,bytes,psnr_y,psnr_u,psnr_v,display_picture");
    int64_t csvBytes = 0;
    std::string letters;
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QList<QByteArray> fields = rows[r].split(',');
        ASSERT_EQ(fields.size(), 8) << rows[r].toStdString();
        EXPECT_EQ(fields[0], "0");
        // Rows are numbered from 0 without gaps or repeats: row 1 of the file is picture 0, row 12
        // is picture 11.
        EXPECT_EQ(fields[1].toInt(), r - 1);
        letters += fields[2].toStdString();
        csvBytes += fields[3].toLongLong();
        EXPECT_GT(fields[4].toDouble(), 20.0) << rows[r].toStdString();
    }
    // The sum reaches the file size only if the pictures drained at the end are counted with their
    // bytes.
    EXPECT_EQ(csvBytes, FileBytes(stream));
    EXPECT_EQ(lines[3], "GOP: " + letters);
    EXPECT_EQ(letters.size(), 12U);
    EXPECT_EQ(lines[5], "Overall frames: 12");
    EXPECT_EQ(lines[7], "Frame Rate: 25.00 fps");
    // The bit rate covers every byte of the stream: bytes / 12 x 8 x 25 / 1000.
    const double kbps = static_cast<double>(FileBytes(stream)) / 12.0 * 8.0 * 25.0 / 1000.0;
    // Narrowed to float because the logged figure has float precision and to_string prints six
    // decimals, where a double would differ. For example, 12000 bytes make 1000 per picture, and
    // 1000 x 8 x 25 / 1000 = 200 kbps.
    EXPECT_EQ(lines[9], "Average Bit Rate: " + std::to_string(static_cast<float>(kbps)) + " kbps");
    EXPECT_EQ(lines[11].rfind("Average PSNR: Y = ", 0), 0U) << lines[11];
    EXPECT_EQ(lines[11].find("nan"), std::string::npos) << lines[11];
}

TEST_F(EncodeRunTest, WithEverySwitchOffARunAddsItsHeaderAndThePictureCount) {
    JobHarness& h = Encoder(Source(3), Path("out.mp4"));
    // The log already has lines before the start, so the run is measured by what it adds.
    const size_t before = h.frontEnd.log.lines.size();
    h.job->OnStart();
    EXPECT_EQ(h.LinesFrom("Frame index: 0 / 0 "),
              (std::vector<std::string>{"Frame index: 0 / 0 ", "++++++++++++++++", "",
                                        "Overall frames: 3", ""}));
    EXPECT_EQ(h.frontEnd.log.lines.size(), before + 5);
    // FileBytes answers -1 for a file that does not exist and 0 for an empty one, so this says
    // that no report was created at all.
    EXPECT_EQ(FileBytes(Path("Stat.txt")), -1);
}

TEST_F(EncodeRunTest, StopBetweenPicturesEndsTheRunWithItsStatistics) {
    JobHarness& h = Encoder(Source(8), Path("out.mp4"));
    h.job->OnStop();  // before Start: cleared when the run starts
    h.frontEnd.hook.action = [&h] {
        // Steps count finished pictures, so the stop arrives after the third of eight and the run
        // reports 3.
        if (h.frontEnd.progress.steps == 3) {
            h.job->OnStop();
        }
    };
    h.job->OnStart();
    EXPECT_TRUE(h.Logged("Overall frames: 3"));
    EXPECT_EQ(h.Messages(), std::vector<std::string>{kDone});
    // Begun and ended once each: a stopped run also gives the cursor back.
    EXPECT_EQ(h.frontEnd.cursor.begun, 1);
    EXPECT_EQ(h.frontEnd.cursor.ended, 1);
}

TEST_F(EncodeRunTest, StoppedRunsOfACampaignEndWithTheirStatistics) {
    // Rate control on: the library cannot flush an instance that was given no picture.
    profile_.SetInt(keys::kSinglePassMode, 2);
    profile_.SetInt(keys::kSinglePassAmount, 2);
    JobHarness& h = Encoder(Source(6), Path("out.mp4"));
    // A Stop that keeps arriving: the first run stops after two pictures, the others at
    // their first.
    h.frontEnd.hook.action = [&h] {
        // The second condition stays true once the second run's header is in the log, so the
        // second and the third run are both stopped at their first hook call. The three runs end
        // with 2, 0 and 0 pictures.
        if (h.frontEnd.progress.steps == 2 || h.Logged("Frame index: 1 / 2 ")) {
            h.job->OnStop();
        }
    };
    h.job->OnStart();
    EXPECT_EQ(h.Messages(), std::vector<std::string>{kDone});
    const auto lines = h.LinesFrom("Frame index: 0 / 2 ");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Overall frames: 2"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Overall frames: 0"), 2);
}

TEST_F(EncodeRunTest, ACancelledCampaignStartsNoFurtherRunAndKeepsWhatWasWritten) {
    profile_.SetInt(keys::kSinglePassMode, 2);
    profile_.SetInt(keys::kSinglePassAmount, 2);
    profile_.SetInt(keys::kGopStructMode, 1);
    profile_.SetInt(keys::kGopTestingAmount, 1);
    profile_.SetInt(keys::kShowToFile, 1);
    JobHarness& h = Encoder(Source(6), Path("out.mp4"));
    // Two GOP runs times three bit rate runs, numbered 0 to 5 in the headers.
    ASSERT_EQ(h.job->gopRunCount() * h.job->bitRateRunCount(), 6);
    // Cancelled during the second run: it ends with its statistics, the four after it
    // never start.
    int secondRunHeads = 0;
    h.frontEnd.hook.action = [&h, &secondRunHeads] {
        // The head of the second run's third iteration comes after two of its pictures.
        if (h.Logged("Frame index: 1 / 5 ") && ++secondRunHeads == 3) {
            h.job->OnCancel();
        }
    };
    h.job->OnStart();
    EXPECT_TRUE(h.job->Cancelled());
    EXPECT_FALSE(h.job->LastStartSucceeded());
    EXPECT_TRUE(h.Messages().empty()) << "a cancelled Start is not done";
    EXPECT_FALSE(h.Logged("Frame index: 2 / 5 "));
    const auto lines = h.LinesFrom("Frame index: 1 / 5 ");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Overall frames: 2"), 1);
    // The interrupted run's stream and the report up to it stay, the report closed whole.
    EXPECT_GT(FileBytes(Path("out.mp4")), 0);
    EXPECT_FALSE(h.job->report().IsOpen());
    const QByteArray report = FileContent(Path("Stat.txt"));
    // Picture counts are padded to three digits: the first run coded all 6 pictures, the cancelled
    // one 2, and the total of 2 lines leaves no room for the runs that did not start.
    EXPECT_EQ(report.count("Frs: 006"), 1) << report.toStdString();
    EXPECT_EQ(report.count("Frs: 002"), 1) << report.toStdString();
    EXPECT_EQ(report.count("Frs: "), 2) << report.toStdString();

    // The next Start runs the whole campaign again.
    h.frontEnd.hook.action = nullptr;
    h.job->OnStart();
    EXPECT_FALSE(h.job->Cancelled());
    EXPECT_EQ(h.Messages(), std::vector<std::string>{kDone});
    // Six lines and not seven: the full run from the cancelled campaign is gone, so the report was
    // begun anew.
    EXPECT_EQ(FileContent(Path("Stat.txt")).count("Frs: 006"), 6);
}

TEST_F(EncodeRunTest, TheSourceAsDestinationIsRefusedBeforeAnythingIsWritten) {
    profile_.SetInt(keys::kShowToFile, 1);
    const std::string source = Source(3);
    const QByteArray before = FileContent(source);
    JobHarness& h = Encoder(source, source);
    h.job->OnStart();
    EXPECT_EQ(h.Messages(),
              std::vector<std::string>{"The destination " + source + " is the source " + source +
                                       "! Choose another destination."});
    EXPECT_FALSE(h.job->LastStartSucceeded());
    // The source is compared byte for byte with its content from before the start, as opening it
    // for writing could already have emptied it.
    EXPECT_EQ(FileContent(source), before);
}

TEST_F(EncodeRunTest, ACancelThatComesWithTheEndOfARunStartsNoFurtherRun) {
    profile_.SetInt(keys::kSinglePassMode, 2);
    profile_.SetInt(keys::kSinglePassAmount, 2);
    profile_.SetInt(keys::kShowToFile, 1);
    JobHarness& h = Encoder(Source(4), Path("out.mp4"));
    int runsStarted = 0;
    h.frontEnd.hook.betweenRuns = [&h, &runsStarted] {
        // The second call falls after the first run has ended and before the second one has logged
        // its header, the gap in which a cancel could be missed.
        if (++runsStarted == 2) {
            h.job->OnCancel();
        }
    };
    h.job->OnStart();
    EXPECT_FALSE(h.Logged("Frame index: 1 / 2 "));
    EXPECT_TRUE(h.Messages().empty());
    // The first run's stream is not replaced by an empty one, and the report has no line of
    // a run that never coded a picture.
    EXPECT_GT(FileBytes(Path("out.mp4")), 0);
    const QByteArray report = FileContent(Path("Stat.txt"));
    // Both counts are needed: one line in total, and that line is the first run with its 4
    // pictures.
    EXPECT_EQ(report.count("Frs: "), 1) << report.toStdString();
    EXPECT_EQ(report.count("Frs: 004"), 1) << report.toStdString();
}

TEST_F(EncodeRunTest, AnEmptyDestinationRunsWithoutWritingAFile) {
    const std::string source = Source(3);
    JobHarness& h = Encoder(source, "");
    h.job->OnStart();
    EXPECT_TRUE(h.job->LastStartSucceeded());
    EXPECT_TRUE(h.Logged("Overall frames: 3"));
    EXPECT_EQ(h.Messages(), std::vector<std::string>{kDone});
    // The default "x" differs from the expected text, so an entry that is absent cannot pass for
    // one stored as empty.
    EXPECT_EQ(profile_.store.GetProfileString(keys::kJobSection, keys::kDestinationFile, "x"), "");
}

TEST_F(EncodeRunTest, AnUnwritableDestinationStopsBeforeTheRun) {
    JobHarness& h = Encoder(Source(3), Path("no/such/folder/out.mp4"));
    h.job->OnStart();
    EXPECT_EQ(h.Messages(),
              std::vector<std::string>{"Create Dst File error\n" + Path("no/such/folder/out.mp4") +
                                       ": No such file or directory"});
    EXPECT_FALSE(h.job->LastStartSucceeded());
    // No run header: the destination is opened before the first run is announced.
    EXPECT_FALSE(h.Logged("Frame index: 0 / 0 "));
}

TEST_F(EncodeRunTest, AFullDeviceEndsTheRunNamingTheFile) {
    // /dev/full is a Linux device on which each write fails for lack of space; other systems may
    // not have it.
    if (!QFile::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    // Through a link of our own: a device is written where it is, never replaced by a file
    // moved over its name, and neither is the link.
    const std::string device = Path("full.mp4");
    ASSERT_TRUE(QFile::link("/dev/full", QString::fromStdString(device)));
    JobHarness& h = Encoder(Source(4), device);
    h.job->OnStart();
    EXPECT_FALSE(h.job->LastStartSucceeded());
    ASSERT_EQ(h.Messages().size(), 1U);
    // Only the path is looked for, so the rest of the message may change without breaking the
    // test.
    EXPECT_NE(h.Messages()[0].find(device), std::string::npos) << h.Messages()[0];
    EXPECT_NE(h.Messages()[0], kDone);
    // The link has to survive as a link: moving a finished file over its name would have replaced
    // it.
    EXPECT_EQ(QFileInfo(QString::fromStdString(device)).symLinkTarget(), "/dev/full");
    EXPECT_EQ(QDir(QString::fromStdString(profile_.Folder())).entryList({"*.part"}, QDir::Files),
              QStringList());
}

}  // namespace
