/*
 * Translates the command line of a job into profile values laid over the stored ones. The
 * constructor builds the options, AddTo registers those that suit the kind of job, and after
 * parsing Apply checks the values and writes them to the overlay. A flag that is absent generally
 * leaves the profile's value standing. Errors come back as text for the caller to print, and an
 * empty optional means success. The worker count and the plot folder bypass the profile and are
 * read from the parser directly.
 */
#include "JobFlags.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <utility>

#include "CommandLine.h"
#include "prediction/MotionPreparationNames.h"
#include "workbench/NumberedKey.h"
#include "workbench/ProfileKeys.h"

namespace keys = profile_keys;

namespace {

// Limits rates and GOP structures separately, so a campaign can reach 10 x 10 runs. The help texts
// spell the number out and have to change with it.
constexpr int kMostCampaignRuns = 10;
// Limits the LENGTH part of --gop. The letter count has the same limit, but it is written into the
// regular expression in ApplyGops.
constexpr int kLongestGop = 20;
// The help and the error message of --predict-ahead give this number literally.
constexpr int kMostFramesAhead = 6;
// More threads than a campaign has runs (at most 10 x 10) would only wait.
constexpr int kMostWorkers = 100;

// The display switches --show names, in the order of the help text.
const std::pair<const char*, std::string_view> kShowSwitches[] = {
    {"input", keys::kShowInput},
    {"output", keys::kShowOutput},
    {"bframe", keys::kShowBFrame},
    {"ratectrl", keys::kShowRateControl},
    {"othersetting", keys::kShowOtherSetting},
    {"avgpsnr", keys::kShowAveragePsnr},
    {"avgbr", keys::kShowAverageBitRate},
    {"goprt", keys::kShowGopTrace},
    {"tofile", keys::kShowToFile},
};

// Gives a number only if the whole trimmed text is one and lies within the bounds, both included.
// With bounds 0 and 100, " 12 " gives 12, while "", "12x" and "101" give nothing; text too large
// for an int fails in toInt. The optional lets callers tell a valid 0 from a bad value.
std::optional<int> ParseCount(const QString& text, int lowest, int highest) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < lowest || value > highest) {
        return std::nullopt;
    }
    return value;
}

// The values of --mv-algo under the names the decoder dialog lists them by, each with what
// it prepares.
QString MotionPreparationHelp() {
    QStringList values;
    // The position in the table is the number the user types, so reordering the table changes what
    // existing command lines select.
    for (size_t value = 0; value < kMotionPreparations.size(); ++value) {
        const MotionPreparationName& p = kMotionPreparations[value];
        values << QString::number(value) + ' ' + QString::fromUtf8(p.name) + " (" +
                      QString::fromUtf8(p.description) + ")";
    }
    return "Motion preparation of the prediction mode: " + values.join("; ") + ".";
}

// Flag values written through this helper and SetText land in the advance section; the destination
// belongs to the job section and is laid down directly in Apply.
void SetInt(ProfileOverlay& profile, std::string_view key, int32_t value) {
    profile.OverlayInt(keys::kAdvanceSection, key, value);
}

void SetText(ProfileOverlay& profile, std::string_view key, const QString& value) {
    profile.OverlayString(keys::kAdvanceSection, key, value.toStdString());
}

}  // namespace

// All options are built for either kind, but the parser knows only those AddTo registers. Code
// that asks for an option of one kind therefore has to check kind_ first, as Apply and
// CampaignWorkers do.
JobFlags::JobFlags(Kind kind)
    : kind_(kind),
      dst_("dst", "File to write (default: the profile's last destination).", "FILE"),
      profile_("profile", "Existing profile to read the options from (default: the user's own).",
               "FILE"),
      rate_("rate", "Encode with single-pass rate control at BPS bits per second.", "BPS"),
      rates_("rates", "Encode once for each rate (up to 10), in bits per second.", "BPS,BPS,..."),
      gop_("gop",
           "Force picture types from PATTERN (up to 20 of the letters I, P, B, S); a run's "
           "first picture is always I. Without LENGTH (or with 0) the letters after the first "
           "repeat to the end: IBBP gives I, then B B P again and again. With LENGTH (up to "
           "20) each GOP takes LENGTH letters, a shorter pattern padded with I: PPP:5 gives "
           "I P P I I, then P P P I I again, and is shown as PPPII:5. Repeat for a campaign "
           "over up to 10 GOP structures.",
           "PATTERN[:LENGTH]"),
      show_("show",
            "Display switches to turn on, comma-separated; the others are off: input, output, "
            "bframe, ratectrl, othersetting, avgpsnr, avgbr, goprt, tofile. Without the flag "
            "all are off unless the profile says otherwise: no PSNR is measured and no "
            "Stat.txt, RD.csv or BD.csv is written; a first campaign wants "
            "avgpsnr,avgbr,tofile.",
            "LIST"),
      optimize_("optimize", "Let the codec use processor-specific code (default: plain code)."),
      keepStreams_("keep-streams",
                   "Keep every run's stream in a file of its own beside the destination, "
                   "named DESTINATION-STEM.gopNN.RATEkbps.EXT; the destination is not written."),
      jobs_("jobs",
            "Run N runs of the campaign at once, each on a thread of its own (0: one per "
            "core). The output is that of the runs one after another.",
            "N", "1"),
      maxFrames_("max-frames",
                 kind == Kind::Decode
                     ? "Most pictures to decode."
                     : "Stored as the encoder's frame limit, which no run consults: encoding "
                       "covers every whole picture of the source.",
                 "N"),
      frameCsv_("frame-csv",
                "Write the figures of every picture to a CSV file: Frames.csv beside "
                "Stat.txt when encoding, DESTINATION.csv when decoding."),
      plot_("plot",
            "Draw the plots of the job into DIR (created when missing) as PNG and SVG: "
            "pictures.png/.svg (PSNR Y, for decoding SSIM Y, and bytes per picture of the last "
            "run) and, after a campaign, rd.png/.svg (the rate-distortion curves with the "
            "Bjontegaard deltas).",
            "DIR"),
      reference_("reference",
                 "Measure PSNR and SSIM against this raw YUV 4:2:0 or .y4m sequence, each picture "
                 "against the one it stands for in display order.",
                 "FILE"),
      complexity_("complexity", "Print the table of decoding and prediction times."),
      predictAhead_("predict-ahead",
                    "Future frame prediction mode: output each P-picture predicted K steps "
                    "of its motion ahead, each step the pictures back to its reference "
                    "(0 to 6; with 0 nothing is predicted).",
                    "K"),
      mvAlgorithm_("mv-algo", MotionPreparationHelp(), "A"),
      sequenceFolder_("sequence-folder",
                      "Folder of the side files of region mode (--mv-algo 4): "
                      "c2f_seg/RegMVInfo.txt and colorSeg/img_background.yuv.",
                      "DIR") {}

// Must run before the command line is parsed, or the parser would reject these flags as unknown.
// An option added to one branch here also has to be read only for that kind.
void JobFlags::AddTo(QCommandLineParser& parser) const {
    parser.addOptions({dst_, profile_});
    // The display switches choose lines of the encoder's log and report only.
    if (kind_ == Kind::Encode) {
        parser.addOption(show_);
    }
    parser.addOptions({frameCsv_, plot_});
    if (kind_ == Kind::Encode) {
        parser.addOptions({rate_, rates_, gop_, optimize_, keepStreams_, jobs_, maxFrames_});
    } else {
        parser.addOptions({maxFrames_, reference_, complexity_, predictAhead_, mvAlgorithm_,
                           optimize_, sequenceFolder_});
    }
}

// Opens the store without judging it: an empty or missing --profile file gets through here, so
// ProfileRefusal has to be asked before the store is used.
ProfileStore JobFlags::Profile(const QCommandLineParser& parser) const {
    if (parser.isSet(profile_)) {
        return ProfileStore(parser.value(profile_).toStdString(), ProfileStore::Use::ReadOnly);
    }
    return ProfileStore(ProfileStore::DefaultPath());
}

QString JobFlags::PlotFolder(const QCommandLineParser& parser) const {
    return parser.isSet(plot_) ? parser.value(plot_) : QString();
}

// The named file is checked first for the mistakes a user can make on the command line, then the
// store is asked for its own reason. Existence is tested only for --profile, so a missing default
// profile is not refused by that test.
std::optional<QString> JobFlags::ProfileRefusal(const QCommandLineParser& parser,
                                                const ProfileStore& profile) const {
    // A profile that cannot be read would run silently with defaults, which is not what
    // the user asked for.
    if (parser.isSet(profile_)) {
        const QString path = parser.value(profile_);
        if (path.isEmpty()) {
            return QString("--profile wants a file");
        }
        // This is also true for a folder; whatever exists but cannot serve as a profile is left to
        // the store's own refusal below.
        if (!QFileInfo::exists(path)) {
            return QString("the profile %1 does not exist").arg(path);
        }
    }
    if (auto refusal = profile.Refusal()) {
        return QString::fromStdString(*refusal);
    }
    return std::nullopt;
}

// Stops at the first bad value, when earlier flags may already be in the overlay. The overlay must
// be dropped on an error, as RunJobCommand does by returning.
std::optional<QString> JobFlags::Apply(const QCommandLineParser& parser,
                                       ProfileOverlay& profile) const {
    // The destination is always laid over the store, so a run never records it there.
    const std::string destination =
        parser.isSet(dst_)
            ? parser.value(dst_).toStdString()
            : profile.GetProfileString(keys::kJobSection, keys::kDestinationFile, "");
    // An explicitly empty --dst counts as set and hides the profile's destination, so the run then
    // has none.
    profile.OverlayString(keys::kJobSection, keys::kDestinationFile, destination);
    if (kind_ == Kind::Encode) {
        if (auto error = ApplyShow(parser, profile)) {
            return error;
        }
    }
    // Like --optimize, --keep-streams and --complexity, this flag can only switch its setting on;
    // leaving it out does not switch off what the profile has on.
    if (parser.isSet(frameCsv_)) {
        SetInt(profile, keys::kPictureCsv, 1);
    }
    // PlotFolder answers an empty string both without the flag and for an empty value. Without
    // this check an empty folder name would silently mean no plots.
    if (parser.isSet(plot_) && parser.value(plot_).isEmpty()) {
        return QString("--plot wants a folder");
    }
    if (parser.isSet(maxFrames_)) {
        const auto frames = ParseCount(parser.value(maxFrames_), 0, INT32_MAX);
        if (!frames) {
            return "--max-frames wants a number from 0 up, not \"" + parser.value(maxFrames_) +
                   "\"";
        }
        // Encoding and decoding have separate keys for the limit, so the kind decides which one is
        // overridden; the same holds for the optimization switch below.
        SetInt(profile, kind_ == Kind::Encode ? keys::kMaxFramesEncode : keys::kMaxFramesDecode,
               *frames);
    }
    if (parser.isSet(optimize_)) {
        SetInt(profile, kind_ == Kind::Encode ? keys::kOptimization : keys::kDecoderOptimization,
               1);
    }
    if (kind_ == Kind::Encode) {
        if (parser.isSet(keepStreams_)) {
            SetInt(profile, keys::kKeepStreams, 1);
        }
        // The value is only checked here and not stored in the overlay. CampaignWorkers parses it
        // again with the same bounds, which have to stay alike in both places.
        if (parser.isSet(jobs_) && !ParseCount(parser.value(jobs_), 0, kMostWorkers)) {
            return QString("--jobs wants 0 to %1, not \"%2\"")
                .arg(kMostWorkers)
                .arg(parser.value(jobs_));
        }
        if (auto error = ApplyRates(parser, profile)) {
            return error;
        }
        return ApplyGops(parser, profile);
    }
    return ApplyDecoding(parser, profile);
}

// Decoding gets 1 before the parser is asked, because --jobs is registered for encoding only. A 0
// is passed on unchanged, and the fallback to 1 would apply only to a value Apply refuses.
int32_t JobFlags::CampaignWorkers(const QCommandLineParser& parser) const {
    if (kind_ != Kind::Encode || !parser.isSet(jobs_)) {
        return 1;
    }
    return ParseCount(parser.value(jobs_), 0, kMostWorkers).value_or(1);
}

// A single rate is stored as mode 1 in slot 0, a list as mode 2 in slots from 1 up. For example,
// --rates 150000,400000 writes mode 2, amount 1, and the two rates to slots 1 and 2. With neither
// flag the profile's own rate settings stay in force.
std::optional<QString> JobFlags::ApplyRates(const QCommandLineParser& parser,
                                            ProfileOverlay& profile) const {
    if (parser.isSet(rate_) && parser.isSet(rates_)) {
        return QString("--rate and --rates exclude each other");
    }
    if (parser.isSet(rate_)) {
        if (!ParseCount(parser.value(rate_), 1, INT32_MAX)) {
            return "--rate wants bits per second, not \"" + parser.value(rate_) + "\"";
        }
        SetInt(profile, keys::kSinglePassMode, 1);
        SetText(profile, BitRateKey(0), parser.value(rate_).trimmed());
    }
    if (parser.isSet(rates_)) {
        // Empty parts are kept, so a doubled or trailing comma yields an empty rate, which the
        // check below refuses.
        const QStringList rates = parser.value(rates_).split(',');
        if (rates.size() > kMostCampaignRuns) {
            return QString("--rates takes at most %1 rates").arg(kMostCampaignRuns);
        }
        // The whole list is checked before the first write, so a refused list leaves no rate of
        // its own in the overlay.
        for (const QString& rate : rates) {
            if (!ParseCount(rate, 1, INT32_MAX)) {
                return "--rates wants bits per second, not \"" + rate + "\"";
            }
        }
        SetInt(profile, keys::kSinglePassMode, 2);
        SetInt(profile, keys::kSinglePassAmount, static_cast<int32_t>(rates.size()) - 1);
        for (int k = 1; k <= rates.size(); ++k) {
            SetText(profile, BitRateKey(k), rates[k - 1].trimmed());
        }
    }
    return std::nullopt;
}

// Each --gop fills the next numbered slot in the order given, counting from 1. Without the flag
// nothing is written and the profile's GOP settings apply.
std::optional<QString> JobFlags::ApplyGops(const QCommandLineParser& parser,
                                           ProfileOverlay& profile) const {
    const QStringList gops = parser.values(gop_);
    if (gops.isEmpty()) {
        return std::nullopt;
    }
    if (gops.size() > kMostCampaignRuns) {
        return QString("--gop may be given at most %1 times").arg(kMostCampaignRuns);
    }
    // The form admits any length of one or two digits, and ParseCount then applies the real limit:
    // PPP:5 gives PPP and 5, while IBBP:25 matches but is refused as above 20.
    static const QRegularExpression form(R"(^([IPBSipbs]{1,20})(?::(\d{1,2}))?$)");
    for (int k = 1; k <= gops.size(); ++k) {
        const QRegularExpressionMatch match = form.match(gops[k - 1].trimmed());
        // A missing LENGTH is read as 0. A wrong form and a length out of range both end as an
        // empty optional, so one message serves both.
        const auto length =
            match.hasMatch()
                ? ParseCount(match.captured(2).isEmpty() ? "0" : match.captured(2), 0, kLongestGop)
                : std::nullopt;
        if (!length) {
            return "--gop wants letters I, P, B, S and an optional :LENGTH up to 20, not \"" +
                   gops[k - 1] + "\"";
        }
        SetText(profile, GopFormatKey(k), match.captured(1).toUpper());
        SetInt(profile, GopLengthKey(k), *length);
    }
    SetInt(profile, keys::kGopStructMode, 1);
    // The amount is stored as one less than the count, as with the rates: a single --gop gives 0,
    // three give 2.
    SetInt(profile, keys::kGopTestingAmount, static_cast<int32_t>(gops.size()) - 1);
    return std::nullopt;
}

// The flag replaces the whole set of switches instead of adding to the profile's. With --show
// avgpsnr,tofile those two are written as 1 and the other seven as 0.
std::optional<QString> JobFlags::ApplyShow(const QCommandLineParser& parser,
                                           ProfileOverlay& profile) const {
    if (!parser.isSet(show_)) {
        return std::nullopt;
    }
    // An empty list is accepted and turns every switch off, which is how to silence a profile that
    // has them on.
    QStringList wanted = parser.value(show_).split(',', Qt::SkipEmptyParts);
    for (QString& name : wanted) {
        name = name.trimmed().toLower();
    }
    // All names are checked before any switch is written, so a misspelt one changes nothing.
    for (const QString& name : wanted) {
        bool known = false;
        for (const auto& entry : kShowSwitches) {
            known = known || name == entry.first;
        }
        if (!known) {
            return "--show does not know \"" + name + "\"";
        }
    }
    for (const auto& [name, key] : kShowSwitches) {
        SetInt(profile, key, wanted.contains(name) ? 1 : 0);
    }
    return std::nullopt;
}

// These flags are independent of each other, and each one left out keeps the profile's value.
std::optional<QString> JobFlags::ApplyDecoding(const QCommandLineParser& parser,
                                               ProfileOverlay& profile) const {
    if (parser.isSet(reference_)) {
        // Naming a reference also switches the statistics on, so the flag works whatever the
        // profile says about them.
        SetInt(profile, keys::kDecoderStatistics, 1);
        SetText(profile, keys::kOriginalSequence, parser.value(reference_));
    }
    if (parser.isSet(complexity_)) {
        SetInt(profile, keys::kDecoderComplexity, 1);
    }
    if (parser.isSet(predictAhead_)) {
        // A 0 is valid and still switches the prediction mode on; leaving the flag out keeps both
        // the mode and the distance of the profile.
        const auto ahead = ParseCount(parser.value(predictAhead_), 0, kMostFramesAhead);
        if (!ahead) {
            return "--predict-ahead wants 0 to 6, not \"" + parser.value(predictAhead_) + "\"";
        }
        SetInt(profile, keys::kPredictionMode, 1);
        SetInt(profile, keys::kFramesAhead, *ahead);
    }
    if (parser.isSet(mvAlgorithm_)) {
        // The upper bound is written out here, whereas the help lists kMotionPreparations by
        // position. A table that grows needs this limit and the message changed too. The flag
        // stores the algorithm alone and does not switch the prediction mode on.
        const auto algorithm = ParseCount(parser.value(mvAlgorithm_), 0, 7);
        if (!algorithm) {
            return "--mv-algo wants 0 to 7, not \"" + parser.value(mvAlgorithm_) + "\"";
        }
        SetInt(profile, keys::kMvAlgorithm, *algorithm);
    }
    if (parser.isSet(sequenceFolder_)) {
        if (parser.value(sequenceFolder_).isEmpty()) {
            return QString("--sequence-folder wants a folder");
        }
        SetText(profile, keys::kSequenceFolder, parser.value(sequenceFolder_));
    }
    return std::nullopt;
}
