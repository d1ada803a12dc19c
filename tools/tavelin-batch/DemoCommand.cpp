/*
 * Runs a self-contained tour of the job code in one folder: it writes a raw sample, encodes it as
 * a campaign, and decodes some of the kept streams against that sample. Each stage reads files of
 * an earlier one, so the order is fixed and the first failure ends the demo. Every job goes
 * through RunJob with an overlay of its own on the demo's profile, which keeps the settings of one
 * job out of the next.
 */
#include <QCommandLineParser>
#include <QDir>
#include <cstdio>

#include "BatchCommand.h"
#include "CommandLine.h"
#include "JobInvocation.h"
#include "workbench/KeptStreamPath.h"
#include "workbench/NumberedKey.h"
#include "workbench/ProfileKeys.h"
#include "workbench/SampleSequence.h"

namespace {

namespace keys = profile_keys;

// Raw YUV carries no header, so the sample has to be written and encoded with this same geometry.
constexpr FrameGeometry kCif{352, 288};
// Also the decoders' frame limit, so a decoding covers the whole sample.
constexpr int32_t kSamplePictures = 60;
// Kept as text because the profile stores bit rates as strings. One entry must equal
// kDecodedRateBps in value, or the decodings would look for streams that no run has written.
constexpr const char* kRates[] = {"150000", "400000", "1000000"};
// The position here is the GOP index the kept streams are looked up by: 0 is the structure with
// B-pictures, 1 the one without. Length 0 repeats the letters after the first to the end, while 12
// makes each GOP take twelve letters.
constexpr struct {
    const char* pattern;
    int32_t length;
} kGops[] = {{"IBBPBBPBBPBB", 0}, {"IPPPPPPPPPPP", 12}};
// The campaign keeps every run's stream; the decodings take the two GOP structures'
// streams at the highest rate.
constexpr int32_t kDecodedRateBps = 1000000;

// Options for one demo job: every display switch on, everything else at its defaults.
void ShowEverything(ProfileOverlay& profile) {
    for (const std::string_view key :
         {keys::kShowInput, keys::kShowOutput, keys::kShowBFrame, keys::kShowRateControl,
          keys::kShowOtherSetting, keys::kShowAveragePsnr, keys::kShowAverageBitRate,
          keys::kShowGopTrace, keys::kShowToFile}) {
        profile.OverlayInt(keys::kAdvanceSection, key, 1);
    }
}

void SetDestination(ProfileOverlay& profile, const QString& path) {
    profile.OverlayString(keys::kJobSection, keys::kDestinationFile, path.toStdString());
}

// Runs every rate with every GOP structure, 3 x 2 = 6 runs, one after another as the worker count
// is 1. Both amounts are stored as one less than the count, so three rates are written as 2 and
// two structures as 1.
int EncodeCampaign(ProfileStore& store, const QString& sample, const QString& stream,
                   const QString& plots) {
    ProfileOverlay profile(store);
    ShowEverything(profile);
    SetDestination(profile, stream);
    const auto set = [&profile](std::string_view key, int32_t value) {
        profile.OverlayInt(keys::kAdvanceSection, key, value);
    };
    set(keys::kKeepStreams, 1);
    set(keys::kSinglePassMode, 2);
    set(keys::kSinglePassAmount, static_cast<int32_t>(std::size(kRates)) - 1);
    // Campaign rates are numbered from 1: 150000 goes to slot 1 and 1000000 to slot 3. Slot 0 is
    // the one --rate uses for a single run.
    for (size_t k = 0; k < std::size(kRates); ++k) {
        profile.OverlayString(keys::kAdvanceSection, BitRateKey(static_cast<int>(k) + 1),
                              kRates[k]);
    }
    set(keys::kGopStructMode, 1);
    set(keys::kGopTestingAmount, static_cast<int32_t>(std::size(kGops)) - 1);
    for (size_t k = 0; k < std::size(kGops); ++k) {
        const int number = static_cast<int>(k) + 1;
        profile.OverlayString(keys::kAdvanceSection, GopFormatKey(number), kGops[k].pattern);
        set(GopLengthKey(number), kGops[k].length);
    }
    return RunJob(JobKind::Encode, "demo", sample.toStdString(), kCif, profile, 1, plots);
}

// Decodes one kept stream and measures it against the sample. With framesAhead 0 the prediction
// mode and the timing table are both written as 0; with 3 both are switched on and 3 is stored as
// the distance.
int Decode(ProfileStore& store, const QString& stream, const QString& sample, const QString& output,
           int32_t framesAhead, const QString& plots) {
    ProfileOverlay profile(store);
    SetDestination(profile, output);
    const auto set = [&profile](std::string_view key, int32_t value) {
        profile.OverlayInt(keys::kAdvanceSection, key, value);
    };
    set(keys::kDecoderStatistics, 1);
    profile.OverlayString(keys::kAdvanceSection, keys::kOriginalSequence, sample.toStdString());
    set(keys::kMaxFramesDecode, kSamplePictures);
    set(keys::kPredictionMode, framesAhead > 0 ? 1 : 0);
    set(keys::kFramesAhead, framesAhead);
    set(keys::kDecoderComplexity, framesAhead > 0 ? 1 : 0);
    return RunJob(JobKind::Decode, "demo", stream.toStdString(), {}, profile, 1, plots);
}

void Heading(const char* text) {
    // Redirected output is buffered, so without the flush a heading could turn up after messages
    // that do not pass through that buffer.
    std::printf("\n==== %s ====\n\n", text);
    std::fflush(stdout);
}

int RunDemoCommand(const QStringList& arguments) {
    const QString name = "demo";
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Makes a CIF sample sequence with moving textured objects, encodes it at three bit "
        "rates with two GOP structures, keeping every run's stream (statistics in Stat.txt), "
        "then decodes the two 1 Mbit/s streams with PSNR against the sample: the I B B P one "
        "plainly and with future frame prediction one and three pictures ahead, the I P P P "
        "one with prediction one ahead. Draws the plots of every job and prints where "
        "everything went.");
    const QCommandLineOption dirOption("dir", "Folder for everything the demo writes.", "DIR",
                                       "tavelin-demo");
    parser.addOption(dirOption);
    if (!ParseSubcommand(parser, name, arguments)) {
        return kExitUsage;
    }
    if (!parser.positionalArguments().isEmpty()) {
        PrintError(name, "takes no arguments besides its options");
        return kExitUsage;
    }
    // A relative DIR is resolved against the current folder, while an absolute one is kept as it
    // is.
    const QDir dir(QDir::current().absoluteFilePath(parser.value(dirOption)));
    // mkpath also makes missing parents and succeeds when the folder is already there, so the demo
    // can be repeated in the same place.
    if (!dir.mkpath(".")) {
        PrintError(name, "cannot create the folder " + dir.path());
        return kExitFailure;
    }
    const QString sample = dir.filePath("sample.yuv");
    const QString stream = dir.filePath("campaign.mp4");
    // Indexed by GOP structure in the order of kGops, counted from 0 although the profile's GOP
    // keys count from 1. The paths are worked out before the campaign runs, so they hold only
    // while it keeps its streams under the same stem.
    const QString streams[] = {
        QString::fromStdString(KeptStreamPath(stream.toStdString(), 0, kDecodedRateBps)),
        QString::fromStdString(KeptStreamPath(stream.toStdString(), 1, kDecodedRateBps))};
    // The stream member is an index into streams above. The name serves both as the stem of the
    // .yuv file and as the plot folder, so two entries with the same name would overwrite each
    // other's results.
    struct Decoding {
        const char* title;
        int stream;
        int32_t framesAhead;
        QString name;
    };
    // Both GOP structures one ahead, so that the gain with B-VOPs (each P-VOP's motion spans
    // three pictures) and without them can be compared.
    const Decoding decodings[] = {
        {"Decoding the I B B P stream at 1 Mbit/s, PSNR against the sample", 0, 0, "decoded"},
        {"Decoding it with future frame prediction, 1 picture ahead", 0, 1, "predicted-1"},
        {"Decoding it with future frame prediction, 3 pictures ahead", 0, 3, "predicted-3"},
        {"Decoding the I P P P stream at 1 Mbit/s with future frame prediction, 1 picture ahead", 1,
         1, "ippp-predicted-1"},
    };
    // The demo's own profile, so that the user's settings neither change it nor change.
    ProfileStore store(dir.filePath("demo-profile.json").toStdString());

    Heading("Making the sample");
    if (!SampleSequence(kCif).WriteFile(sample.toStdString(), kSamplePictures)) {
        PrintError(name, "cannot write " + sample);
        return kExitFailure;
    }
    std::printf("%d pictures of %dx%d in %s\n", kSamplePictures, kCif.width, kCif.height,
                qPrintable(sample));

    Heading("Encoder campaign: 3 bit rates x 2 GOP structures");
    const QString plots = dir.filePath("plots");
    if (EncodeCampaign(store, sample, stream, plots + "/campaign") != kExitSuccess) {
        return kExitFailure;
    }
    // The entry named predicted-3, for example, reads streams[0], writes predicted-3.yuv and draws
    // into plots/predicted-3. The first decoding that fails ends the demo, so the list of paths
    // below is printed only after all have succeeded.
    for (const Decoding& decoding : decodings) {
        Heading(decoding.title);
        if (Decode(store, streams[decoding.stream], sample, dir.filePath(decoding.name + ".yuv"),
                   decoding.framesAhead, plots + "/" + decoding.name) != kExitSuccess) {
            return kExitFailure;
        }
    }

    Heading("Where everything went");
    const auto where = [](const QString& what, const QString& path) {
        std::printf("%-24s %s\n", qPrintable(what + ":"), qPrintable(path));
    };
    where("sample sequence", sample);
    where("campaign report", dir.filePath("Stat.txt"));
    where("rate-distortion rows", dir.filePath("RD.csv"));
    where("Bjontegaard deltas", dir.filePath("BD.csv"));
    where("streams of the campaign", dir.filePath("campaign.gopNN.RATEkbps.mp4"));
    where("campaign plots", plots + "/campaign");
    for (const Decoding& decoding : decodings) {
        where(decoding.name, dir.filePath(decoding.name + ".yuv"));
        where(decoding.name + " plots", plots + "/" + decoding.name);
    }
    return kExitSuccess;
}

TAVELIN_BATCH_COMMAND("demo", "run an encoder campaign and decodings on a built-in sample sequence",
                      RunDemoCommand);

}  // namespace
