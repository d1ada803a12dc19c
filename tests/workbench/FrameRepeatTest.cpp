/*
 * Checks how prediction runs are scored against frame repeat, that is, against showing the decoded
 * picture unchanged in place of the predicted one. The fixture codes one stream per test; Decode
 * then runs it plainly or with prediction, and the tests compare the CSV columns and summary lines
 * with figures they compute themselves from the output files. Both outputs are measured against
 * the same later source picture, so their difference is the gain. Further tests shorten the
 * reference or switch the measurement off.
 */
#include <gtest/gtest.h>

#include <QList>
#include <QRegularExpression>
#include <cmath>

#include "codec/Ssim.h"
#include "workbench/JobHarness.h"
#include "workbench/PsnrOracle.h"

namespace {

namespace keys = profile_keys;

constexpr int kPictures = 10;
// With 10 pictures, P-pictures 1 to 7 have a reference two pictures on; 8 and 9 would need
// pictures 10 and 11.
constexpr int kAhead = 2;

// Prediction runs measured against the sequence they were coded from, and against the same
// stream decoded plainly, whose P-VOPs are what frame repeat shows.
class FrameRepeatTest : public testing::Test {
protected:
    FrameRepeatTest() {
        EXPECT_TRUE(SampleSequence(kQcif).WriteFile(Path("source.yuv"), kPictures));
        // A profile of its own keeps the GOP settings out of the one the decoding jobs use. The
        // stream goes to the folder of profile_, so it remains when this profile is gone.
        TempProfile encoderProfile;
        // P-pictures only after the first, so decoding order is display order.
        encoderProfile.SetInt(keys::kGopStructMode, 1);
        // The pattern has more letters than the source has pictures, so it does not start over and
        // picture 0 is the single I-picture.
        encoderProfile.SetText("GOP STRUCT FORMAT1", "IPPPPPPPPPPP");
        JobHarness encoder(encoderProfile, Path("source.yuv"), kYuv, kQcif);
        encoder.ChooseEncoder();
        encoder.job->OnDestination(Path("stream.mp4"));
        encoder.job->OnStart();
        EXPECT_TRUE(encoder.job->LastStartSucceeded());
    }

    std::string Path(const std::string& name) const { return profile_.Folder() + "/" + name; }

    // Writes all settings before it builds the job, and sets each one anew, so nothing carries
    // over from an earlier call. The result refers to harness_ and is invalid after the next call.
    // Plain and predicted output have different names, so a test can run both and compare the
    // files.
    JobHarness& Decode(int32_t framesAhead, const std::string& reference, bool measure = true) {
        profile_.SetInt(keys::kDecoderStatistics, measure ? 1 : 0);
        profile_.SetText(keys::kOriginalSequence, Path(reference));
        profile_.SetInt(keys::kPredictionMode, framesAhead > 0 ? 1 : 0);
        profile_.SetInt(keys::kFramesAhead, framesAhead);
        profile_.SetInt(keys::kPictureCsv, 1);
        harness_ = std::make_unique<JobHarness>(profile_, Path("stream.mp4"), kMp4);
        harness_->ChooseDecoder();
        harness_->job->OnDestination(Path(framesAhead > 0 ? "predicted.yuv" : "plain.yuv"));
        harness_->job->OnStart();
        EXPECT_TRUE(harness_->job->LastStartSucceeded());
        return *harness_;
    }

    static std::vector<std::string> GainLines(const JobHarness& h) {
        std::vector<std::string> lines;
        for (const std::string& line : h.frontEnd.log.lines) {
            if (line.rfind("Gain over frame repeat: ", 0) == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    TempProfile profile_;
    std::unique_ptr<JobHarness> harness_;
};

TEST_F(FrameRepeatTest, EachPredictedPictureIsAlsoMeasuredAsTheDecodedPictureRepeated) {
    // The plain run comes first and its harness is given up; just its output file is needed, as
    // the picture that frame repeat would show.
    Decode(0, "source.yuv");
    const QByteArray plain = FileContent(Path("plain.yuv"));
    JobHarness& h = Decode(kAhead, "source.yuv");
    const QByteArray predicted = FileContent(Path("predicted.yuv"));
    const QByteArray source = FileContent(Path("source.yuv"));
    ASSERT_EQ(plain.size(), source.size());

    const QList<QByteArray> rows = FileContent(Path("predicted.yuv.csv")).trimmed().split('\n');
    ASSERT_EQ(rows.size(), 1 + kPictures);
    EXPECT_TRUE(rows[0].endsWith(",hole_fill_ms,repeat_psnr_y,display_picture,measured_picture,"
                                 "ssim_y,ssim_all,repeat_ssim_y,repeat_ssim_all"))
        << rows[0].toStdString();
    double predictedSum = 0.0;
    double repeatSum = 0.0;
    double ssimGainSum = 0.0;
    int measured = 0;
    for (int i = 0; i < kPictures; ++i) {
        const QList<QByteArray> fields = rows[i + 1].split(',');
        ASSERT_EQ(fields.size(), 19) << rows[i + 1].toStdString();
        const QByteArray repeat = fields[12];
        // Without B-VOPs decoding order is display order, and a P-VOP's motion spans one
        // picture: the figures are those of measuring kAhead pictures further on.
        EXPECT_EQ(fields[13].toInt(), i) << rows[i + 1].toStdString();
        // Picture 0 is an I-picture and 8 and 9 have no reference, so their repeat column is empty
        // rather than 0, which would read as a measured value.
        if (fields[1] != "P" || i + kAhead >= kPictures) {
            EXPECT_TRUE(repeat.isEmpty()) << rows[i + 1].toStdString();
            continue;
        }
        // For i = 3, decoded picture 3 and the prediction written at place 3 are both compared
        // with source picture 5.
        const double expectedRepeat = PlanePsnrOf(plain, i, source, i + kAhead, kQcif, 0);
        const double expectedPredicted = PlanePsnrOf(predicted, i, source, i + kAhead, kQcif, 0);
        EXPECT_NEAR(repeat.toDouble(), expectedRepeat, 0.01) << rows[i + 1].toStdString();
        EXPECT_NEAR(fields[3].toDouble(), expectedPredicted, 0.01) << rows[i + 1].toStdString();
        // The structural similarity of both against the same picture.
        const auto picture = [](const QByteArray& sequence, int index) {
            return reinterpret_cast<const uint8_t*>(sequence.constData()) +
                   int64_t{kQcif.frameSize()} * index;
        };
        SsimMeter meter;
        const PictureSsim predictedSsim =
            meter.Picture(picture(source, i + kAhead), picture(predicted, i), kQcif);
        const PictureSsim repeatSsim =
            meter.Picture(picture(source, i + kAhead), picture(plain, i), kQcif);
        EXPECT_NEAR(fields[15].toDouble(), predictedSsim.y, 1e-6) << rows[i + 1].toStdString();
        EXPECT_NEAR(fields[16].toDouble(), predictedSsim.all, 1e-6) << rows[i + 1].toStdString();
        EXPECT_NEAR(fields[17].toDouble(), repeatSsim.y, 1e-6) << rows[i + 1].toStdString();
        EXPECT_NEAR(fields[18].toDouble(), repeatSsim.all, 1e-6) << rows[i + 1].toStdString();
        ssimGainSum += predictedSsim.y - repeatSsim.y;
        predictedSum += expectedPredicted;
        repeatSum += expectedRepeat;
        ++measured;
    }
    // 10 pictures less the I-picture and the last two make 7. Without this count a loop that
    // skipped all rows would pass.
    ASSERT_EQ(measured, kPictures - 1 - kAhead);
    // The sample moves, so neither the prediction nor the picture itself is its reference.
    EXPECT_GT(std::abs(predictedSum - repeatSum) / measured, 0.1);

    // The line right after the summary's lines; the pictures it averages are those measured.
    const std::vector<std::string> gain = GainLines(h);
    ASSERT_EQ(gain.size(), 1U);
    static const QRegularExpression form(
        R"(^Gain over frame repeat: ([+-]\d+\.\d\d) dB \(Y: predicted (\d+\.\d\d) dB, frame )"
        R"(repeat (\d+\.\d\d) dB, (\d+) pictures\)$)");
    const QRegularExpressionMatch match = form.match(QString::fromStdString(gain[0]));
    ASSERT_TRUE(match.hasMatch()) << gain[0];
    // The line has two decimals, so rounding alone can shift a figure by 0.005; the tolerance is a
    // little over one unit of the last digit.
    EXPECT_NEAR(match.captured(1).toDouble(), (predictedSum - repeatSum) / measured, 0.011);
    EXPECT_NEAR(match.captured(2).toDouble(), predictedSum / measured, 0.011);
    EXPECT_NEAR(match.captured(3).toDouble(), repeatSum / measured, 0.011);
    EXPECT_EQ(match.captured(4).toInt(), measured);
    const auto lines = h.LinesFrom(gain[0]);
    ASSERT_GE(lines.size(), 4U);
    EXPECT_EQ(lines[1], "");
    // The two left out are P-pictures 8 and 9. The I-picture is in neither number.
    EXPECT_EQ(lines[2],
              "Predicted pictures measured in display order: " + std::to_string(measured) +
                  " pictures against the picture 2 pictures ahead (2 steps of 1 "
                  "picture); 2 left out, their picture lies beyond the reference's end");
    EXPECT_EQ(lines[3], "");
    ASSERT_GE(lines.size(), 7U);
    EXPECT_TRUE(lines[4].starts_with("Average SSIM: Y = 0.")) << lines[4];
    static const QRegularExpression ssimForm(
        R"(^SSIM gain over frame repeat: Y ([+-]\d\.\d{6}) \(predicted \d\.\d{6}, frame repeat )"
        R"(\d\.\d{6}\), All [+-]\d\.\d{6} \(predicted \d\.\d{6}, frame repeat \d\.\d{6}\), (\d+) )"
        R"(pictures$)");
    const QRegularExpressionMatch ssimMatch = ssimForm.match(QString::fromStdString(lines[6]));
    ASSERT_TRUE(ssimMatch.hasMatch()) << lines[6];
    // Six decimals are printed here, hence a tolerance of two units of the last one.
    EXPECT_NEAR(ssimMatch.captured(1).toDouble(), ssimGainSum / measured, 2e-6);
    EXPECT_EQ(ssimMatch.captured(2).toInt(), measured);
}

TEST_F(FrameRepeatTest, WithoutAReferencePictureAheadTheGainIsNotMeasured) {
    const QByteArray source = FileContent(Path("source.yuv"));
    QFile first(QString::fromStdString(Path("first.yuv")));
    ASSERT_TRUE(first.open(QIODevice::WriteOnly));
    // The reference holds picture 0 alone, while the earliest P-picture, 1, needs picture 3.
    first.write(source.left(kQcif.frameSize()));
    first.close();
    JobHarness& h = Decode(kAhead, "first.yuv");
    // The line is still written, with the reason in place of figures, so a reader can tell this
    // from a run without measurement.
    EXPECT_EQ(GainLines(h),
              std::vector<std::string>{"Gain over frame repeat: not measured, no "
                                       "predicted picture had its reference picture"});
}

// A reference that ends inside picture 9, with its luma plane whole or one byte short of
// the picture's end, measures as one that ends before it: P-VOP 7, two pictures before
// picture 9, is left out, and the gain covers P-VOPs 1 to 6.
TEST_F(FrameRepeatTest, APictureWhoseReferenceIsCutShortIsLeftOutOfTheGain) {
    const QByteArray source = FileContent(Path("source.yuv"));
    const int64_t frame = kQcif.frameSize();
    // Gives the gain line for a reference cut to this many bytes. If there is not exactly one line
    // it returns a text that fails the comparisons below and names the cause.
    const auto gainWith = [&](int64_t bytes) {
        QFile cut(QString::fromStdString(Path("cut.yuv")));
        EXPECT_TRUE(cut.open(QIODevice::WriteOnly));
        cut.write(source.left(bytes));
        cut.close();
        const std::vector<std::string> gain = GainLines(Decode(kAhead, "cut.yuv"));
        return gain.size() == 1 ? gain[0] : std::string("no single gain line");
    };
    const std::string before = gainWith(9 * frame);
    // Nine pictures, 0 to 8: P-picture 6 still finds picture 8, which leaves P-pictures 1 to 6.
    ASSERT_TRUE(before.ends_with(", 6 pictures)")) << before;
    // In the first case picture 9 has all its luma, so a luma figure could be computed; it has to
    // be left out all the same.
    for (const int64_t bytes : {9 * frame + kQcif.lumaSize(), 10 * frame - 1}) {
        // The whole line is compared, so the averages have to agree and not just the number of
        // pictures.
        EXPECT_EQ(gainWith(bytes), before) << bytes << " bytes";
    }
}

TEST_F(FrameRepeatTest, OnlyMeasuredPredictionRunsHaveTheLine) {
    // Measured but not predicted, then predicted but not measured: either condition alone gives no
    // line.
    EXPECT_TRUE(GainLines(Decode(0, "source.yuv")).empty());
    EXPECT_TRUE(GainLines(Decode(kAhead, "source.yuv", false)).empty());
}

}  // namespace
