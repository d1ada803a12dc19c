/*
 * Runs one decoding per combination of stream, preparation and distance, and gathers the results
 * into a table, a CSV file and, when asked, plots. RunSweepCommand checks the arguments and builds
 * the list of decodings, RunAll starts this same program once for each of them, and Finish turns
 * what a process left in its files into figures or a reason for failure. A decoding is known
 * throughout by its index in that list, which never gets reordered, so the rows come out in the
 * order they were built.
 */
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

#include "BatchCommand.h"
#include "CommandLine.h"
#include "PlotModule.h"
#include "StopSignalPipe.h"
#include "media/SourceFile.h"
#include "workbench/SweepResults.h"

namespace {

constexpr int kMostJobs = 100;
constexpr int kMostAhead = 6;

// The preparations that prepare motion, and the distances a sweep takes without flags.
constexpr std::array kDefaultPreparations{0, 1, 2, 3, 7};
constexpr std::array kDefaultAhead{1, 2, 3};
constexpr int kRegionMode = 4;
// Given both to decodings killed on the way and to those that never started.
constexpr const char* kInterruptedRow = "not decoded: the sweep was interrupted";

// A comma-separated list of whole numbers from `least` to `most`; none when it is not one.
std::optional<std::vector<int>> ParseList(const QString& text, int least, int most) {
    // Keeps the order typed. With limits 1 and 6, "3, 1,3" gives 3 and 1, while "3,9" gives none,
    // since one bad item refuses the whole list. Empty text splits into one empty item, which is
    // no number, so a list that is returned has at least one value.
    std::vector<int> values;
    for (const QString& item : text.split(',')) {
        bool ok = false;
        const int value = item.trimmed().toInt(&ok);
        if (!ok || value < least || value > most) {
            return std::nullopt;
        }
        // A repeated value would run the same decoding twice and show its row twice.
        if (std::find(values.begin(), values.end(), value) == values.end()) {
            values.push_back(value);
        }
    }
    return values;
}

// One decoding of the sweep, run as the decode subcommand runs it, in a process of its own:
// the prediction engine keeps one motion history per program.
struct Decoding {
    // Holds the settings from the start; the figures or the failure text are filled in when the
    // decoding has ended or was given up.
    SweepRow row;
    QStringList arguments;
    // Standard output of the process, which the figures are read from.
    QString logPath;
    // Standard error of the process, which the reason for a failure is taken from.
    QString errorPath;
};

// Called once the process has ended or failed to start, and before its object is destroyed. Leaves
// the row with either figures or a failure text.
void Finish(Decoding& decoding, const QProcess& process) {
    QFile log(decoding.logPath);
    QFile errors(decoding.errorPath);
    // A file that cannot be opened reads as empty, which ends in a failure text below instead of
    // stopping the sweep.
    const QByteArray out = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    const QByteArray err = errors.open(QIODevice::ReadOnly) ? errors.readAll() : QByteArray();
    // The exit code means something only after a normal exit, so a crashed or killed process is
    // ruled out first.
    const bool ran = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (ran) {
        decoding.row.figures = SweepFiguresFromLog(out.toStdString(), decoding.row.ahead);
    }
    // Reached after a bad exit, and also after a good one whose log yields no figures.
    if (!decoding.row.figures) {
        // The decode command names what went wrong on its last line of messages.
        QString why = QString::fromUtf8(err).trimmed().section('\n', -1);
        // A process that wrote no message still needs a reason in its row, so it is told from the
        // process state.
        if (why.isEmpty()) {
            why = process.error() == QProcess::FailedToStart ? "the decoder could not be started"
                                                             : "the decoding gave no summary";
        }
        decoding.row.figures.reset();
        decoding.row.failure = why.toStdString();
    }
}

// The order the decodings start in: the longest first, so that none of them starts last
// and holds up the end of the sweep. A larger stream takes longer, and so does a greater
// distance, which takes more prediction steps.
std::vector<size_t> LongestFirst(const std::vector<Decoding>& decodings) {
    // Sorts indices and leaves the decodings where they are, because their order is the order of
    // the table.
    std::vector<size_t> order(decodings.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::vector<qint64> bytes;
    bytes.reserve(decodings.size());
    // Sizes are read once here, not in the comparison, which would ask the file system again and
    // again. A stream that does not exist counts as 0 bytes and goes last.
    for (const Decoding& decoding : decodings) {
        bytes.push_back(QFileInfo(QString::fromStdString(decoding.row.stream)).size());
    }
    // Streams of 900 and 400 bytes at distances 1 and 2 start as 900 at 2, 900 at 1, 400 at 2, 400
    // at 1. Preparations that tie on both keep the order they were built in, as the sort is
    // stable.
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        if (bytes[x] != bytes[y]) {
            return bytes[x] > bytes[y];
        }
        return decodings[x].row.ahead > decodings[y].row.ahead;
    });
    return order;
}

// Runs the decodings, at most `jobs` at once, the next one as soon as any ends; each row's
// figures are its own whatever the order they end in, so the table is the same as one after
// another. SIGINT, SIGTERM and SIGHUP stop the sweep: the decodings running end at once (a
// row of part of a stream would tell nothing) and no other starts, so that the table of
// what was done is still printed and written. Answers whether it was stopped so.
bool RunAll(std::vector<Decoding>& decodings, int jobs) {
    // The program starts its own executable, so decodings come from the same build as the sweep.
    // Needs jobs to be at least 1: with 0 nothing would start and the loop below would end at
    // once, leaving rows with neither figures nor a reason.
    const QString program = QCoreApplication::applicationFilePath();
    const std::vector<size_t> order = LongestFirst(decodings);
    // One slot per decoding, at the same index; a null slot is one that has not started or has
    // already ended.
    std::vector<std::unique_ptr<QProcess>> processes(decodings.size());
    QEventLoop loop;
    size_t next = 0;
    int running = 0;
    bool stopping = false;
    // Declared before the notifier, so that the notifier is destroyed first and never watches a
    // closed descriptor.
    const StopSignalPipe stopSignals;
    std::unique_ptr<QSocketNotifier> stopSignal;
    // When no pipe could be made the sweep still runs, and the signals keep the effect they had
    // before.
    if (stopSignals.readEnd() >= 0) {
        stopSignal =
            std::make_unique<QSocketNotifier>(stopSignals.readEnd(), QSocketNotifier::Read);
        QObject::connect(stopSignal.get(), &QSocketNotifier::activated, &loop, [&] {
            // Unread bytes would make the notifier fire again on every turn of the loop.
            stopSignals.Drain();
            // Set before the kills, so that the endings they cause are marked as interrupted and
            // free no place for another decoding. The loop is not asked to quit here; the ending
            // of each killed process does that.
            stopping = true;
            for (const auto& process : processes) {
                if (process != nullptr) {
                    process->kill();
                }
            }
        });
    }
    // Runs once for each started process. The results are read first, because the reset destroys
    // the process that Finish asks for its exit state.
    const auto end = [&](size_t index) {
        Finish(decodings[index], *processes[index]);
        // A decoding that completed just before the signal keeps its figures.
        if (stopping && !decodings[index].row.figures) {
            decodings[index].row.failure = kInterruptedRow;
        }
        // Also tells the stop handler that there is nothing left to kill in this slot.
        processes[index].reset();
        --running;
        // Wakes the outer loop to fill the free place. If several endings are handled before the
        // loop returns, each has lowered the count and all their places are filled in one go.
        loop.quit();
    };
    while (true) {
        // Tops up to the limit: with 3 jobs and 10 decodings, three start on the first pass and
        // usually one more after each ending.
        while (!stopping && next < order.size() && running < jobs) {
            const size_t index = order[next++];
            auto& process = processes[index];
            process = std::make_unique<QProcess>();
            // Into files, so that no pipe fills while another process is waited for.
            process->setStandardOutputFile(decodings[index].logPath);
            process->setStandardErrorFile(decodings[index].errorPath);
            // Keeps the decoders from reading the terminal or whatever is piped into the sweep.
            process->setStandardInputFile(QProcess::nullDevice());
            // Being queued, the call comes after the process has finished emitting its signal, so
            // end may destroy it. The index is captured by value, as the variable is gone by the
            // time the slot runs.
            QObject::connect(
                process.get(), &QProcess::finished, &loop, [&end, index] { end(index); },
                Qt::QueuedConnection);
            // A process that never started ends without a finished signal.
            QObject::connect(
                process.get(), &QProcess::errorOccurred, &loop,
                [&end, index](QProcess::ProcessError error) {
                    // Other errors, such as the crash reported after a kill, are followed by the
                    // finished signal. Ending on them too would count the process twice and use a
                    // slot that is already null.
                    if (error == QProcess::FailedToStart) {
                        end(index);
                    }
                },
                Qt::QueuedConnection);
            ++running;
            process->start(program, decodings[index].arguments);
        }
        // Nothing was left to start, or the sweep is stopping, and the last process has ended.
        // Waiting in the loop now would last forever.
        if (running == 0) {
            break;
        }
        // Every ending is queued, so the loop is running when it asks the loop to quit.
        loop.exec();
    }
    // Has work only after a stop: these decodings never started, and their rows need a reason as
    // well.
    for (; next < order.size(); ++next) {
        decodings[order[next]].row.failure = kInterruptedRow;
    }
    return stopping;
}

// Wrong arguments answer kExitUsage. Later trouble answers kExitFailure, even when a single row
// failed, but failed rows do not hold back the table or the CSV file.
int RunSweepCommand(const QStringList& arguments) {
    const QString name = "sweep";
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Decodes every stream against its reference with future frame prediction, for every "
        "motion preparation and distance asked, and tabulates the gain over frame repeat in "
        "PSNR and SSIM with the prediction's step time as a ratio to decoding. Each row is "
        "the decode subcommand's run with the same settings (--dst /dev/null); the table "
        "ends with each stream's best setting and is written as CSV.");
    parser.addPositionalArgument("STREAM", "MPEG-4 streams (or MP4/AVI containers).", "STREAM...");
    const QCommandLineOption referenceOption(
        "reference",
        "Reference sequence of each stream, in the streams' order (repeatable; one for all "
        "streams will do).",
        "REF");
    const QCommandLineOption algoOption(
        "mv-algo",
        "Motion preparations, comma-separated (default 0,1,2,3,7; 4, region mode, with "
        "--sequence-folder).",
        "LIST");
    const QCommandLineOption aheadOption("ahead",
                                         "Distances, comma-separated, 1 to 6 (default "
                                         "1,2,3).",
                                         "LIST");
    const QCommandLineOption jobsOption(
        "jobs", "Decodings at once, 0 for one per core (default 1; at most 100).", "N");
    const QCommandLineOption csvOption("csv", "Where the table goes as CSV (default sweep.csv).",
                                       "FILE");
    const QCommandLineOption profileOption("profile", "Profile every decoding reads.", "FILE");
    const QCommandLineOption maxFramesOption("max-frames", "\"MAX FRAMES DEC\" of every decoding.",
                                             "N");
    const QCommandLineOption folderOption("sequence-folder",
                                          "Region mode's side files; adds preparation 4.", "DIR");
    const QCommandLineOption plotOption(
        "plot",
        "Also draw, per stream, the gain against the distance (a line per preparation) and a "
        "heat map of the gains into DIR (created when missing): sweep-NN.png and .svg.",
        "DIR");
    parser.addOptions({referenceOption, algoOption, aheadOption, jobsOption, csvOption,
                       profileOption, maxFramesOption, folderOption, plotOption});
    if (!ParseSubcommand(parser, name, arguments)) {
        return kExitUsage;
    }
    const QStringList streams = parser.positionalArguments();
    const QStringList references = parser.values(referenceOption);
    if (streams.isEmpty()) {
        PrintError(name, "expected at least one stream");
        return kExitUsage;
    }
    // Three streams take one reference or three; two would leave it open which stream goes with
    // which.
    if (references.size() != 1 && references.size() != streams.size()) {
        PrintError(name, "expected one --reference for every stream, or one for all");
        return kExitUsage;
    }
    std::vector<int> preparations(kDefaultPreparations.begin(), kDefaultPreparations.end());
    if (parser.isSet(algoOption)) {
        const auto list = ParseList(parser.value(algoOption), 0, 7);
        if (!list) {
            PrintError(
                name, "--mv-algo wants a list of 0 to 7, not \"" + parser.value(algoOption) + "\"");
            return kExitUsage;
        }
        preparations = *list;
    } else if (parser.isSet(folderOption)) {
        // Goes in after preparation 3, giving 0,1,2,3,4,7. The position relies on the order of
        // kDefaultPreparations. A list given with --mv-algo is taken as it is, without adding 4.
        preparations.insert(preparations.begin() + 4, kRegionMode);
    }
    // Tested on the final list, so it catches a 4 typed in --mv-algo without the folder.
    if (std::find(preparations.begin(), preparations.end(), kRegionMode) != preparations.end() &&
        !parser.isSet(folderOption)) {
        PrintError(name, "preparation 4, region mode, needs --sequence-folder");
        return kExitUsage;
    }
    std::vector<int> distances(kDefaultAhead.begin(), kDefaultAhead.end());
    if (parser.isSet(aheadOption)) {
        const auto list = ParseList(parser.value(aheadOption), 1, kMostAhead);
        if (!list) {
            PrintError(name,
                       "--ahead wants a list of 1 to 6, not \"" + parser.value(aheadOption) + "\"");
            return kExitUsage;
        }
        distances = *list;
    }
    int jobs = 1;
    if (parser.isSet(jobsOption)) {
        bool ok = false;
        const int asked = parser.value(jobsOption).toInt(&ok);
        if (!ok || asked < 0 || asked > kMostJobs) {
            PrintError(name, "--jobs wants 0 to 100, not \"" + parser.value(jobsOption) + "\"");
            return kExitUsage;
        }
        // The thread count is at least 1 even when the cores cannot be detected, which RunAll
        // relies on.
        jobs = asked == 0 ? QThread::idealThreadCount() : asked;
    }
    // Stays null without --plot, and this is what decides about drawing at the end.
    const PlotDrawing* drawing = nullptr;
    if (parser.isSet(plotOption)) {
        // Before the decodings, which would otherwise run for nothing.
        std::string failure;
        // main has already tried this module for the application object. On failure it went on
        // with a plain one and said nothing, so the reason is told here.
        drawing = LoadPlotDrawing(failure);
        if (drawing == nullptr) {
            PrintError(name, "cannot draw the plots: " + QString::fromStdString(failure));
            return kExitFailure;
        }
    }
    // Asked before hours of decoding: the table written over a stream or a reference would
    // lose it.
    const QString csv = parser.isSet(csvOption) ? parser.value(csvOption) : "sweep.csv";
    // Covers the default name as well, since a stream or reference could itself be called
    // sweep.csv.
    for (const QString& input : streams + references) {
        if (PathsNameTheSameFile(csv.toStdString(), input.toStdString())) {
            PrintError(name, InputAsDestinationText(csv, "the input " + input));
            return kExitFailure;
        }
    }
    // Holds the output files of the processes and is deleted with its content on return, so it has
    // to outlive RunAll.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        PrintError(name, "cannot make a temporary folder: " + scratch.errorString());
        return kExitFailure;
    }
    // The nesting sets the order of the rows: by stream, then preparation, then distance. Two
    // streams with the default lists make 2 x 5 x 3 = 30 decodings.
    std::vector<Decoding> decodings;
    for (qsizetype s = 0; s < streams.size(); ++s) {
        const QString& reference = references.size() == 1 ? references[0] : references[s];
        for (const int preparation : preparations) {
            for (const int ahead : distances) {
                Decoding decoding;
                decoding.row = {streams[s].toStdString(),
                                reference.toStdString(),
                                preparation,
                                ahead,
                                std::nullopt,
                                {}};
                // Passed as a list without a shell, so paths with spaces need no quoting.
                decoding.arguments = {"decode",
                                      streams[s],
                                      "--reference",
                                      reference,
                                      "--predict-ahead",
                                      QString::number(ahead),
                                      "--mv-algo",
                                      QString::number(preparation),
                                      "--complexity",
                                      "--dst",
                                      QProcess::nullDevice()};
                // Handed on only when given, so that the decode subcommand otherwise applies its
                // own defaults.
                for (const QCommandLineOption& passed :
                     {profileOption, maxFramesOption, folderOption}) {
                    if (parser.isSet(passed)) {
                        decoding.arguments << "--" + passed.names().front() << parser.value(passed);
                    }
                }
                // Taken before the decoding is added, so the first gets 0.log and 0.err. The
                // number keeps the names apart even when two streams share a file name.
                const QString row = QString::number(decodings.size());
                decoding.logPath = scratch.filePath(row + ".log");
                decoding.errorPath = scratch.filePath(row + ".err");
                decodings.push_back(std::move(decoding));
            }
        }
    }
    const bool interrupted = RunAll(decodings, jobs);

    std::vector<SweepRow> rows;
    bool failed = false;
    // Failed rows go into the table too; the message on standard error adds which settings failed
    // and why.
    for (const Decoding& decoding : decodings) {
        rows.push_back(decoding.row);
        if (!decoding.row.figures) {
            failed = true;
            PrintError(name, QString::fromStdString(decoding.row.stream + ", preparation " +
                                                    std::to_string(decoding.row.mvAlgorithm) +
                                                    ", " + std::to_string(decoding.row.ahead) +
                                                    " ahead: " + decoding.row.failure));
        }
    }
    for (const std::string& line : SweepTableLines(rows)) {
        std::printf("%s\n", line.c_str());
    }
    // Comes before the plots, so that trouble with drawing cannot cost the table.
    if (!WriteSweepCsv(csv.toStdString(), rows)) {
        PrintError(name, "cannot write " + csv);
        return kExitFailure;
    }
    if (drawing != nullptr) {
        const QString folder = parser.value(plotOption);
        if (!QDir().mkpath(folder)) {
            PrintError(name, "cannot make the folder " + folder + " for the plots");
            return kExitFailure;
        }
        if (const auto error = drawing->writeSweepImages(rows, folder)) {
            PrintError(name, *error);
            return kExitFailure;
        }
    }
    // Told after all output is done. It answers failure even if every row has figures, as when the
    // signal came while the last decoding was ending.
    if (interrupted) {
        PrintError(name, "interrupted: the table holds the decodings that ended before it");
        return kExitFailure;
    }
    return failed ? kExitFailure : kExitSuccess;
}

// main finds the command by this name and takes the name out of the arguments before the call, so
// the list still begins with the program.
TAVELIN_BATCH_COMMAND("sweep",
                      "prediction gain over preparations, distances and streams, in PSNR and SSIM",
                      RunSweepCommand);

}  // namespace
