/*
 * Checks what a job takes from its source window and its profile before any coding: texts, type
 * tags, buffer sizes, run counts and codec parameters. Opening the harness loads the source and
 * the stored destination; confirming an algorithm then reads the profile keys, creates the
 * processor and fills the codec block. Keys therefore have to be stored before that step. No test
 * here runs a codec, and the only Start is one that must be refused.
 */
#include <gtest/gtest.h>

#include "workbench/JobHarness.h"

namespace {

namespace keys = profile_keys;

class JobOptionsTest : public testing::Test {
protected:
    // The content is filler, far shorter than a QCIF picture; the tests only need a file that can
    // be opened.
    std::string Source(const char* name = "clip.yuv") {
        const std::string path = profile_.Folder() + "/" + name;
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1000, 'x'));
        return path;
    }

    TempProfile profile_;
};

TEST_F(JobOptionsTest, FirstShowingTakesTheSourceAndTheStoredDestination) {
    // Stored before the harness exists, because its constructor already runs the job's initial
    // update, which reads the destination.
    profile_.store.WriteProfileString(keys::kJobSection, keys::kDestinationFile, "/data/out.mp4");
    const std::string source = Source();
    JobHarness h(profile_, source, kYuv, {352, 288});
    const JobTexts& t = h.job->texts();
    EXPECT_EQ(t.sourcePath, source);
    EXPECT_EQ(t.sourceTypeTag, kYuv);
    EXPECT_EQ(t.destinationTypeTag, "TBD");
    EXPECT_EQ(t.destinationPath, "/data/out.mp4");
    EXPECT_EQ(t.frameLabel, "Frame 0");
    EXPECT_EQ(t.videoAlgorithmText, "N/A");
    EXPECT_EQ(t.workModeText, "N/A");
    EXPECT_EQ(h.job->sourceType(), VIDEO_YUV_FILE);
    EXPECT_EQ(h.frontEnd.log.lines, std::vector<std::string>{"No algorithms is specified!"});
    EXPECT_EQ(h.frontEnd.progress.position, 0);
    EXPECT_EQ(h.frontEnd.form.shown.destinationPath, "/data/out.mp4");
    // Text has the bar's colour on the background and the background's colour over the bar, so the
    // two pairs must be exact opposites to keep it readable.
    EXPECT_EQ(h.frontEnd.progress.colours.bar, 0x015AB3u);
    EXPECT_EQ(h.frontEnd.progress.colours.text, 0x015AB3u);
    EXPECT_EQ(h.frontEnd.progress.colours.back, 0xCFE7FFu);
    EXPECT_EQ(h.frontEnd.progress.colours.textOverBar, 0xCFE7FFu);
}

TEST_F(JobOptionsTest, SettingOffersTheSelectionThatFitsTheSource) {
    const std::string source = Source();
    using Dialog = ProcessingJob::SettingDialog;
    // The tag must match exactly: the lower-case spelling, an unknown tag and an empty one offer
    // no dialog.
    const std::pair<const char*, Dialog> cases[] = {
        {kYuv, Dialog::Encoders},         {kMp4, Dialog::Decoders},         {"", Dialog::None},
        {"VIDEO_RAW_FILE", Dialog::None}, {"video_yuv_file", Dialog::None},
    };
    for (const auto& [tag, dialog] : cases) {
        JobHarness h(profile_, source, tag);
        EXPECT_EQ(h.job->OnSetting(), dialog) << tag;
    }
}

TEST_F(JobOptionsTest, EncoderDefaultsOfAnEmptyProfile) {
    JobHarness h(profile_, Source(), kYuv, {352, 288});
    h.ChooseEncoder();
    const ProcessingJob& job = *h.job;
    const XvidEncoderParams& p = job.codecBlock().encoder;
    // 352 x 288 samples of luma and half as many of chroma make 152064 bytes. The output buffer is
    // twice that, 304128.
    EXPECT_EQ(job.frameBytes(), 152064);
    EXPECT_EQ(job.codecBlock().frameBytes, 152064);
    EXPECT_EQ(job.codecBlock().inputBufferBytes, 152064);
    EXPECT_EQ(job.codecBlock().outputBufferBytes, 304128);
    EXPECT_EQ(job.bitRateRunCount(), 1);
    EXPECT_EQ(job.gopRunCount(), 1);
    EXPECT_EQ(p.singlePassMode, 0);
    EXPECT_EQ(p.gopMode, 0);
    EXPECT_EQ(p.maxFrames, 9999);
    EXPECT_EQ(p.extraStats, 0);
    EXPECT_EQ(p.useAssembly, 0);
    EXPECT_EQ(p.bitRates[0], 900000);
    EXPECT_EQ(p.width, 352);
    EXPECT_EQ(p.height, 288);
    EXPECT_EQ(job.texts().videoAlgorithmText, "MPEG-4 XVID ");
    EXPECT_EQ(job.texts().workModeText, "MM Encoder");
    EXPECT_EQ(job.texts().destinationTypeTag, kMp4);
    EXPECT_EQ(job.destinationType(), VIDEO_MP4U_FILE);
    EXPECT_EQ(h.frontEnd.log.lines, (std::vector<std::string>{"XVID Encoder Options ", " "}));
}

TEST_F(JobOptionsTest, CampaignCountsStayWithinOneToTen) {
    // Entry -1 is what the dialogs store for a typed amount that matches no entry.
    const std::pair<int32_t, int32_t> cases[] = {{-5, 1}, {-1, 1},  {0, 1},          {4, 5},
                                                 {9, 10}, {15, 10}, {2147483647, 10}};
    // The amounts count only in these modes. In single-pass modes 0 and 1 there is one run,
    // although the bit rate amount defaults to entry 1.
    profile_.SetInt(keys::kSinglePassMode, 2);
    profile_.SetInt(keys::kGopStructMode, 1);
    for (const auto& [stored, runs] : cases) {
        profile_.SetInt(keys::kSinglePassAmount, stored);
        profile_.SetInt(keys::kGopTestingAmount, stored);
        JobHarness h(profile_, Source(), kYuv, {176, 144});
        h.ChooseEncoder();
        EXPECT_EQ(h.job->bitRateRunCount(), runs) << stored;
        EXPECT_EQ(h.job->gopRunCount(), runs) << stored;
    }
}

TEST_F(JobOptionsTest, EncoderModesReadTheirOwnDefaults) {
    {
        profile_.SetInt(keys::kSinglePassMode, 1);
        JobHarness h(profile_, Source(), kYuv, {176, 144});
        h.ChooseEncoder();
        // This mode falls back to 90000, a tenth of the 900000 that mode 0 uses for the same
        // element.
        EXPECT_EQ(h.job->codecBlock().encoder.bitRates[0], 90000);
        EXPECT_EQ(h.job->bitRateRunCount(), 1);
        EXPECT_EQ(h.job->codecBlock().outputBufferBytes, 76032);
    }
    {
        profile_.SetInt(keys::kSinglePassMode, 2);
        // Rates accept hexadecimal, so "0x10" becomes 16, while text that is no number becomes
        // INT32_MIN. The key's number is the index itself: BR4 fills element 4, since element 0
        // holds the rate of the other modes.
        profile_.SetText("SINGLE PASS BR4", "0x10");
        profile_.SetText("SINGLE PASS BR5", "abc");
        profile_.SetInt(keys::kGopStructMode, 1);
        // The GOP keys count from 1 but their arrays from 0, so the keys ending in 2 fill element
        // 1. The lower-case pattern must parse like "PB".
        profile_.SetInt("MAX FRAMES IN GOP 2", 3);
        profile_.SetText("GOP STRUCT FORMAT2", "pb");
        JobHarness h(profile_, Source(), kYuv, {176, 144});
        h.ChooseEncoder();
        const XvidEncoderParams& p = h.job->codecBlock().encoder;
        EXPECT_EQ(h.job->bitRateRunCount(), 2);  // "SINGLE PASS AMOUNT BR" defaults to 1
        EXPECT_EQ(h.job->gopRunCount(), 1);      // "GOP STRUCT TESTING AMOUNT" defaults to 0
        EXPECT_EQ(p.bitRates[1], 90000);
        EXPECT_EQ(p.bitRates[4], 16);
        EXPECT_EQ(p.bitRates[5], INT32_MIN);
        EXPECT_EQ(p.bitRates[10], 90000);
        EXPECT_EQ(p.gopPatterns[0], ParseGopPattern("IBBPBBPBBPBB", 0));
        EXPECT_EQ(p.gopPatterns[1], ParseGopPattern("PB", 3));
        EXPECT_EQ(p.gopLengths[1], 3);
        EXPECT_EQ(p.gopPatterns[9], ParseGopPattern("IBBPBBPBBPBB", 0));
    }
}

TEST_F(JobOptionsTest, DecoderDefaultsOfAnEmptyProfile) {
    JobHarness h(profile_, Source("clip.mp4"), kMp4);
    h.ChooseDecoder();
    const ProcessingJob& job = *h.job;
    const XvidSettings& s = job.codecBlock().decoder;
    // No size comes with a stream, so the job assumes 640 x 480: 307200 x 3 / 2 = 460800 bytes.
    // Both buffers are a fixed 2 MiB and not a multiple of the picture size, as they are for the
    // encoder.
    EXPECT_EQ(job.frameBytes(), 460800);
    EXPECT_EQ(job.codecBlock().inputBufferBytes, 2097152);
    EXPECT_EQ(job.codecBlock().outputBufferBytes, 2097152);
    EXPECT_EQ(s.maxFrames, 89);
    EXPECT_EQ(s.psnrEnabled, 0);
    EXPECT_EQ(job.compareEnabled(), 0);
    EXPECT_EQ(s.predictionMode, 0);
    EXPECT_EQ(s.framesAhead, 0);
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.useAssembly, 0);
    EXPECT_EQ(job.texts().destinationTypeTag, kYuv);
    EXPECT_EQ(job.texts().workModeText, "MM Decoder");
    EXPECT_EQ(h.frontEnd.log.lines, std::vector<std::string>{"XVID Decoder information "});
}

TEST_F(JobOptionsTest, DecoderOptionsComeFromTheirKeys) {
    // Pairs each profile key with the setting it must reach. The keys are written out literally,
    // odd spelling included, because existing profiles are found only by the exact text.
    const struct {
        const char* key;
        int32_t XvidSettings::*field;
    } fields[] = {
        {"FRAME PREDICTION MODE", &XvidSettings::predictionMode},
        {"FRAMES TO PREDICT AHEAD", &XvidSettings::framesAhead},
        {"MV PREDICTION ALGO", &XvidSettings::mvAlgorithm},
        {"TEMPROAL PREDICTION MODE", &XvidSettings::temporalMode},
        {"SPATIAL PREDICTION MODE", &XvidSettings::spatialMode},
        {"TEXTURE PREDICTION MODE", &XvidSettings::textureMode},
        {"CODING MODE PREDICTION", &XvidSettings::codingModePrediction},
        {"FRAME PREDICTION LINEAR INTERP", &XvidSettings::linearInterp},
        {"MAX FRAMES DEC", &XvidSettings::maxFrames},
        {"DEC ENA OPTIMIZATION", &XvidSettings::useAssembly},
    };
    // Each key gets a number of its own, 11 to 20, so two keys that were swapped or read twice
    // would show up. The second loop must walk the table in the same order.
    int32_t value = 11;
    for (const auto& f : fields) {
        profile_.SetInt(f.key, value++);
    }
    profile_.SetInt(keys::kDecoderStatistics, 1);
    profile_.SetText(keys::kOriginalSequence, "/ref/original.yuv");
    JobHarness h(profile_, Source("clip.mp4"), kMp4);
    h.ChooseDecoder();
    value = 11;
    for (const auto& f : fields) {
        EXPECT_EQ(h.job->codecBlock().decoder.*f.field, value++) << f.key;
    }
    // A single key switches both the job's comparison and the decoder's PSNR.
    EXPECT_EQ(h.job->compareEnabled(), 1);
    EXPECT_EQ(h.job->codecBlock().decoder.psnrEnabled, 1);
    EXPECT_EQ(h.job->referencePath(), "/ref/original.yuv");
}

TEST_F(JobOptionsTest, ConfirmingAgainRecreatesTheProcessorWithTheSameChoice) {
    JobHarness h(profile_, Source(), kYuv, {176, 144});
    h.ChooseEncoder();
    const CMediaProcessor* first = h.job->videoProcessor();
    ASSERT_NE(first, nullptr);
    h.job->OnSettingConfirmed();
    // Only existence is checked, not a changed pointer, since a new processor may land at the
    // address of the old one.
    EXPECT_NE(h.job->videoProcessor(), nullptr);
    EXPECT_EQ(h.job->texts().workModeText, "MM Encoder");
}

TEST_F(JobOptionsTest, AudioSelectionsStartTheirProcessorAndSetTheBufferSizes) {
    JobHarness h(profile_, Source(), kYuv, {176, 144});
    // This refers to the job's own selection, so assigning {} clears the earlier choice in place
    // before the next one is set.
    AlgorithmSelection& s = h.job->selection();
    s = {};
    s.audioEncoderSelected = true;
    h.job->OnSettingConfirmed();
    EXPECT_EQ(h.job->frameBytes(), 160);
    // The two directions mirror each other: encoding takes 160 bytes and gives 320, decoding takes
    // 320 and gives 160.
    EXPECT_EQ(h.job->audioInputBytes(), 160);
    EXPECT_EQ(h.job->audioOutputBytes(), 320);
    EXPECT_EQ(h.job->texts().audioAlgorithmText, "ITU G729 a/b");
    EXPECT_EQ(h.frontEnd.log.lines.front(), "ITU G.729 Encoder information ");
    s = {};
    s.audioDecoderSelected = true;
    h.job->OnSettingConfirmed();
    EXPECT_EQ(h.job->audioInputBytes(), 320);
    EXPECT_EQ(h.job->audioOutputBytes(), 160);
    // The decoder's line is first in the log although the encoder's was written earlier, so each
    // confirmation starts the log afresh.
    EXPECT_EQ(h.frontEnd.log.lines.front(), "ITU G.729 Decoder information ");
}

TEST_F(JobOptionsTest, StartWithoutAnAlgorithmRefuses) {
    JobHarness h(profile_, Source(), kYuv, {176, 144});
    // Nothing was selected or confirmed, so there is no processor to run, and Start must answer
    // with its message.
    h.job->OnStart();
    EXPECT_EQ(h.Messages(),
              std::vector<std::string>{"No any multi-media processing algorithms selected!!"});
    EXPECT_FALSE(h.job->LastStartSucceeded());
}

TEST_F(JobOptionsTest, DestinationChoiceIsStoredInTheProfile) {
    JobHarness h(profile_, Source(), kYuv, {176, 144});
    // The choice is stored at once, without an algorithm or a Start, so the next job opened on
    // this profile shows it.
    h.job->OnDestination("/data/chosen.mp4");
    EXPECT_EQ(h.job->texts().destinationPath, "/data/chosen.mp4");
    EXPECT_EQ(profile_.store.GetProfileString(keys::kJobSection, keys::kDestinationFile, ""),
              "/data/chosen.mp4");
}

}  // namespace
