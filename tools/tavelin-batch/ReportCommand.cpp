/*
 * Gathers campaign and sweep results from the given folders into two lists of rows, writes them as
 * CSV where asked and prints them as tables. Destinations are compared with the input files before
 * anything is read or written. A file that cannot be read is reported and left out, while the
 * other rows are still written and printed; the final status then tells of the gap. The CSV files
 * come before the tables, so a failed write ends the command with no table printed.
 */
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <variant>

#include "BatchCommand.h"
#include "CommandLine.h"
#include "media/SourceFile.h"
#include "workbench/CampaignResults.h"
#include "workbench/SweepResults.h"

namespace {

// The rows under their column names, each column as wide as its widest field.
void PrintTable(const std::vector<CampaignResult>& rows) {
    // The column names go in as the first line, so they count towards the widths like the rows do.
    std::vector<std::vector<std::string>> lines{CampaignResultColumns()};
    for (const CampaignResult& row : rows) {
        lines.push_back(CampaignResultTableFields(row));
    }
    // One width per column name, so a row must not have more fields than there are names.
    std::vector<size_t> widths(CampaignResultColumns().size(), 0);
    for (const auto& line : lines) {
        for (size_t column = 0; column < line.size(); ++column) {
            widths[column] = std::max(widths[column], line[column].size());
        }
    }
    for (const auto& line : lines) {
        std::string text;
        for (size_t column = 0; column < line.size(); ++column) {
            text += line[column];
            if (column + 1 < line.size()) {
                // Pads to the widest field and adds two spaces: a field of 5 characters in a
                // column of width 8 is followed by 5 spaces. The last column gets no padding.
                text += std::string(widths[column] - line[column].size() + 2, ' ');
            }
        }
        // Empty fields at the end of a row would leave blanks behind. For a line of blanks only,
        // find_last_not_of answers npos, and npos + 1 wraps to 0, so the whole text is erased.
        text.erase(text.find_last_not_of(' ') + 1);
        std::puts(text.c_str());
    }
}

int RunReportCommand(const QStringList& arguments) {
    const QString name = "report";
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Gathers the results of encoder campaigns, each written into a folder of its own, "
        "into one table with a row per sequence, GOP structure and rate, and prints it. A "
        "folder's RD.csv is read when it has one, else its Stat.txt. A folder's sweep.csv "
        "(from the sweep subcommand) goes into a second table of all the sweeps. Files that "
        "cannot be read are named and left out, and the command then fails.");
    parser.addPositionalArgument("DIR", "Folder of a campaign's Stat.txt or RD.csv.", "DIR...");
    const QCommandLineOption csvOption("csv", "Also write the table as CSV to FILE.", "FILE");
    const QCommandLineOption sweepCsvOption(
        "sweep-csv", "Also write the sweeps' table to FILE, as sweep.csv is written.", "FILE");
    parser.addOptions({csvOption, sweepCsvOption});
    if (!ParseSubcommand(parser, name, arguments)) {
        return kExitUsage;
    }
    if (parser.positionalArguments().isEmpty()) {
        PrintError(name, "expected at least one DIR");
        return kExitUsage;
    }
    // Writing a table over a campaign's or a sweep's results would lose them.
    for (const QCommandLineOption* option : {&csvOption, &sweepCsvOption}) {
        if (!parser.isSet(*option)) {
            continue;
        }
        const QString destination = parser.value(*option);
        for (const QString& folder : parser.positionalArguments()) {
            // All three names are tried for both destinations, whichever file would be read from
            // the folder.
            for (const char* input : {"Stat.txt", "RD.csv", "sweep.csv"}) {
                const QString path = QDir(folder).filePath(input);
                if (PathsNameTheSameFile(destination.toStdString(), path.toStdString())) {
                    PrintError(name, InputAsDestinationText(destination, "the input " + path));
                    return kExitFailure;
                }
            }
        }
    }
    std::vector<CampaignResult> rows;
    std::vector<SweepRow> sweeps;
    bool refused = false;
    for (const QString& folder : parser.positionalArguments()) {
        const QDir dir(folder);
        if (dir.exists("sweep.csv")) {
            auto read = ReadSweepCsv(dir.filePath("sweep.csv").toStdString());
            // The variant holds either the reason for a refusal or the rows. After a refusal the
            // folder's campaign files are still looked at.
            if (const auto* why = std::get_if<std::string>(&read)) {
                PrintError(name, QString::fromStdString(*why));
                refused = true;
            } else {
                const auto& found = std::get<std::vector<SweepRow>>(read);
                sweeps.insert(sweeps.end(), found.begin(), found.end());
            }
            // A folder with only a sweep.csv is done here, as there is no campaign to read. A
            // folder with none of the three files goes on to ReadCampaignFolder.
            if (!dir.exists("Stat.txt") && !dir.exists("RD.csv")) {
                continue;
            }
        }
        CampaignFolderResults results = ReadCampaignFolder(folder.toStdString());
        for (const std::string& refusal : results.refusals) {
            PrintError(name, QString::fromStdString(refusal));
            refused = true;
        }
        // Rows that could be read are kept even when the same folder had refusals.
        rows.insert(rows.end(), results.rows.begin(), results.rows.end());
    }
    if (parser.isSet(csvOption)) {
        const QString path = parser.value(csvOption);
        QFile file(path);
        const QByteArray csv = QByteArray::fromStdString(CampaignResultsCsv(rows));
        // The tests run in this order and stop at the first failure. The flush belongs to them
        // because a buffered write can still fail there.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(csv) != csv.size() || !file.flush()) {
            PrintError(name, "cannot write " + path + ": " + file.errorString());
            return kExitFailure;
        }
    }
    // Asked for, this file is written even when no sweep was found.
    if (parser.isSet(sweepCsvOption) &&
        !WriteSweepCsv(parser.value(sweepCsvOption).toStdString(), sweeps)) {
        PrintError(name, "cannot write " + parser.value(sweepCsvOption));
        return kExitFailure;
    }
    // The campaign table is left out only when there are sweeps and no campaign rows. With nothing
    // found at all, the column names are still printed.
    if (!rows.empty() || sweeps.empty()) {
        PrintTable(rows);
    }
    if (!sweeps.empty()) {
        // The blank line separates two tables, so it is needed only when the first was printed.
        if (!rows.empty()) {
            std::puts("");
        }
        for (const std::string& line : SweepTableLines(sweeps)) {
            std::puts(line.c_str());
        }
    }
    // A refusal noted along the way fails the command only now, after everything readable has been
    // delivered.
    return refused ? kExitFailure : kExitSuccess;
}

TAVELIN_BATCH_COMMAND("report", "gather the results of campaigns in several folders into one table",
                      RunReportCommand);

}  // namespace
