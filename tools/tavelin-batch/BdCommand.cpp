/*
 * Compares two campaigns from their RD.csv files and prints the deltas as a table, with an
 * optional CSV copy. Arguments and the CSV destination are checked before a campaign is read, both
 * campaigns are read before anything is computed, and the CSV is written last. A wrong command
 * line gives kExitUsage, while a refused destination or a failed read or write gives kExitFailure.
 */
#include <QCommandLineParser>
#include <cstdio>
#include <variant>

#include "BatchCommand.h"
#include "CommandLine.h"
#include "media/SourceFile.h"
#include "workbench/RdCsv.h"
#include "workbench/RdTables.h"

namespace {

int RunBdCommand(const QStringList& arguments) {
    const QString name = "bd";
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Computes the Bjontegaard deltas (BD-rate and BD-PSNR, VCEG-M33 with PCHIP) of every "
        "GOP structure of campaign B against the same GOP structure of campaign A, from their "
        "RD.csv files.");
    parser.addPositionalArgument("A", "RD.csv of the anchor campaign.");
    parser.addPositionalArgument("B", "RD.csv of the campaign to compare.");
    const QCommandLineOption csvOption("csv", "Also write the deltas to FILE as BD.csv does.",
                                       "FILE");
    parser.addOption(csvOption);
    if (!ParseSubcommand(parser, name, arguments)) {
        return kExitUsage;
    }
    if (parser.positionalArguments().size() != 2) {
        PrintError(name, "expected two RD.csv files, A and B");
        return kExitUsage;
    }
    // Writing the deltas over a campaign's results would lose them.
    if (parser.isSet(csvOption)) {
        const QString destination = parser.value(csvOption);
        for (const QString& path : parser.positionalArguments()) {
            if (PathsNameTheSameFile(destination.toStdString(), path.toStdString())) {
                PrintError(name, InputAsDestinationText(destination, "the input " + path));
                return kExitFailure;
            }
        }
    }
    // Filled in command-line order, so index 0 is the anchor A and index 1 is B; swapping them
    // would change which campaign the deltas are measured against.
    std::vector<std::vector<RdRow>> campaigns;
    for (const QString& path : parser.positionalArguments()) {
        auto read = rd_csv::ReadRd(path.toStdString());
        // ReadRd answers either a reason as a string or the rows, so std::get below is reached
        // only when the rows are there.
        if (const auto* why = std::get_if<std::string>(&read)) {
            PrintError(name, QString::fromStdString(*why));
            return kExitFailure;
        }
        campaigns.push_back(std::move(std::get<std::vector<RdRow>>(read)));
    }
    const std::vector<BdRow> rows = BdBetween(CurvesOf(campaigns[0]), CurvesOf(campaigns[1]));
    // The table goes out before the CSV is attempted, so a failed CSV write still leaves the
    // deltas on standard output.
    for (const std::string& line : BdTableLines(rows)) {
        std::printf("%s\n", line.c_str());
    }
    if (parser.isSet(csvOption)) {
        if (const auto written = rd_csv::WriteBd(parser.value(csvOption).toStdString(), rows);
            !written) {
            PrintError(name, "cannot write " + parser.value(csvOption) + ": " +
                                 QString::fromStdString(written.failure));
            return kExitFailure;
        }
    }
    return kExitSuccess;
}

TAVELIN_BATCH_COMMAND("bd", "Bjontegaard deltas between the RD.csv files of two campaigns",
                      RunBdCommand);

}  // namespace
