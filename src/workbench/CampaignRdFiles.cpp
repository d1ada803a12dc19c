// The rate-distortion files of an encoder campaign, written with its report.
#include "workbench/ProcessingJob.h"
#include "workbench/ProfileKeys.h"
#include "workbench/RdCsv.h"

void ProcessingJob::FinishRdResults() {
    if (observer_ != nullptr) {
        observer_->CampaignEnded(rdRows_);
    }
    if (!SwitchOn(profile_keys::kShowToFile) || !reportFile_.IsOpen()) {
        return;
    }
    const std::string rdPath = rd_csv::PathBesideReport(reportFile_.path(), "RD.csv");
    if (!rd_csv::WriteRd(rdPath, rdRows_)) {
        NoteWriteFailure(rdPath);
        return;
    }
    const std::string bdPath = rd_csv::PathBesideReport(reportFile_.path(), "BD.csv");
    if (!rd_csv::WriteBd(bdPath, BdAgainstFirst(CurvesOf(rdRows_)))) {
        NoteWriteFailure(bdPath);
    }
}
