/*
 * Lays out result rows and Bjontegaard deltas as lines of text, the headings first and then one
 * line per row. The columns line up only because headings and rows use the same field widths in
 * separate format strings, so a width has to change in both.
 */
#include "workbench/RdTables.h"

#include <cmath>

#include "workbench/FormatText.h"

namespace {

std::string Figure(double value) {
    return std::isnan(value) ? std::string(kNotMeasured) : FormatText("%.2f", value);
}

}  // namespace

std::vector<std::string> RdTableLines(const std::vector<RdRow>& rows) {
    std::vector<std::string> lines{
        "Rate-distortion results:",
        FormatText("%4s  %-22s %12s %12s %12s %12s %12s %8s", "GoP", "Pattern", "Target kbps",
                   "Rate kbps", "PSNR Y", "PSNR U", "PSNR V", "Pictures")};
    for (const RdRow& r : rows) {
        // A run without a target shows "-", which keeps it apart from a figure that was not
        // measured.
        const std::string target = r.targetKbps ? FormatText("%.2f", *r.targetKbps) : "-";
        lines.push_back(FormatText("%4d  %-22s %12s %12s %12s %12s %12s %8d", r.gop,
                                   r.pattern.empty() ? "(codec's choice)" : r.pattern.c_str(),
                                   target.c_str(), Figure(r.rateKbps).c_str(),
                                   Figure(r.psnrY).c_str(), Figure(r.psnrU).c_str(),
                                   Figure(r.psnrV).c_str(), r.pictures) +
                        (r.stopped ? "  ended by Stop, left out of the deltas" : ""));
    }
    return lines;
}

std::vector<std::string> BdTableLines(const std::vector<BdRow>& rows) {
    std::vector<std::string> lines{
        "Bjontegaard deltas (VCEG-M33, PCHIP):",
        FormatText("%4s  %-22s %6s  %12s %12s", "GoP", "Pattern", "Anchor", "BD-rate", "BD-PSNR")};
    for (const BdRow& r : rows) {
        const std::string head =
            FormatText("%4d  %-22s %6d  ", r.gop, r.pattern.c_str(), r.anchorGop);
        // With neither figure there is nothing to align, so one reason, that of the rate, takes
        // the place of both columns.
        if (!r.rate.value && !r.psnr.value) {
            lines.push_back(head + "not computable: " + r.rate.notComputable);
            continue;
        }
        // The sign is always printed, as in "+5.50 %", since it tells a gain from a loss. A reason
        // longer than 12 characters widens its column and is not cut.
        const std::string rate =
            r.rate.value ? FormatText("%+.2f %%", *r.rate.value) : "n/a: " + r.rate.notComputable;
        const std::string psnr =
            r.psnr.value ? FormatText("%+.3f dB", *r.psnr.value) : "n/a: " + r.psnr.notComputable;
        lines.push_back(head + FormatText("%12s %12s", rate.c_str(), psnr.c_str()));
    }
    // The notes on stopped runs come in a second pass, after the whole table, so they do not break
    // up its rows.
    for (const BdRow& r : rows) {
        if (r.stoppedRunsLeftOut > 0) {
            lines.push_back(FormatText("GoP %d against GoP %d leaves out %d run%s ended by Stop.",
                                       r.gop, r.anchorGop, r.stoppedRunsLeftOut,
                                       r.stoppedRunsLeftOut == 1 ? "" : "s"));
        }
    }
    return lines;
}
