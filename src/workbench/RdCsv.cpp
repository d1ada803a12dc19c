/*
 * Writes and reads the rate-distortion CSV files. For writing, the whole text is built in memory,
 * header first, and handed to WriteLines, which moves a finished copy over the target where a
 * rename can replace it. For reading, ReadRd checks the file's kind and size, joins physical lines
 * into rows, takes the column count from the header and passes each row through SplitFields and
 * ParseRow. The first fault ends the read with a message, so a caller gets all the rows or none.
 * The header constants, RdFields and ParseRow share one column order, so a change to one needs the
 * others.
 */
#include "workbench/RdCsv.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "workbench/FormatText.h"
#include "workbench/ReplaceByRename.h"

namespace rd_csv {

namespace {

// Column counts of kRdHeader and kRdHeaderWithoutStops. ReadRd picks one by the header it finds,
// and ParseRow then demands exactly that many fields in each row.
constexpr size_t kRdFields = 10;
constexpr size_t kRdFieldsWithoutStops = 9;
// No row of ours comes near this; a longer line is no RD.csv.
constexpr size_t kLongestLine = 65536;
// Ten terabits a second, and a thousand decibels: beyond anything measured.
constexpr double kMostKbps = 1e10;
constexpr double kMostPsnr = 1000.0;
// Far more than the rows of any campaign; a larger file is no RD.csv.
constexpr std::uintmax_t kLargestFile = std::uintmax_t{16} << 20;

// A figure that was not measured is "nan" whatever sign the host's printf gives it.
std::string Number(double value) {
    return std::isnan(value) ? std::string("nan") : FormatText("%.4f", value);
}

// A delta that could not be computed leaves its column empty; WriteBd gives the reason in a column
// of its own.
std::string Figure(const BdFigure& figure) {
    return figure.value ? Number(*figure.value) : std::string();
}

// Whether text ends inside a quoted field: a line break there belongs to the field.
bool EndsInsideQuotes(const std::string& text) {
    // Counting is enough because a doubled quote adds two and leaves the parity alone: "a ""b has
    // three quotes and is still open, "a ""b""" has six and is closed.
    size_t quotes = 0;
    for (const char c : text) {
        quotes += c == '"' ? 1 : 0;
    }
    return quotes % 2 == 1;
}

// A whole field as a number of type T; none for an empty field or one with anything else.
template <typename T>
std::optional<T> ParseNumber(const std::string& text) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character that does not fit, so stop must have reached the
    // end: "12" passes as an int32_t, while "12 ", "1.5" and "+12" do not. It ignores the locale,
    // so the decimal point is a point on every host.
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

// The row of one line's fields, or why it is damaged.
std::variant<RdRow, std::string> ParseRow(const std::vector<std::string>& f, size_t expected) {
    if (f.size() != expected) {
        return "has " + std::to_string(f.size()) + " fields, not " + std::to_string(expected);
    }
    RdRow row;
    const auto gop = ParseNumber<int32_t>(f[0]);
    if (!gop || *gop < 1) {
        return "gop \"" + f[0] + "\" is no number from 1 up";
    }
    row.gop = *gop;
    row.pattern = f[1];
    if (!f[2].empty()) {
        row.targetKbps = ParseNumber<double>(f[2]);
        if (!row.targetKbps) {
            return "target_kbps \"" + f[2] + "\" is no number";
        }
    }
    // Each entry refers to a field of row, so the loop below fills the row itself. The rate must
    // stay first, since the PSNR check further down starts at entry 1.
    const struct {
        const char* name;
        const std::string& text;
        double& value;
    } numbers[] = {{"rate_kbps", f[3], row.rateKbps},
                   {"psnr_y", f[4], row.psnrY},
                   {"psnr_u", f[5], row.psnrU},
                   {"psnr_v", f[6], row.psnrV}};
    // A figure that was not measured is not-a-number: "nan", or "-nan" as older files wrote it.
    for (const auto& n : numbers) {
        const auto value = ParseNumber<double>(n.text);
        if (!value) {
            return std::string(n.name) + " \"" + n.text + "\" is no number";
        }
        n.value = *value;
    }
    // Figures no encoder gives would only overflow what is computed from them.
    if (row.targetKbps && !(*row.targetKbps >= 0.0 && *row.targetKbps <= kMostKbps)) {
        return "target_kbps \"" + f[2] + "\" is no plausible rate (0 to 1e10 kbps)";
    }
    if (!std::isnan(row.rateKbps) && !(row.rateKbps >= 0.0 && row.rateKbps <= kMostKbps)) {
        return "rate_kbps \"" + f[3] + "\" is no plausible rate (0 to 1e10 kbps)";
    }
    for (size_t k = 1; k < std::size(numbers); ++k) {
        const double psnr = numbers[k].value;
        // Only finite values are bounded: nan stands for a figure not measured, and the PSNR of a
        // plane without any error is infinite.
        if (std::isfinite(psnr) && std::abs(psnr) > kMostPsnr) {
            return std::string(numbers[k].name) + " \"" + numbers[k].text +
                   "\" is no plausible PSNR (-1000 to 1000 dB)";
        }
    }
    const auto pictures = ParseNumber<int32_t>(f[7]);
    if (!pictures || *pictures < 0) {
        return "pictures \"" + f[7] + "\" is no number from 0 up";
    }
    row.pictures = *pictures;
    row.stream = f[8];
    // A row of the shorter format keeps the default, so its run counts as not stopped.
    if (expected == kRdFields) {
        if (f[9] != "0" && f[9] != "1") {
            return "stopped \"" + f[9] + "\" is neither 0 nor 1";
        }
        row.stopped = f[9] == "1";
    }
    return row;
}

// Written beside the file under a temporary name and moved over it, so that a full disk
// or an abrupt end of the program leaves the file as it was.
WriteOutcome WriteLines(const std::string& path, const std::string& text) {
    // Settled before anything is opened, as it decides both the name written to and whether a
    // rename follows. A target that cannot be replaced is opened and written under its own name.
    const bool replace = IsReplaceableByRename(path);
    const std::string temporary = replace ? path + ".part" : path;
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        return {std::strerror(errno)};
    }
    int error = 0;
    // The order matters: fflush hands the buffered bytes to the system, fsync puts them on the
    // disk, and only then may the rename make them the file. The chain stops at the first failing
    // call, so errno is read before a later call can change it. Writing in place skips fsync,
    // which a pipe does not support.
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fflush(file) != 0 ||
        (replace && ::fsync(::fileno(file)) != 0)) {
        error = errno;
    }
    // The file is closed even after a failure, but an error from closing counts only when there
    // was none before, so the first cause is the one reported.
    if (std::fclose(file) != 0 && error == 0) {
        error = errno;
    }
    if (!replace) {
        return {error != 0 ? std::strerror(error) : std::string()};
    }
    if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = errno;
    }
    // Reached by a failed write as well as a failed rename; either way the temporary file goes and
    // the target has not been touched.
    if (error != 0) {
        std::remove(temporary.c_str());
        return {std::strerror(error)};
    }
    return {};
}

}  // namespace

// Goes through the line once, with quoted telling whether a comma separates or is text. For
// 2,"a,""b""", the fields come out as 2, then a,"b", then an empty one after the last comma.
std::optional<std::vector<std::string>> SplitFields(const std::string& line) {
    // There is one field from the start, so an empty line gives one empty field, and n separating
    // commas give n + 1.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t k = 0; k < line.size(); ++k) {
        const char c = line[k];
        if (quoted) {
            if (c != '"') {
                fields.back() += c;
            } else if (k + 1 < line.size() && line[k + 1] == '"') {
                // Two quotes inside a quoted field stand for one; the second is skipped here, or
                // the next turn would take it as the closing quote.
                fields.back() += '"';
                ++k;
            } else {
                quoted = false;
            }
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c == '"' && fields.back().empty()) {
            quoted = true;
        } else if (c == '"') {
            // A quote may open a field only at its beginning, so ab"c is refused.
            return std::nullopt;
        } else {
            fields.back() += c;
        }
    }
    if (quoted) {
        return std::nullopt;
    }
    return fields;
}

std::string Quoted(const std::string& field) {
    // A field without special characters goes out unchanged. Line breaks need quotes because
    // ReadRd would otherwise end the row at them; SplitFields undoes both the quoting and the
    // doubling.
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        return field;
    }
    std::string quoted = "\"";
    for (const char c : field) {
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

std::string PathBesideReport(const std::string& reportPath, const std::string& name) {
    const std::string report = "Stat.txt";
    // Only the ending is replaced, so a prefix survives: "out/a_Stat.txt" with "RD.csv" gives
    // "out/a_RD.csv". A path with another ending gets the name appended as it is, so "out/" gives
    // "out/RD.csv".
    if (reportPath.size() >= report.size() &&
        reportPath.compare(reportPath.size() - report.size(), report.size(), report) == 0) {
        return reportPath.substr(0, reportPath.size() - report.size()) + name;
    }
    return reportPath + name;
}

std::vector<std::string> RdFields(const RdRow& r) {
    return {std::to_string(r.gop),
            r.pattern,
            r.targetKbps ? Number(*r.targetKbps) : std::string(),
            Number(r.rateKbps),
            Number(r.psnrY),
            Number(r.psnrU),
            Number(r.psnrV),
            std::to_string(r.pictures),
            r.stream,
            r.stopped ? "1" : "0"};
}

WriteOutcome WriteRd(const std::string& path, const std::vector<RdRow>& rows) {
    std::string text = std::string(kRdHeader) + "\n";
    for (const RdRow& r : rows) {
        const std::vector<std::string> fields = RdFields(r);
        for (size_t k = 0; k < fields.size(); ++k) {
            if (k > 0) {
                text += ',';
            }
            text += Quoted(fields[k]);
        }
        text += "\n";
    }
    return WriteLines(path, text);
}

WriteOutcome WriteBd(const std::string& path, const std::vector<BdRow>& rows) {
    std::string text = std::string(kBdHeader) + "\n";
    for (const BdRow& r : rows) {
        // One column serves both figures: the reason of the rate goes first, and that of the PSNR
        // shows only when the rate has none.
        const std::string& why =
            r.rate.notComputable.empty() ? r.psnr.notComputable : r.rate.notComputable;
        text += std::to_string(r.gop) + "," + Quoted(r.pattern) + "," +
                std::to_string(r.anchorGop) + "," + Quoted(r.anchorPattern) + "," + Figure(r.rate) +
                "," + Figure(r.psnr) + "," + Quoted(why) + "," +
                std::to_string(r.stoppedRunsLeftOut) + "\n";
    }
    return WriteLines(path, text);
}

std::variant<std::vector<RdRow>, std::string> ReadRd(const std::string& path) {
    // Only a regular file: a pipe or a device would be read until it ends, if ever.
    std::error_code error;
    // status follows links, so a link to a regular file is accepted.
    const auto status = std::filesystem::status(path, error);
    if (error == std::errc::no_such_file_or_directory) {
        return path + ": cannot be opened for reading";
    }
    if (error) {
        return path + ": cannot be read: " + error.message();
    }
    if (!std::filesystem::is_regular_file(status)) {
        return path + ": is not a regular file";
    }
    if (std::filesystem::file_size(path, error) > kLargestFile || error) {
        return path + ": is larger than any RD.csv";
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return path + ": cannot be opened for reading";
    }
    std::vector<RdRow> rows;
    std::string line;
    int lineNumber = 0;
    size_t fieldCount = kRdFields;
    while (std::getline(in, line)) {
        ++lineNumber;
        // Fixed before further lines are joined, so a message names the line on which the row
        // begins.
        const std::string where = path + ":" + std::to_string(lineNumber) + ": ";
        // A quoted field may hold line breaks: the row goes on over the next lines.
        for (std::string more;
             line.size() <= kLongestLine && EndsInsideQuotes(line) && std::getline(in, more);) {
            ++lineNumber;
            line += '\n' + more;
        }
        // The joining loop stops once the row passes the limit, so a quote that is never closed
        // ends here instead of gathering the rest of the file.
        if (line.size() > kLongestLine) {
            return where + "the line is longer than any RD.csv row";
        }
        // Done after joining, so that only the carriage return of a CRLF line end is dropped and
        // those within a quoted field stay.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (lineNumber == 1) {
            if (line == kRdHeaderWithoutStops) {
                fieldCount = kRdFieldsWithoutStops;
            } else if (line != kRdHeader) {
                return where + "the header is not \"" + kRdHeader + "\"";
            }
            continue;
        }
        if (line.empty()) {
            continue;
        }
        const auto fields = SplitFields(line);
        if (!fields) {
            return where + "a quoted field is not closed properly";
        }
        auto parsed = ParseRow(*fields, fieldCount);
        if (const auto* why = std::get_if<std::string>(&parsed)) {
            return where + *why;
        }
        rows.push_back(std::get<RdRow>(parsed));
    }
    // The loop ends in the same way at the end of the file and on a failed read; without this
    // check a cut-off file would pass for a complete one.
    if (in.bad()) {
        return path + ": a read failed";
    }
    if (lineNumber == 0) {
        return path + ": the file is empty";
    }
    if (rows.empty()) {
        return path + ": the file holds no run";
    }
    return rows;
}

}  // namespace rd_csv
