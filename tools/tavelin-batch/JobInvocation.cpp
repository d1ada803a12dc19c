/*
 * Carries a job from its command-line options to an exit status. RunJobCommand builds the profile
 * overlay from the flags and calls RunJob, which other commands can also call with an overlay of
 * their own. RunJob opens the source, drives a ProcessingJob through its steps, and then prints
 * the tables and draws the plots. Mistakes in the options end with the usage status, and failures
 * of the files or the job with the failure status.
 */
#include "JobInvocation.h"

#include <QDir>
#include <cstdio>

#include "BatchCommand.h"
#include "BatchJobPorts.h"
#include "CommandLine.h"
#include "PlotModule.h"
#include "media/Mpeg4StreamOpener.h"
#include "workbench/ProcessingJob.h"
#include "workbench/ProfileKeys.h"
#include "workbench/RdTables.h"
#include "workbench/RunPlotModel.h"

namespace {

// The callback is registered with an untyped pointer, so what RunJob registers beside it must be a
// ProcessingJob.
void CancelJob(void* job) {
    static_cast<ProcessingJob*>(job)->OnCancel();
}

// Answers an error text, or nothing when the images were written. RunJob has already loaded the
// module once before the job, so a failure at this point mostly concerns the folder or the files.
std::optional<QString> DrawPlots(const RunPlotModel& plots, const QString& folder) {
    if (!QDir().mkpath(folder)) {
        return "cannot make the folder " + folder + " for the plots";
    }
    std::string failure;
    const PlotDrawing* drawing = LoadPlotDrawing(failure);
    if (drawing == nullptr) {
        return "cannot draw the plots: " + QString::fromStdString(failure);
    }
    return drawing->writePlotImages(plots, folder);
}

// The campaign's results at a glance, after the runs' own lines.
void PrintRdTables(const std::vector<RdRow>& rows) {
    // A job without rate-distortion rows prints nothing at all, not even the closing line break.
    if (rows.empty()) {
        return;
    }
    std::vector<std::string> lines = RdTableLines(rows);
    lines.emplace_back();
    const std::vector<std::string> deltas = BdTableLines(BdAgainstFirst(CurvesOf(rows)));
    lines.insert(lines.end(), deltas.begin(), deltas.end());
    for (const std::string& line : lines) {
        // Each line break comes before its line, so the break after the loop is what ends the last
        // one.
        std::printf("\n%s", line.c_str());
    }
    std::printf("\n");
}

}  // namespace

int RunJob(JobKind kind, const QString& commandName, const std::string& sourcePath,
           FrameGeometry geometry, ProfileOverlay& profile, int32_t campaignWorkers,
           const QString& plotFolder) {
    // Before the job, which would otherwise run for nothing.
    std::string plotModuleFailure;
    if (!plotFolder.isEmpty() && LoadPlotDrawing(plotModuleFailure) == nullptr) {
        PrintError(commandName,
                   "cannot draw the plots: " + QString::fromStdString(plotModuleFailure));
        return kExitFailure;
    }
    // A notice from the store is shown but does not stop the job.
    if (auto notice = profile.store().TakeNotice()) {
        PrintError(commandName, QString::fromStdString(*notice));
    }
    SourceHandover source;
    source.format.width = geometry.width;
    source.format.height = geometry.height;
    source.path = sourcePath;
    source.typeTag = kind == JobKind::Encode ? "VIDEO_YUV_FILE" : "VIDEO_MP4U_FILE";
    source.file = std::make_shared<SourceFile>();
    std::string refusal;
    std::string shortfall;
    const FileStatus opened = kind == JobKind::Encode
                                  ? source.file->Open(sourcePath)
                                  : OpenMpeg4Stream(sourcePath, *source.file, refusal, &shortfall);
    // Only OpenMpeg4Stream can fill refusal and shortfall, so both stay empty when encoding. The
    // refusal is tested before the status because it gives a reason, where the message below only
    // says that opening failed.
    if (!refusal.empty()) {
        PrintError(commandName, QString::fromStdString(refusal));
        return kExitFailure;
    }
    if (opened != FileOk) {
        PrintError(commandName,
                   "cannot open " + QString::fromStdString(sourcePath) + " for reading");
        return kExitFailure;
    }

    // The pictures there are are decoded, but a script must learn that some are missing.
    if (!shortfall.empty()) {
        PrintError(commandName, QString::fromStdString(shortfall));
    }
    // Declared before the job, which works through these ports, so that they are destroyed after
    // it.
    BatchJobPorts ports;
    ProcessingJob job(ports.Ports(), profile, source);
    ports.OnInterrupt(CancelJob, &job);
    job.SetCampaignWorkers(campaignWorkers);
    RunPlotModel plots;
    if (!plotFolder.isEmpty()) {
        job.SetRunObserver(&plots);
    }
    job.OnInitialUpdate();
    if (kind == JobKind::Encode) {
        SelectMpeg4Encoder(job.selection());
    } else {
        SelectMpeg4Decoder(job.selection());
    }
    ports.StartPrinting();
    job.OnSettingConfirmed();
    // Everything below reads results, so it relies on the job having ended when OnStart returns.
    job.OnStart();
    PrintRdTables(job.rdRows());
    // Plots are drawn before the interruption and the outcome are looked at, so an interrupted job
    // still leaves plots of the pictures it reached.
    if (!plotFolder.isEmpty()) {
        if (const auto error = DrawPlots(plots, plotFolder)) {
            PrintError(commandName, *error);
            return kExitFailure;
        }
    }
    // Tested before the job's own verdict, so an interrupted run reports failure even if the job
    // counts its start as successful.
    if (ports.Interrupted()) {
        PrintError(commandName, "interrupted: the run ended early with the pictures before it");
        return kExitFailure;
    }
    if (job.LastStartSucceeded()) {
        // A job that succeeded on an incomplete stream still returns failure, because the
        // shortfall was reported above.
        return shortfall.empty() ? kExitSuccess : kExitFailure;
    }
    if (!ports.MessageShown()) {
        // The job refuses a codec that does not start without a word; a terminal user
        // needs one.
        PrintError(commandName, "the codec could not be started with these options");
    }
    return kExitFailure;
}

// Expects the caller to have checked that there is exactly one positional argument, since front()
// must not be called on an empty list.
int RunJobCommand(JobKind kind, const QString& commandName, const QCommandLineParser& parser,
                  const JobFlags& flags, FrameGeometry geometry) {
    ProfileStore store = flags.Profile(parser);
    // Asked before the flags are applied, because Apply may read the destination from this store.
    if (const auto refusal = flags.ProfileRefusal(parser, store)) {
        PrintError(commandName, *refusal);
        return kExitUsage;
    }
    ProfileOverlay profile(store);
    if (const auto error = flags.Apply(parser, profile)) {
        PrintError(commandName, *error);
        return kExitUsage;
    }
    // The job runs without a destination and writes none, which a terminal user would
    // otherwise only notice by its absence.
    if (profile.GetProfileString(profile_keys::kJobSection, profile_keys::kDestinationFile, "")
            .empty()) {
        PrintError(commandName,
                   "no destination (--dst or the profile's \"Dst File\"): the run writes no "
                   "destination file");
    }
    return RunJob(kind, commandName, parser.positionalArguments().front().toStdString(), geometry,
                  profile, flags.CampaignWorkers(parser), flags.PlotFolder(parser));
}
