// The rate-distortion results of an encoder campaign: RD.csv and BD.csv beside its report,
// and the observer's view of them.
#include <utility>

#include "workbench/ProcessingJob.h"
#include "workbench/ProfileKeys.h"
#include "workbench/RdCsv.h"

void ProcessingJob::AddRdRow(RdRow row) {
    if (heldOutput_ != nullptr) {
        heldOutput_->rdRows.push_back(std::move(row));
        return;
    }
    rdRows_.push_back(std::move(row));
    // Rewritten after every run, so that a campaign that ends early keeps the files of the
    // runs that ran, as it keeps their report lines.
    if (!SwitchOn(profile_keys::kShowToFile) || !reportFile_.IsOpen()) {
        return;
    }
    const std::string rdPath = rd_csv::PathBesideReport(reportFile_.path(), "RD.csv");
    if (const auto written = rd_csv::WriteRd(rdPath, rdRows_); !written) {
        NoteWriteFailure(rdPath, written.failure);
    }
    const std::string bdPath = rd_csv::PathBesideReport(reportFile_.path(), "BD.csv");
    if (const auto written = rd_csv::WriteBd(bdPath, BdAgainstFirst(CurvesOf(rdRows_))); !written) {
        NoteWriteFailure(bdPath, written.failure);
    }
}

void ProcessingJob::FinishRdResults() {
    if (observer_ != nullptr) {
        observer_->CampaignEnded(rdRows_);
    }
}
