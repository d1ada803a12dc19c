/*
 * Collects the results of a campaign folder as rows of text and hands them out as fields or as
 * CSV. ReadCampaignFolder parses Stat.txt even when RD.csv supplies the rows, because the source's
 * name comes only from the report. Each reader either delivers all its rows or a one-sentence
 * refusal, which ends up in the folder's list. An RD.csv that is present but refused leaves the
 * folder without rows; the report's runs do not take its place.
 */
#include "workbench/CampaignResults.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string_view>
#include <variant>

#include "codec/GopPattern.h"
#include "workbench/RdCsv.h"
#include "workbench/RdResults.h"
#include "workbench/RdTables.h"

namespace {

// Far more than a campaign of 100 runs writes; anything larger is not such a file.
constexpr std::streamoff kLargestFile = 1 << 20;

// Longer than any line the report writes but its source's name; the patterns below recurse
// for every character, and a line of tens of kilobytes would overflow the stack.
constexpr size_t kLongestLine = 4096;

// The whole first line must equal this, the blank at its end included.
constexpr const char* kReportHeading = "The Statistic Information File: ";
constexpr std::string_view kFileNameLabel = "File Name: ";

// Numbers as printf writes them, the not-a-number and infinite results of empty runs
// included.
constexpr char kNumber[] = R"((?:-?\d+(?:\.\d+)?|-?nan|-?inf))";

// The lines count only while the refusal is empty; a read that fails midway leaves the earlier
// lines in place.
struct FileText {
    std::vector<std::string> lines;
    std::string refusal;
};

FileText ReadLines(const std::string& path) {
    FileText text;
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error) {
        text.refusal = "cannot read " + path + ": " + error.message();
        return text;
    }
    // Checked before opening, since opening a named pipe, for example, could wait for a writer.
    if (!std::filesystem::is_regular_file(status)) {
        text.refusal = "cannot read " + path + ": it is not a file";
        return text;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        text.refusal = "cannot read " + path;
        return text;
    }
    // The size is taken from the end position before any line is read, so a huge file is never
    // loaded. Exactly 1048576 bytes still pass.
    file.seekg(0, std::ios::end);
    if (file.tellg() > kLargestFile) {
        text.refusal = path + " is too large for a campaign's results";
        return text;
    }
    file.seekg(0);
    for (std::string line; std::getline(file, line);) {
        text.lines.push_back(line);
    }
    // Reaching the end of the file also stops the loop with a failed state, so only bad() tells a
    // real read error apart.
    if (file.bad()) {
        text.refusal = "cannot read " + path;
    }
    return text;
}

// Whether anything is there, a link that leads nowhere included: reading it then says why.
bool Exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// A count as the report writes it with leading zeros ("GoP: 01"), as a plain number.
std::string Count(const std::string& digits) {
    // "01" becomes "1" and "10" stays as it is; "000" has no other digit and becomes "0".
    const size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? std::string("0") : digits.substr(first);
}

// The lines of a file that must start with the line `first`; otherwise the refusal says
// the path, then `otherwise`, then that line.
FileText ReadLinesUnder(const std::string& path, const std::string& first,
                        const std::string& otherwise) {
    FileText text = ReadLines(path);
    // A refusal from ReadLines is kept, so the reader learns why the file could not be read rather
    // than that its heading is wrong.
    if (text.refusal.empty() && (text.lines.empty() || text.lines[0] != first)) {
        text.refusal = path + " " + otherwise + " \"" + first + "\"";
    }
    return text;
}

std::string FileName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A figure as RD.csv writes it: a not-a-number of either sign is "nan".
std::string Figure(const std::string& text) {
    return text == "-nan" ? std::string("nan") : text;
}

std::string RefusedLine(const std::string& path, size_t index, const std::string& what) {
    return path + " line " + std::to_string(index + 1) + " is " + what;
}

// The source's name and the runs of a "Stat.txt".
struct Report {
    std::string sequence;
    std::map<std::string, std::string> patterns;  // by GOP number without leading zeros
    std::vector<CampaignResult> rows;
};

// Strict on purpose of the result: one line that fits no known form refuses the whole report, with
// the reason in `refusal`, so a caller never gets part of the runs.
std::optional<Report> ReadReport(const std::string& path, std::string& refusal) {
    const FileText text =
        ReadLinesUnder(path, kReportHeading, "is no statistics report: it does not start with");
    if (!text.refusal.empty()) {
        refusal = text.refusal;
        return std::nullopt;
    }
    static const std::regex resolution(R"(^Image Resolution --  Width: -?\d+, Height: -?\d+$)");
    // At most nine digits are accepted for the frame count, so std::stoi below cannot overflow:
    // 999999999 fits in 32 bits. A longer number makes the line an unknown one.
    static const std::regex gopMode(
        R"(^GOP MODE: (\d+), Frames in GoP:(-?\d{1,9}), GOP Structure: (.*)$)");
    // The groups are 1 the GOP number, 2 the pictures, 3 the rate and 4 to 6 the PSNR of Y, U and
    // V. kNumber must stay free of capturing groups, or these numbers shift. The frame rate and
    // bit rate are optional together; without them group 3 is empty and so is the row's rate.
    static const std::regex run(std::string("^GoP: (\\d+) Frs: (\\d+) (?:FR: ") + kNumber +
                                " fps, Avg BR: (" + kNumber + ") kbps )?Avg PSNR: Y = (" + kNumber +
                                ") dB, U = (" + kNumber + ") dB, V = (" + kNumber + ") dB $");
    Report report;
    bool named = false;
    for (size_t i = 1; i < text.lines.size(); ++i) {
        const std::string& line = text.lines[i];
        std::smatch match;
        // Handled before the length check because a source path may be longer than the limit, and
        // no pattern runs on it. Only the first such line is taken; a second one falls through and
        // is refused.
        if (!named && line.starts_with(kFileNameLabel)) {
            report.sequence = FileName(line.substr(kFileNameLabel.size()));
            named = true;
            continue;
        }
        if (line.size() > kLongestLine) {
            refusal = RefusedLine(path, i, "longer than any line of a statistics report");
            return std::nullopt;
        }
        if (line.empty() || std::regex_match(line, resolution)) {
            continue;
        }
        if (std::regex_match(line, match, gopMode)) {
            // As the campaign parsed it, so that it reads as in RD.csv.
            const int32_t length = std::stoi(match[2]);
            // The key goes through Count just as the run's number does, so "GOP MODE: 1" and "GoP:
            // 01" meet under "1". A later line for the same number replaces the earlier pattern.
            report.patterns[Count(match[1])] =
                GopPatternText(ParseGopPattern(std::string(match[3]), length), length);
        } else if (std::regex_match(line, match, run)) {
            CampaignResult row;
            row.sequence = report.sequence;
            row.gop = Count(match[1]);
            row.pictures = Count(match[2]);
            row.rateKbps = Figure(match[3]);
            row.psnrY = Figure(match[4]);
            row.psnrU = Figure(match[5]);
            row.psnrV = Figure(match[6]);
            report.rows.push_back(row);
        } else {
            refusal = RefusedLine(path, i, "no line of a statistics report: \"" + line + "\"");
            return std::nullopt;
        }
    }
    if (!named) {
        refusal = path + " does not name its source (\"File Name: \")";
        return std::nullopt;
    }
    // Patterns are joined after all lines are read, so a run may stand before its GOP MODE line. A
    // run whose number has no such line keeps an empty pattern.
    for (CampaignResult& row : report.rows) {
        if (const auto found = report.patterns.find(row.gop); found != report.patterns.end()) {
            row.pattern = found->second;
        }
    }
    return report;
}

// The fields are taken by position, so this list must follow the order of rd_csv::RdFields. Folder
// and sequence are left empty here; ReadCampaignFolder fills them in.
std::optional<std::vector<CampaignResult>> ReadRateDistortion(const std::string& path,
                                                              std::string& refusal) {
    auto read = rd_csv::ReadRd(path);
    if (const auto* why = std::get_if<std::string>(&read)) {
        refusal = *why;
        return std::nullopt;
    }
    std::vector<CampaignResult> rows;
    for (const RdRow& row : std::get<std::vector<RdRow>>(read)) {
        const std::vector<std::string> f = rd_csv::RdFields(row);
        CampaignResult result;
        result.gop = f[0];
        result.pattern = f[1];
        result.targetKbps = f[2];
        result.rateKbps = f[3];
        result.psnrY = f[4];
        result.psnrU = f[5];
        result.psnrV = f[6];
        result.pictures = f[7];
        result.stream = f[8];
        rows.push_back(result);
    }
    return rows;
}

}  // namespace

const std::vector<std::string>& CampaignResultColumns() {
    static const std::vector<std::string> columns = {
        "folder", "sequence", "gop",    "pattern",  "target_kbps", "rate_kbps",
        "psnr_y", "psnr_u",   "psnr_v", "pictures", "stream"};
    return columns;
}

CampaignFolderResults ReadCampaignFolder(const std::string& folder) {
    CampaignFolderResults results;
    // An empty folder gives plain relative names, and a trailing slash is not doubled: "out" and
    // "out/" both lead to "out/Stat.txt".
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    const std::string reportPath = prefix + "Stat.txt";
    const std::string ratesPath = prefix + "RD.csv";
    const bool hasReport = Exists(reportPath);
    const bool hasRates = Exists(ratesPath);
    if (!hasReport && !hasRates) {
        results.refusals.push_back(folder + " holds neither Stat.txt nor RD.csv");
        return results;
    }
    std::optional<Report> report;
    if (hasReport) {
        std::string refusal;
        report = ReadReport(reportPath, refusal);
        // A refused report does not end the reading: RD.csv may still give its rows, which then
        // have an empty sequence beside the refusal.
        if (!report) {
            results.refusals.push_back(refusal);
        }
    }
    if (hasRates) {
        std::string refusal;
        if (auto rows = ReadRateDistortion(ratesPath, refusal)) {
            for (CampaignResult& row : *rows) {
                row.sequence = report ? report->sequence : std::string();
            }
            results.rows = std::move(*rows);
        } else {
            results.refusals.push_back(refusal);
        }
    } else if (report) {
        results.rows = std::move(report->rows);
    }
    for (CampaignResult& row : results.rows) {
        // The folder is kept as the caller wrote it, without the slash added for the paths.
        row.folder = folder;
    }
    return results;
}

// The order must match CampaignResultColumns entry by entry; a field added to one alone would put
// CSV values under the wrong names.
std::vector<std::string> CampaignResultFields(const CampaignResult& row) {
    return {row.folder, row.sequence, row.gop,   row.pattern,  row.targetKbps, row.rateKbps,
            row.psnrY,  row.psnrU,    row.psnrV, row.pictures, row.stream};
}

std::vector<std::string> CampaignResultTableFields(const CampaignResult& row) {
    // Works on a copy, so the row itself keeps "nan" for the CSV. Infinite and empty figures are
    // shown unchanged.
    CampaignResult shown = row;
    for (std::string* figure : {&shown.rateKbps, &shown.psnrY, &shown.psnrU, &shown.psnrV}) {
        if (*figure == "nan") {
            *figure = kNotMeasured;
        }
    }
    return CampaignResultFields(shown);
}

// The line of column names is written even when there are no rows, and every line, the last
// included, ends with a line feed.
std::string CampaignResultsCsv(const std::vector<CampaignResult>& rows) {
    std::ostringstream csv;
    const auto line = [&csv](const std::vector<std::string>& fields) {
        for (size_t i = 0; i < fields.size(); ++i) {
            csv << (i == 0 ? "" : ",") << rd_csv::Quoted(fields[i]);
        }
        csv << "\n";
    };
    line(CampaignResultColumns());
    for (const CampaignResult& row : rows) {
        line(CampaignResultFields(row));
    }
    return csv.str();
}
