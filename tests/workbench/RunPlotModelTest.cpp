/*
 * Follows a job's runs through the model that feeds the plots. The model is registered as the
 * job's run observer before the start, collects the pictures of each run while the job works, and
 * is then compared with the picture CSV, the source's picture count or the size of the stream.
 * Both encoding and prediction runs are covered, as is the model being emptied by a new start.
 */
#include <gtest/gtest.h>

#include <QList>

#include "workbench/JobHarness.h"
#include "workbench/RunPlotModel.h"

namespace {

namespace keys = profile_keys;

class RunPlotModelTest : public testing::Test {
protected:
    std::string Path(const std::string& name) const { return profile_.Folder() + "/" + name; }

    TempProfile profile_;
    // A fixture member, so it outlives the harness that each test builds locally and that reports
    // to it.
    RunPlotModel model_;
};

TEST_F(RunPlotModelTest, ACampaignGivesEveryRunsPicturesAsTheCsvHasThemAndItsRdRows) {
    profile_.SetTwoGopsAtThreeRates();
    profile_.SetInt(keys::kShowAveragePsnr, 1);
    profile_.SetInt(keys::kPictureCsv, 1);
    EXPECT_TRUE(SampleSequence(kQcif).WriteFile(Path("source.yuv"), 8));
    JobHarness h(profile_, Path("source.yuv"), kYuv, kQcif);
    h.ChooseEncoder();
    h.job->OnDestination(Path("out.mp4"));
    h.job->SetRunObserver(&model_);
    h.job->OnStart();
    ASSERT_EQ(h.Messages(), std::vector<std::string>{kDone});

    ASSERT_EQ(model_.runs().size(), 6U);
    const QList<QByteArray> rows = FileContent(Path("Frames.csv")).trimmed().split('\n');
    // One header line and eight pictures for each of the six runs.
    ASSERT_EQ(rows.size(), 1 + 6 * 8);
    // Starts behind the header and is not reset between runs, so the comparison also proves that
    // the CSV and the model list the runs in the same order.
    qsizetype r = 1;
    for (size_t run = 0; run < 6; ++run) {
        const RunSeries& series = model_.runs()[run];
        EXPECT_EQ(series.run, static_cast<int32_t>(run));
        EXPECT_EQ(series.kind, PictureCsv::Kind::Encoding);
        ASSERT_EQ(series.points.size(), 8U);
        for (const PicturePoint& point : series.points) {
            const QList<QByteArray> fields = rows[r++].split(',');
            EXPECT_EQ(point.picture, fields[1].toInt());
            EXPECT_EQ(point.bytes, fields[3].toLongLong());
            // Must hold before the value is read in the next check, as the PSNR is optional.
            ASSERT_TRUE(point.psnrY);
            EXPECT_NEAR(*point.psnrY, fields[4].toDouble(), 0.0001);
        }
    }
    EXPECT_EQ(model_.rdRows().size(), 6U);
    // Six rows form one curve per structure, and the second curve against the first gives one row
    // of differences.
    EXPECT_EQ(model_.Curves().size(), 2U);
    EXPECT_EQ(model_.BdRows().size(), 1U);
}

TEST_F(RunPlotModelTest, AnEncodingRunsPicturesReachThePlotsInOrderWhileItRuns) {
    profile_.SetInt(keys::kShowAveragePsnr, 1);
    constexpr size_t kPictures = 12;
    EXPECT_TRUE(SampleSequence(kQcif).WriteFile(Path("source.yuv"), kPictures));
    JobHarness h(profile_, Path("source.yuv"), kYuv, kQcif);
    h.ChooseEncoder();
    h.job->OnDestination(Path("out.mp4"));
    h.job->SetRunObserver(&model_);
    // How many pictures the plots had each time the run was between pictures.
    std::vector<size_t> shown;
    // Samples the model from inside the run, which shows that pictures arrive as they are coded
    // and not all at the end.
    h.frontEnd.hook.action = [this, &shown] {
        const RunSeries* latest = model_.LatestRun();
        // There may be no run yet when the hook is called, which counts as nothing shown.
        shown.push_back(latest != nullptr ? latest->points.size() : 0);
    };
    h.job->OnStart();
    ASSERT_EQ(h.Messages(), std::vector<std::string>{kDone});

    // Guards the index below: with at least 12 samples, shown[6] exists.
    ASSERT_GE(shown.size(), kPictures);
    EXPECT_GT(shown[kPictures / 2], 0U) << "nothing shown half way through the run";
    ASSERT_EQ(model_.runs().size(), 1U);
    const std::vector<PicturePoint>& points = model_.runs().front().points;
    ASSERT_EQ(points.size(), kPictures);
    for (size_t k = 0; k < points.size(); ++k) {
        EXPECT_EQ(points[k].picture, static_cast<int32_t>(k));
        EXPECT_TRUE(points[k].psnrY) << k;
    }
}

TEST_F(RunPlotModelTest, APredictionRunGivesItsPicturesWithTheirFrameRepeatAndANewStartClears) {
    EXPECT_TRUE(SampleSequence(kQcif).WriteFile(Path("source.yuv"), 6));
    {
        // The encoder gets a profile of its own, so its settings do not mix with those of the
        // decoder. The stream still goes to the fixture's folder and is there after this block
        // ends.
        TempProfile encoderProfile;
        JobHarness encoder(encoderProfile, Path("source.yuv"), kYuv, kQcif);
        encoder.ChooseEncoder();
        encoder.job->OnDestination(Path("stream.mp4"));
        encoder.job->OnStart();
    }
    profile_.SetInt(keys::kDecoderStatistics, 1);
    profile_.SetText(keys::kOriginalSequence, Path("source.yuv"));
    profile_.SetInt(keys::kPredictionMode, 1);
    profile_.SetInt(keys::kFramesAhead, 1);
    JobHarness h(profile_, Path("stream.mp4"), kMp4);
    h.ChooseDecoder();
    h.job->OnDestination(Path("out.yuv"));
    h.job->SetRunObserver(&model_);
    // Starts the same job twice. If the second start did not clear the model, it would hold two
    // runs.
    for (int start = 0; start < 2; ++start) {
        h.job->OnStart();
        ASSERT_EQ(model_.runs().size(), 1U) << "start " << start;
    }
    const RunSeries* run = model_.LatestRun();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->kind, PictureCsv::Kind::Prediction);
    ASSERT_EQ(run->points.size(), 6U);
    int repeated = 0;
    int64_t streamBytes = 0;
    for (const PicturePoint& point : run->points) {
        EXPECT_GT(point.bytes, 0);
        streamBytes += point.bytes;
        // Counts the pictures that carry a frame repeat figure, as some have none.
        repeated += point.repeatPsnrY ? 1 : 0;
    }
    // Every byte of the stream is read for some picture, its headers for the first.
    EXPECT_EQ(streamBytes, FileBytes(Path("stream.mp4")));
    // Every P-picture but the last has its reference one picture ahead.
    EXPECT_GE(repeated, 1);
    // Of six pictures the first is no P-picture and the last has no picture ahead of it, which
    // leaves at most four.
    EXPECT_LE(repeated, 4);
    EXPECT_TRUE(model_.rdRows().empty());
}

}  // namespace
