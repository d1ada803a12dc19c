#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "workbench/RdResults.h"

// The rate-distortion files of a campaign, written beside its "Stat.txt": RD.csv with one row
// per run, BD.csv with the Bjontegaard deltas of every GOP structure against the first.
// Fields that hold a comma, a quote or a line break are quoted, quotes doubled.
namespace rd_csv {

// The last column of each says whether a run ended by Stop (1 or 0) and how many such runs
// the deltas leave out; files written before those columns came are read as well.
inline constexpr const char* kRdHeader =
    "gop,pattern,target_kbps,rate_kbps,psnr_y,psnr_u,psnr_v,pictures,stream,stopped";
inline constexpr const char* kRdHeaderWithoutStops =
    "gop,pattern,target_kbps,rate_kbps,psnr_y,psnr_u,psnr_v,pictures,stream";
inline constexpr const char* kBdHeader =
    "gop,pattern,anchor_gop,anchor_pattern,bd_rate_percent,bd_psnr_db,not_computable,"
    "stopped_runs_left_out";

// The file named name beside the report at reportPath, in the report's folder as the report
// names it ("Stat.txt" replaced by name).
std::string PathBesideReport(const std::string& reportPath, const std::string& name);

// A field as a CSV line holds it: quoted, quotes doubled, when it holds a comma, a quote or
// a line break.
std::string Quoted(const std::string& field);

// The fields of one CSV line, quoted fields unquoted; none when a quote is left open or
// stray.
std::optional<std::vector<std::string>> SplitFields(const std::string& line);

// The fields of a row as RD.csv writes them, before quoting, in the order of kRdHeader.
std::vector<std::string> RdFields(const RdRow& row);

// Whether a file was written whole; if not, the system's reason, and the file is as it was.
struct WriteOutcome {
    std::string failure;
    explicit operator bool() const { return failure.empty(); }
};

// Each replaces the file whole or leaves it as it was.
WriteOutcome WriteRd(const std::string& path, const std::vector<RdRow>& rows);
WriteOutcome WriteBd(const std::string& path, const std::vector<BdRow>& rows);

// The rows of an RD.csv, or why it cannot be read, naming the file and, for a damaged row,
// its line.
std::variant<std::vector<RdRow>, std::string> ReadRd(const std::string& path);

}  // namespace rd_csv
