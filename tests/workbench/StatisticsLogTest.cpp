/*
 * Compares the text that the workbench logs about options, headings and results with the exact
 * lines expected. A test sets switches in a temporary profile, hands its overlay to the function
 * under test and gathers the lines in a recording log; the encoder summary also sends one line to
 * the report through a callback. Most checks compare the full list of lines, blank ones included,
 * so a change of spacing or order fails as surely as a change of wording. Figures are chosen so
 * that they can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "workbench/JobRecorders.h"
#include "workbench/StatisticsLog.h"
#include "workbench/TempProfile.h"

namespace {

namespace keys = profile_keys;
using Lines = std::vector<std::string>;

// The parentheses matter: with braces the two arguments would be taken as a list of two characters
// rather than a count and a character.
const std::string kMinus(71, '-');
const std::string kEquals(71, '=');

const char* const kAllEncoderSwitches[] = {"SHOW INPUT",    "SHOW OUTPUT",       "SHOW BFRAME",
                                           "SHOW RATECTRL", "SHOW OTHERSETTING", "SHOW AVGPSNR",
                                           "SHOW AVGBR",    "SHOW GOP RT",       "SHOW TO FILE"};

// Stands in for the report file: every piece written is appended, so the text of several calls
// runs together.
struct ReportText {
    std::string text;
    // The returned function holds a pointer to this object, so the object must outlive it and stay
    // where it is.
    ReportWriter Writer() {
        return [this](const std::string& t) { text += t; };
    }
};

TEST(EncoderOptionListing, WithEverySwitchOffItIsTheTitleAlone) {
    TempProfile profile;
    RecordingLog log;
    // This line must be gone afterwards, which shows that the listing clears the log before it
    // writes.
    log.AddLine("earlier");
    AddEncoderOptionListing(log, profile.overlay, {352, 288, 90000, 0, 0, ""});
    EXPECT_EQ(log.lines, (Lines{"XVID Encoder Options ", " "}));
    EXPECT_EQ(log.clears, 1);
}

TEST(EncoderOptionListing, EverySwitchOnGivesEveryBlockInOrder) {
    TempProfile profile;
    for (const char* key : kAllEncoderSwitches) {
        profile.SetInt(key, 1);
    }
    // Mode 1 is the one that prints the target bit rate; the other modes tried in these tests
    // print a single line in its place.
    profile.SetInt(keys::kSinglePassMode, 1);
    RecordingLog log;
    // The options are given by position: width, height, target bit rate, use of assembly, CPU type
    // and the path of the ROM code.
    AddEncoderOptionListing(log, profile.overlay, {176, 144, 123456, 1, 1, "/rom/code.bin"});
    // Each block opens with its title and a rule and closes with a blank line, so the blocks can
    // be switched singly without running into each other. The statistics space comes last and
    // appears once, though several of the switches set here ask for it.
    const Lines expected = {
        "XVID Encoder Options ",
        " ",
        "Input options:",
        kMinus,
        "frame width: 176",
        "frame height: 144",
        "number of frames to encode:  All Frames",
        " ",
        "Output options:",
        kMinus,
        "Save decoder output",
        " ",
        "BFrames options:",
        kMinus,
        " NO B Frame Options detailed ",
        "",
        "Rate control options:",
        kMinus,
        " Single Pass RC:      Enabled ",
        " Target Bit Rate:     123456 kbps",
        "",
        "",
        "Other options",
        kMinus,
        "use assembly optmized code: Enable!!",
        "Specific CPU Type: Vision Processor 8",
        "Rom Code File: /rom/code.bin",
        " -quality integer: quality ([0..%d])",
        " -qpel           : use quarter pixel ME",
        " -gmc            : use global motion compensation",
        " -packed         : packed mode",
        " -closed_gop     : closed GOP mode",
        " -lumimasking    : use lumimasking algorithm",
        " -stats          : print stats about encoded frames",
        " -debug          : activates xvidcore internal debugging output",
        " -vop_debug      : print some info directly into encoded frames",
        " -help           : prints this help message",
        "",
        "NB: You can define %d zones repeating the -z[qw] option as many times as needed.",
        "",
        "",
        "Space of Statistic Infomation",
        kEquals,
        ""};
    EXPECT_EQ(log.lines, expected);
}

TEST(EncoderOptionListing, RateControlAndCpuVariants) {
    // The cases vary the mode, the use of assembly and the CPU type. Modes 0 and 7 both read as no
    // rate control, so an unknown mode falls back to that line. Without assembly no CPU line is
    // printed; with it, type 0 prints N/A and type 5 prints nothing.
    const struct {
        int mode;
        int useAssembly;
        int cpuType;
        Lines expectedTail;
    } cases[] = {
        {2,
         0,
         0,
         {" Single Pass RC:  Multiple Test ", "", "Other options", kMinus,
          "use assembly optmized code: Disable!!"}},
        {0,
         1,
         0,
         {" NO RATE CONTROL ", "", "Other options", kMinus, "use assembly optmized code: Enable!!",
          "Specific CPU Type: N/A"}},
        {7,
         1,
         5,
         {" NO RATE CONTROL ", "", "Other options", kMinus,
          "use assembly optmized code: Enable!!"}},
    };
    for (const auto& c : cases) {
        TempProfile profile;
        profile.SetInt(keys::kShowRateControl, 1);
        profile.SetInt(keys::kShowOtherSetting, 1);
        profile.SetInt(keys::kSinglePassMode, c.mode);
        RecordingLog log;
        AddEncoderOptionListing(log, profile.overlay, {352, 288, 0, c.useAssembly, c.cpuType, ""});
        // Skips the four lines that are the same in every case: the title, a blank, the title of
        // the rate control block and its rule.
        const Lines head(log.lines.begin() + 4,
                         log.lines.begin() + 4 + static_cast<long>(c.expectedTail.size()));
        EXPECT_EQ(head, c.expectedTail) << "mode " << c.mode;
        // This is the line right after the expected tail (4 plus its size). It shows that nothing
        // came in between, neither a CPU line for type 5 nor a ROM line for the empty path.
        EXPECT_EQ(log.lines[5 + c.expectedTail.size() - 1], " -quality integer: quality ([0..%d])")
            << "mode " << c.mode;
    }
}

// Each switch is set alone in a fresh profile, because any one of them is enough. The options can
// be left at their defaults, as none of them is printed in this block.
TEST(EncoderOptionListing, AnyStatisticsSwitchAddsTheStatisticsSpace) {
    for (const char* key : {"SHOW AVGPSNR", "SHOW AVGBR", "SHOW GOP RT", "SHOW TO FILE"}) {
        TempProfile profile;
        profile.SetInt(key, 1);
        RecordingLog log;
        AddEncoderOptionListing(log, profile.overlay, {});
        EXPECT_EQ(log.lines, (Lines{"XVID Encoder Options ", " ", "",
                                    "Space of Statistic Infomation", kEquals, ""}))
            << key;
    }
}

TEST(Headings, DecoderAndAudioHeadingsClearTheLogFirst) {
    RecordingLog log;
    log.AddLine("old");
    AddDecoderHeading(log);
    EXPECT_EQ(log.lines, Lines{"XVID Decoder information "});
    // The decoder line from before is gone, so this heading clears the log as well.
    AddG729EncoderHeading(log);
    EXPECT_EQ(log.lines, (Lines{"ITU G.729 Encoder information ", std::string(71, '+')}));
    AddG729DecoderHeading(log);
    EXPECT_EQ(log.lines, (Lines{"ITU G.729 Decoder information ", std::string(71, '+')}));
    AddEncoderRunHeader(log, 3, 5);
    // The run header is the exception: it adds to the log, so its lines start after the two of the
    // audio heading.
    EXPECT_EQ(Lines(log.lines.begin() + 2, log.lines.end()),
              (Lines{"Frame index: 3 / 5 ", "++++++++++++++++", ""}));
}

TEST(GopTrace, LettersForCodedTypes) {
    const struct {
        int32_t type;
        char letter;
    } cases[] = {{1, 'I'}, {2, 'P'},   {3, 'B'},  {4, 'S'},
                 {5, 'U'}, {255, 'U'}, {0, '\0'}, {-1, '\0'}};
    for (const auto& c : cases) {
        EXPECT_EQ(GopTraceLetter(c.type), c.letter) << c.type;
    }
}

TEST(EncoderSummary, BitRateIsComputedInSinglePrecisionSteps) {
    // 450000 bytes over 90 pictures are 5000 bytes or 40000 bits each; 25 of them per second make
    // 1000 kbps.
    EXPECT_FLOAT_EQ(AverageKbps(450000, 90, 25.0F), 1000.0F);
    // 1 byte per picture at 29.97 fps: single(239.76...) / 1000 rounded to single again.
    const auto expected = static_cast<float>(
        static_cast<double>(static_cast<float>(1.0 * 8.0 * static_cast<double>(29.97F))) / 1000.0);
    // Compared without tolerance, because the order of rounding is the point: the product is
    // formed in double and cut to single, then divided in double and cut to single again. Doing it
    // all in double could differ in the last bit.
    EXPECT_EQ(AverageKbps(7, 7, 29.97F), expected);
}

TEST(EncoderSummary, EverySwitchOnGivesTheDocumentedLogAndReportLine) {
    TempProfile profile;
    for (const char* key : kAllEncoderSwitches) {
        profile.SetInt(key, 1);
    }
    RecordingLog log;
    // The structure index counts from 0 and is printed from 1, so index 0 appears as "GoP: 01".
    // The figures are pictures, bytes, frame rate and the PSNR of Y, U and V. The log shows the
    // bit rate with six decimals, the report with two.
    ReportText report;
    AddEncoderSummary(log, profile.overlay, "GOP: IBBP", 0,
                      {90, 450000, 25.0F, 35.12F, 40.01F, 40.55F}, report.Writer());
    EXPECT_EQ(log.lines, (Lines{"GOP: IBBP", "", "Overall frames: 90", "", "Frame Rate: 25.00 fps",
                                "", "Average Bit Rate: 1000.000000 kbps", "",
                                "Average PSNR: Y = 35.12 dB, U = 40.01 dB, V = 40.55 dB", ""}));
    EXPECT_EQ(report.text,
              "GoP: 01 Frs: 090 FR: 25.00 fps, Avg BR: 1000.00 kbps Avg PSNR: Y = 35.12 dB, U = "
              "40.01 dB, V = 40.55 dB \n");
    EXPECT_GE(log.scrolls, 1);
}

TEST(EncoderSummary, WithSwitchesOffOnlyThePictureCountIsLoggedButTheReportGetsItsLine) {
    TempProfile profile;
    RecordingLog log;
    ReportText report;
    AddEncoderSummary(log, profile.overlay, "GOP: IPPP", 1, {12, 1000, 25.0F, 30.0F, 31.0F, 32.0F},
                      report.Writer());
    EXPECT_EQ(log.lines, (Lines{"Overall frames: 12", ""}));
    // The frame rate and the bit rate drop out of the report line with their switches, but the
    // PSNR stays in it even though the log leaves it out.
    EXPECT_EQ(report.text,
              "GoP: 02 Frs: 012 Avg PSNR: Y = 30.00 dB, U = 31.00 dB, V = 32.00 dB \n");
}

TEST(EncoderSummary, ARunOfNoPicturesPrintsNotANumberAndInfinity) {
    TempProfile profile;
    profile.SetInt(keys::kShowAverageBitRate, 1);
    profile.SetInt(keys::kShowAveragePsnr, 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    RecordingLog log;
    ReportText report;
    AddEncoderSummary(log, profile.overlay, "GOP: ", 0, {0, 0, 25.0F, nan, nan, nan},
                      report.Writer());
    // A blank follows every entry, so the bit rate stands at 4 and the PSNR at 6.
    ASSERT_EQ(log.lines.size(), 8U);
    // Zero bytes over zero pictures is 0 / 0. The sign of that result may differ between machines
    // and be printed, so only the part after it is searched for.
    EXPECT_NE(log.lines[4].find("nan kbps"), std::string::npos) << log.lines[4];
    EXPECT_NE(log.lines[6].find("Y = nan dB"), std::string::npos) << log.lines[6];

    RecordingLog withBytes;
    AddEncoderSummary(withBytes, profile.overlay, "GOP: ", 0, {0, 100, 25.0F, nan, nan, nan},
                      report.Writer());
    // Bytes without pictures divide a positive number by zero, which floating point gives as
    // infinity rather than an error.
    EXPECT_EQ(withBytes.lines[4], "Average Bit Rate: inf kbps");
}

TEST(DecoderSummary, PlainRunAndComplexityTable) {
    TempProfile profile;
    RecordingLog plain;
    // With both switches off neither the PSNR nor the times are shown, though the figures are
    // passed in.
    AddDecoderSummary(plain, profile.overlay, {89, 30.0F, 31.0F, 32.0F, {}});
    EXPECT_EQ(plain.lines, (Lines{"Overall frames: 89", "", "Frs: 089 ", "", "", ""}));

    profile.SetInt(keys::kDecoderStatistics, 1);
    profile.SetInt(keys::kDecoderComplexity, 1);
    PredictionTimes times;
    // The rows divide by the 4 predicted pictures: 20 ms become 5.00 and 10 ms become 2.50. The
    // closing sentence divides the decoding time by all 5 pictures instead, 20 / 5 = 4.00, and the
    // ratio is 2.5 / 4 = 0.625. That value is exact in binary, so printing it with two decimals
    // rounds the tie to the even digit, 0.62.
    times.stdDecoderMs = 20.0;
    times.predTotalMs = 10.0;
    times.preprocessingMs = 0.0;
    times.mvPredictionMs = 2.0;
    times.temporalMs = 4.0;
    times.overlapMs = 1.0;
    times.holeFillMs = 3.0;
    times.predictedPictures = 4.0;
    RecordingLog full;
    AddDecoderSummary(full, profile.overlay, {5, 30.5F, 31.25F, 32.0F, times});
    EXPECT_EQ(full.lines, (Lines{"Overall frames: 5",
                                 "",
                                 "Frs: 005 ",
                                 "",
                                 "Average PSNR: Y = 30.50 dB, U = 31.25 dB, V = 32.00 dB",
                                 "",
                                 "",
                                 "",
                                 "Complexity analysis (ms):",
                                 "",
                                 "STD Decoder =    5.00 ms",
                                 "",
                                 "PRED ONE FRAME =    2.50 ms",
                                 "",
                                 "  Preprocessing =    0.00 ms",
                                 "",
                                 "  MV prediction =    0.50 ms",
                                 "",
                                 "  Temperol Prediction =    1.00 ms",
                                 "",
                                 "  Post-Pro (Overlapped) =    0.25 ms",
                                 "",
                                 "  Post-Pro (Empty) =    0.75 ms",
                                 "",
                                 "Decoding 4.00 ms per picture (5 pictures), prediction 2.50 ms "
                                 "per predicted picture (4 pictures): 0.62 times a picture's "
                                 "decoding",
                                 ""}));
}

TEST(DecoderSummary, NoPredictedPictureGivesReadableComplexityRows) {
    TempProfile profile;
    profile.SetInt(keys::kDecoderComplexity, 1);
    PredictionTimes times;
    // Only the decoding time is set. The table must not divide by the missing predicted pictures,
    // so all its rows read n/a, the decoder's own included.
    times.stdDecoderMs = 12.0;
    RecordingLog log;
    AddDecoderSummary(log, profile.overlay, {3, 0.0F, 0.0F, 0.0F, times});
    ASSERT_EQ(log.lines.size(), 24U);
    const char* labels[] = {
        "STD Decoder = ",       "PRED ONE FRAME = ",        "  Preprocessing = ",
        "  MV prediction = ",   "  Temperol Prediction = ", "  Post-Pro (Overlapped) = ",
        "  Post-Pro (Empty) = "};
    for (size_t row = 0; row < std::size(labels); ++row) {
        // The first row stands at 8 and a blank follows each, so the seventh is at 20 and the
        // closing sentence at 22.
        EXPECT_EQ(log.lines[8 + 2 * row],
                  std::string(labels[row]) + "    n/a (no picture was predicted)");
    }
    EXPECT_EQ(log.lines[22], "Decoding 4.00 ms per picture (3 pictures), no picture predicted");

    RecordingLog nothing;
    // With no decoded picture there is nothing to divide the 12 ms by either, so the sentence
    // gives no figure.
    AddDecoderSummary(nothing, profile.overlay, {0, 0.0F, 0.0F, 0.0F, times});
    EXPECT_EQ(nothing.lines[22], "Decoding: no picture was decoded");
}

TEST(PredictionAlignment, SaysWhatEachStepMeasuredAndWhatWasLeftOut) {
    const struct {
        int32_t ahead;
        // Maps the length of a step in pictures to the number of pictures measured with it. The
        // distance printed is ahead times that length: with 2 ahead, steps of 1 and 2 pictures
        // give distances 2 and 4. A map is ordered by its key, so the shorter step is named first.
        std::map<int64_t, int32_t> steps;
        // At 0 the part about pictures left out is dropped from the line.
        int32_t leftOut;
        const char* line;
    } cases[] = {
        {1,
         {{3, 19}},
         0,
         "Predicted pictures measured in display order: 19 pictures against the picture 3 "
         "pictures ahead (1 step of 3 pictures)"},
        {2,
         {{1, 1}, {2, 4}},
         2,
         "Predicted pictures measured in display order: 1 picture against the picture 2 "
         "pictures ahead (2 steps of 1 picture), 4 pictures against the picture 4 pictures "
         "ahead (2 steps of 2 pictures); 2 left out, their picture lies beyond the reference's "
         "end"},
        {3,
         {},
         5,
         "Predicted pictures measured in display order: none; 5 left out, their picture lies "
         "beyond the reference's end"},
    };
    for (const auto& c : cases) {
        RecordingLog log;
        AddPredictionAlignment(log, c.ahead, c.steps, c.leftOut);
        EXPECT_EQ(log.lines, (Lines{c.line, ""}));
    }
}

TEST(SsimSummary, GivesTheAveragesAndThePredictionsGainOverFrameRepeat) {
    SsimSums ssim;
    // The first value is Y and the last is All: (0.9 + 0.8) / 2 = 0.85 and (0.85 + 0.75) / 2 =
    // 0.80 are the averages expected below.
    ssim.Add({0.9, 0.8, 0.7, 0.85});
    ssim.Add({0.8, 0.8, 0.7, 0.75});
    // A picture too small for a window has no SSIM and is not counted.
    const double none = std::numeric_limits<double>::quiet_NaN();
    ssim.Add({none, none, none, none});
    FrameRepeatStats repeat;
    // These sums have a picture count of their own. For Y they give 1.8 / 2 = 0.90 against 1.5 / 2
    // = 0.75, a gain of 0.15, whatever the averages above say.
    repeat.sumPredictedSsimY = 1.8;
    repeat.sumRepeatSsimY = 1.5;
    repeat.sumPredictedSsimAll = 1.7;
    repeat.sumRepeatSsimAll = 1.6;
    repeat.ssimPictures = 2;
    RecordingLog plain;
    AddSsimSummary(plain, ssim, std::nullopt);
    EXPECT_EQ(plain.lines, (Lines{"Average SSIM: Y = 0.850000, All = 0.800000 (2 pictures)", ""}));
    RecordingLog predicted;
    AddSsimSummary(predicted, ssim, repeat);
    ASSERT_EQ(predicted.lines.size(), 4U);
    EXPECT_EQ(predicted.lines[2],
              "SSIM gain over frame repeat: Y +0.150000 (predicted 0.900000, frame repeat "
              "0.750000), All +0.050000 (predicted 0.850000, frame repeat 0.800000), 2 pictures");
    RecordingLog nothing;
    // The repeat figures are present but count no picture, so the gain line is left out and no 0 /
    // 0 is printed.
    AddSsimSummary(nothing, SsimSums{}, FrameRepeatStats{});
    EXPECT_EQ(nothing.lines,
              (Lines{"Average SSIM: not measured, no picture had its reference picture", ""}));
}

TEST(ReferenceSizeWarning, OnlyAReferenceOfNoWholeNumberOfKnownPicturesIsWarnedOf) {
    constexpr FrameGeometry kQcif{176, 144};
    // A QCIF picture takes 176 * 144 * 3 / 2 = 38016 bytes. Three of them pass, one byte more is
    // warned of, and so are 100 bytes, less than a single picture. An empty file is a whole number
    // of pictures, namely none. A width or height of 0 leaves no picture size to divide by, and a
    // negative byte count is no size at all, so neither is warned of.
    const struct {
        int64_t bytes;
        FrameGeometry geometry;
        bool warned;
    } cases[] = {
        {0, kQcif, false},  {38016 * 3, kQcif, false}, {38016 * 3 + 1, kQcif, true},
        {100, kQcif, true}, {100, {0, 0}, false},      {100, {176, 0}, false},
        {-1, kQcif, false},
    };
    for (const auto& c : cases) {
        RecordingLog log;
        AddReferenceSizeWarning(log, "ref.yuv", c.bytes, c.geometry);
        EXPECT_EQ(log.lines.size(), c.warned ? 1U : 0U) << c.bytes;
        // The size check above does not end the test when it fails, so the second condition keeps
        // an empty log from being indexed.
        if (c.warned && !log.lines.empty()) {
            EXPECT_EQ(log.lines[0], "Warning: the reference sequence ref.yuv holds " +
                                        std::to_string(c.bytes) +
                                        " bytes, no whole number of 176 x 144 pictures; it may "
                                        "be of another size, and its PSNR then means nothing.");
        }
    }
}

}  // namespace
