/*
 * Turns a job's figures into lines of text and appends them to an IJobLog; AddEncoderSummary also
 * feeds a second, terser text to a report writer. The functions keep no state between calls, and
 * optional blocks depend on switches looked up in the profile during the call. The headings and
 * the option listing clear the log first, so they belong before the run headers, summaries and
 * warnings, which append. SweepFiguresFromLog finds several of these lines by regular expression,
 * so their wording and number formats must change together with its patterns.
 */
#include "workbench/StatisticsLog.h"

#include <array>
#include <initializer_list>
#include <map>

#include "workbench/FormatText.h"
#include "workbench/ProfileKeys.h"

namespace {

namespace keys = profile_keys;

// Lines of one character, made when compiling: constants that need no work at start-up.
template <size_t Length>
constexpr std::array<char, Length + 1> Rule(char character) {
    // The braces set every element to zero and the loop fills only the first Length, so the last
    // one stays '\0' and data() can be passed on as a C string. Rule<71>('-') thus has 72 elements
    // and shows as 71 dashes.
    std::array<char, Length + 1> rule{};
    for (size_t i = 0; i < Length; ++i) {
        rule[i] = character;
    }
    return rule;
}

constexpr auto kRuleMinus = Rule<71>('-');
constexpr auto kRuleEquals = Rule<71>('=');
constexpr auto kRulePlus = Rule<71>('+');
constexpr auto kRunSeparator = Rule<16>('+');

// A key the profile does not hold falls back to 0, so a display switch counts as off until it is
// set; any other number, negative ones too, turns it on.
bool SwitchOn(const ProfileOverlay& profile, std::string_view key) {
    return profile.GetProfileInt(keys::kAdvanceSection, key, 0) != 0;
}

// Each list element becomes one AddLine call in the order given, so an empty string in a list adds
// a blank line.
void Add(IJobLog& log, std::initializer_list<std::string> lines) {
    for (const std::string& line : lines) {
        log.AddLine(line);
    }
}

void AddRateControlBlock(IJobLog& log, const ProfileOverlay& profile, int32_t bitRate) {
    Add(log, {"Rate control options:", kRuleMinus.data()});
    switch (profile.GetProfileInt(keys::kAdvanceSection, keys::kSinglePassMode, 0)) {
        case 1:
            Add(log, {" Single Pass RC:      Enabled ",
                      FormatText(" Target Bit Rate:     %d kbps", bitRate), "", ""});
            break;
        case 2:
            Add(log, {" Single Pass RC:  Multiple Test ", ""});
            break;
        // A missing key reads as 0 and lands here, as does any mode other than 1 and 2.
        default:
            Add(log, {" NO RATE CONTROL ", ""});
            break;
    }
}

void AddOtherSettingBlock(IJobLog& log, const EncoderListing& listing) {
    Add(log, {"Other options", kRuleMinus.data()});
    if (listing.useAssembly != 0) {
        log.AddLine("use assembly optmized code: Enable!!");
        // Only the types 0 and 1 have a line; for another value the block goes straight on to the
        // fixed option texts.
        if (listing.cpuType == 0) {
            log.AddLine("Specific CPU Type: N/A");
        } else if (listing.cpuType == 1) {
            Add(log,
                {"Specific CPU Type: Vision Processor 8", "Rom Code File: " + listing.romCodePath});
        }
    } else {
        log.AddLine("use assembly optmized code: Disable!!");
    }
    // These lines are shown as they stand; their "%d" is part of the text.
    Add(log,
        {" -quality integer: quality ([0..%d])", " -qpel           : use quarter pixel ME",
         " -gmc            : use global motion compensation", " -packed         : packed mode",
         " -closed_gop     : closed GOP mode", " -lumimasking    : use lumimasking algorithm",
         " -stats          : print stats about encoded frames",
         " -debug          : activates xvidcore internal debugging output",
         " -vop_debug      : print some info directly into encoded frames",
         " -help           : prints this help message", "",
         "NB: You can define %d zones repeating the -z[qw] option as many times as needed.", ""});
}

// Shared by the log and the report, which differ only in the prefix: "Average " for the log's
// summaries, "Avg " for the report.
std::string PsnrText(const char* prefix, float y, float u, float v) {
    return prefix + FormatText("PSNR: Y = %2.2f dB, U = %2.2f dB, V = %2.2f dB",
                               static_cast<double>(y), static_cast<double>(u),
                               static_cast<double>(v));
}

}  // namespace

void AddG729EncoderHeading(IJobLog& log) {
    log.Clear();
    Add(log, {"ITU G.729 Encoder information ", kRulePlus.data()});
}

void AddG729DecoderHeading(IJobLog& log) {
    log.Clear();
    Add(log, {"ITU G.729 Decoder information ", kRulePlus.data()});
}

void AddDecoderHeading(IJobLog& log) {
    log.Clear();
    log.AddLine("XVID Decoder information ");
}

// Starts the log afresh, then adds the title and, in a fixed order, the blocks whose switches are
// on. With all switches off only the title and the line after it remain.
void AddEncoderOptionListing(IJobLog& log, const ProfileOverlay& profile,
                             const EncoderListing& listing) {
    log.Clear();
    Add(log, {"XVID Encoder Options ", " "});
    if (SwitchOn(profile, keys::kShowInput)) {
        Add(log, {"Input options:", kRuleMinus.data(), FormatText("frame width: %d", listing.width),
                  FormatText("frame height: %d", listing.height),
                  "number of frames to encode:  All Frames", " "});
    }
    if (SwitchOn(profile, keys::kShowOutput)) {
        Add(log, {"Output options:", kRuleMinus.data(), "Save decoder output", " "});
    }
    if (SwitchOn(profile, keys::kShowBFrame)) {
        Add(log, {"BFrames options:", kRuleMinus.data(), " NO B Frame Options detailed ", ""});
    }
    if (SwitchOn(profile, keys::kShowRateControl)) {
        AddRateControlBlock(log, profile, listing.bitRate);
    }
    if (SwitchOn(profile, keys::kShowOtherSetting)) {
        AddOtherSettingBlock(log, listing);
    }
    // The heading stands above what the runs will add later, so one of these four switches is
    // enough to bring it up, though no statistic is written here.
    if (SwitchOn(profile, keys::kShowAveragePsnr) || SwitchOn(profile, keys::kShowAverageBitRate) ||
        SwitchOn(profile, keys::kShowGopTrace) || SwitchOn(profile, keys::kShowToFile)) {
        Add(log, {"", "Space of Statistic Infomation", kRuleEquals.data(), ""});
    }
}

// Both numbers are printed as they come, without adding 1: the first of five runs reads "Frame
// index: 0 / 4 ".
void AddEncoderRunHeader(IJobLog& log, int32_t run, int32_t lastRun) {
    Add(log, {FormatText("Frame index: %d / %d ", run, lastRun), kRunSeparator.data(), ""});
}

char GopTraceLetter(int32_t pictureType) {
    switch (pictureType) {
        case 1:
            return 'I';
        case 2:
            return 'P';
        case 3:
            return 'B';
        case 4:
            return 'S';
        default:
            // Positive types without a letter of their own show as 'U', so 5 gives 'U'; zero and
            // negative types give '\0', which callers must treat as no letter rather than print.
            return pictureType > 0 ? 'U' : '\0';
    }
}

// For 125000 bytes in 25 pictures at 25 fps, perPicture is 5000, bitsPerSecond 1000000 and the
// result 1000 kbps. The count is converted before the division, so no fraction of a byte is lost;
// only a nonzero count gives a finite result.
float AverageKbps(int64_t bytesOut, int32_t pictures, float frameRate) {
    const double perPicture = static_cast<double>(bytesOut) / static_cast<double>(pictures);
    const auto bitsPerSecond =
        static_cast<float>(perPicture * 8.0 * static_cast<double>(frameRate));
    return static_cast<float>(static_cast<double>(bitsPerSecond) / 1000.0);
}

// Writes to two places at once: whole lines to the log, and fragments to writeReport that together
// form one report line, closed by the "\n" at the end. The order of the writeReport calls is
// therefore the order of the columns in that line.
void AddEncoderSummary(IJobLog& log, const ProfileOverlay& profile, const std::string& gopTrace,
                       int32_t gopIndex, const EncoderRunFigures& figures,
                       const ReportWriter& writeReport) {
    if (SwitchOn(profile, keys::kShowGopTrace)) {
        Add(log, {gopTrace, ""});
    }
    // The index counts from 0 and the report from 1, with two digits at least: index 0 gives "GoP:
    // 01 ".
    writeReport(FormatText("GoP: %02d ", gopIndex + 1));
    Add(log, {FormatText("Overall frames: %d", figures.pictures), ""});
    writeReport(FormatText("Frs: %03d ", figures.pictures));
    const auto fps = static_cast<double>(figures.frameRate);
    // This switch governs the rate in both places, so with it off the report line has no frame
    // rate or bit rate either.
    if (SwitchOn(profile, keys::kShowAverageBitRate)) {
        const auto kbps =
            static_cast<double>(AverageKbps(figures.bytesOut, figures.pictures, figures.frameRate));
        Add(log, {FormatText("Frame Rate: %2.2f fps", fps), "",
                  FormatText("Average Bit Rate: %f kbps", kbps), ""});
        // The bit rate is padded with zeros to five characters, so 9.5 is written as "09.50".
        writeReport(FormatText("FR: %2.2f fps, Avg BR: %05.2f kbps ", fps, kbps));
    }
    if (SwitchOn(profile, keys::kShowAveragePsnr)) {
        Add(log, {PsnrText("Average ", figures.psnrY, figures.psnrU, figures.psnrV), ""});
    }
    // Unlike the log's PSNR line, the report's does not depend on a switch.
    writeReport(PsnrText("Avg ", figures.psnrY, figures.psnrU, figures.psnrV) + " ");
    writeReport("\n");
    log.ScrollToEnd();
}

namespace {

// A complexity row's label with "n/a" where its figure would stand.
std::string NotPredictedRow(const char* format) {
    // Cuts the format just before its conversion, so "STD Decoder = %7.2f ms" keeps "STD Decoder =
    // ". The format must contain a '%': without one, find returns npos and resize throws.
    std::string label(format);
    label.resize(label.find('%'));
    return label + "    n/a (no picture was predicted)";
}

}  // namespace

// With 200 ms for 100 decoded pictures and 300 ms for 50 predicted ones, the line gives 2.00 ms,
// 6.00 ms and "3.00 times a picture's decoding". Each early return comes before the division its
// count would spoil. Only the full form with the ratio matches the pattern of SweepFiguresFromLog;
// after a shorter one the sweep has no step ratio.
std::string PlainComplexityLine(int32_t pictures, const PredictionTimes& times) {
    if (pictures <= 0) {
        return "Decoding: no picture was decoded";
    }
    const double decoding = times.stdDecoderMs / pictures;
    std::string line = FormatText("Decoding %.2f ms per picture (%d pictures)", decoding, pictures);
    const double predicted = times.predictedPictures;
    if (predicted <= 0.0) {
        return line + ", no picture predicted";
    }
    const double prediction = times.predTotalMs / predicted;
    line += FormatText(", prediction %.2f ms per predicted picture (%.0f pictures)", prediction,
                       predicted);
    // A decoding time of zero leaves the ratio out instead of dividing by it.
    if (decoding > 0.0) {
        line += FormatText(": %.2f times a picture's decoding", prediction / decoding);
    }
    return line;
}

// The map goes from a motion step, in pictures, to the number of predicted pictures measured with
// it, and is listed by rising step. With framesAhead 2, an entry of step 3 with 10 pictures reads
// "10 pictures against the picture 6 pictures ahead (2 steps of 3 pictures)".
void AddPredictionAlignment(IJobLog& log, int32_t framesAhead,
                            const std::map<int64_t, int32_t>& measuredSteps,
                            int32_t beyondReference) {
    const auto plural = [](int64_t count, const char* noun) {
        return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
    };
    std::string line = "Predicted pictures measured in display order:";
    const char* separator = " ";
    for (const auto& [step, pictures] : measuredSteps) {
        line += separator + plural(pictures, "picture") + " against the picture " +
                plural(step * framesAhead, "picture") + " ahead (" + plural(framesAhead, "step") +
                " of " + plural(step, "picture") + ")";
        separator = ", ";
    }
    if (measuredSteps.empty()) {
        line += " none";
    }
    // This part does not depend on the map, so a run in which nothing could be measured reads
    // "none; 4 left out, ..." and still tells why.
    if (beyondReference > 0) {
        line += "; " + std::to_string(beyondReference) +
                " left out, their picture lies beyond the reference's end";
    }
    Add(log, {line, ""});
    log.ScrollToEnd();
}

void AddSsimSummary(IJobLog& log, const SsimSums& ssim,
                    const std::optional<FrameRepeatStats>& frameRepeat) {
    if (ssim.pictures == 0) {
        Add(log, {"Average SSIM: not measured, no picture had its reference picture", ""});
    } else {
        const double pictures = ssim.pictures;
        Add(log, {FormatText("Average SSIM: Y = %.6f, All = %.6f (%d pictures)",
                             ssim.sumY / pictures, ssim.sumAll / pictures, ssim.pictures),
                  ""});
    }
    // Added only when the caller passes repeat statistics and at least one picture went into their
    // SSIM sums, which also keeps the count below from being zero.
    if (frameRepeat && frameRepeat->ssimPictures > 0) {
        const FrameRepeatStats& r = *frameRepeat;
        const double pictures = r.ssimPictures;
        const double predictedY = r.sumPredictedSsimY / pictures;
        const double repeatY = r.sumRepeatSsimY / pictures;
        const double predictedAll = r.sumPredictedSsimAll / pictures;
        const double repeatAll = r.sumRepeatSsimAll / pictures;
        // The gain is the difference of the two averages: 0.95 predicted against 0.93 repeated
        // gives +0.020000. The sign is forced by "%+.6f" because the sweep's pattern requires one.
        Add(log, {FormatText("SSIM gain over frame repeat: Y %+.6f (predicted %.6f, frame repeat "
                             "%.6f), All %+.6f (predicted %.6f, frame repeat %.6f), %d pictures",
                             predictedY - repeatY, predictedY, repeatY, predictedAll - repeatAll,
                             predictedAll, repeatAll, r.ssimPictures),
                  ""});
    }
    log.ScrollToEnd();
}

void AddDecoderSummary(IJobLog& log, const ProfileOverlay& profile,
                       const DecoderRunFigures& figures) {
    // The first of these lines must stay on its own and unswitched: a sweep takes a log without it
    // for a run that has no figures.
    Add(log, {FormatText("Overall frames: %d", figures.pictures), "",
              FormatText("Frs: %03d ", figures.pictures), ""});
    if (SwitchOn(profile, keys::kDecoderStatistics)) {
        Add(log, {PsnrText("Average ", figures.psnrY, figures.psnrU, figures.psnrV), ""});
    }
    Add(log, {"", ""});
    if (SwitchOn(profile, keys::kDecoderComplexity)) {
        const PredictionTimes& t = figures.times;
        // Every row of the table is divided by this count, the decoder's row included. With 200 ms
        // of decoding, 100 decoded and 50 predicted pictures, that row shows 4.00 ms while
        // PlainComplexityLine shows 2.00 ms.
        const double count = t.predictedPictures;
        Add(log, {"Complexity analysis (ms):", ""});
        // Each format holds exactly one conversion, for a double; NotPredictedRow cuts the same
        // string at its '%' to get the label.
        const struct {
            const char* format;
            double sum;
        } rows[] = {
            {"STD Decoder = %7.2f ms", t.stdDecoderMs},
            {"PRED ONE FRAME = %7.2f ms", t.predTotalMs},
            {"  Preprocessing = %7.2f ms", t.preprocessingMs},
            {"  MV prediction = %7.2f ms", t.mvPredictionMs},
            {"  Temperol Prediction = %7.2f ms", t.temporalMs},
            {"  Post-Pro (Overlapped) = %7.2f ms", t.overlapMs},
            {"  Post-Pro (Empty) = %7.2f ms", t.holeFillMs},
        };
        for (const auto& row : rows) {
            // Without a predicted picture the averages have nothing to divide by.
            Add(log, {count > 0.0 ? FormatText(row.format, row.sum / count)
                                  : NotPredictedRow(row.format),
                      ""});
        }
        Add(log, {PlainComplexityLine(figures.pictures, t), ""});
    }
    log.ScrollToEnd();
}

void AddFrameRepeatGain(IJobLog& log, const FrameRepeatStats& stats) {
    // The text for this case starts like the measured one but has no signed number after the
    // colon, so the sweep's pattern passes over it and the gain stays empty.
    if (stats.pictures == 0) {
        Add(log, {"Gain over frame repeat: not measured, no predicted picture had its reference "
                  "picture",
                  ""});
    } else {
        const double pictures = stats.pictures;
        Add(log, {FormatText("Gain over frame repeat: %+.2f dB (Y: predicted %.2f dB, frame "
                             "repeat %.2f dB, %d pictures)",
                             stats.GainDb(), stats.sumPredictedY / pictures,
                             stats.sumRepeatY / pictures, stats.pictures),
                  ""});
    }
    log.ScrollToEnd();
}

void AddReferenceSizeWarning(IJobLog& log, const std::string& path, int64_t bytes,
                             FrameGeometry geometry) {
    const int64_t frame = geometry.frameSize();
    // The order of the tests matters: the remainder is taken last, after the picture size is known
    // to be positive, so that an unknown size does not end in a division by zero. A negative
    // length and an empty reference of 0 bytes add no warning.
    if (geometry.width <= 0 || geometry.height <= 0 || bytes < 0 || bytes % frame == 0) {
        return;
    }
    log.AddLine("Warning: the reference sequence " + path + " holds " + std::to_string(bytes) +
                " bytes, no whole number of " + std::to_string(geometry.width) + " x " +
                std::to_string(geometry.height) +
                " pictures; it may be of another size, and its PSNR then means nothing.");
    log.ScrollToEnd();
}

void AddDataPartitioningWarning(IJobLog& log) {
    log.AddLine(
        "Warning: the stream is data-partitioned, which the decoder library does not decode "
        "whole; pictures may be missing or damaged.");
    log.ScrollToEnd();
}

std::string RegionModeFailureText(const RegionModeReport& report) {
    std::string text = FormatText(
        "Region mode predicted none of the %d P-VOPs: its side files %s and %s in the sequence "
        "folder %s are missing or unreadable, so every picture went out as decoded",
        report.unpredicted, "c2f_seg/RegMVInfo.txt", "colorSeg/img_background.yuv",
        report.sequenceFolder.c_str());
    // Only the first problem goes into the message, to keep it to one sentence;
    // AddRegionModeWarnings lists them all.
    if (!report.problems.empty()) {
        text += " (" + report.problems.front() + ")";
    }
    return text;
}

void AddRegionModeWarnings(IJobLog& log, const std::vector<std::string>& problems) {
    for (const std::string& problem : problems) {
        log.AddLine("Warning: region mode: " + problem + ".");
    }
    // Without problems the log is left untouched, its scroll position included.
    if (!problems.empty()) {
        log.ScrollToEnd();
    }
}
