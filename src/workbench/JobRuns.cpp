// Start of a job and what every run shares: its reports, progress, output and write failures.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "codec/CXvidEncoder.h"
#include "workbench/AlgorithmNames.h"
#include "workbench/FormatText.h"
#include "workbench/JobRunSupport.h"
#include "workbench/NumberedKey.h"
#include "workbench/ProcessingJob.h"
#include "workbench/ProfileKeys.h"

namespace keys = profile_keys;

namespace {

// Caps how many GOP structures the report lists: a gopRunCount_ of 12 still reads only the keys
// numbered 1 to 10.
constexpr int32_t kMaxRunsPerAxis = 10;

// The host's words for an error number, or nothing for none.
std::string SystemReason(int error) {
    // An empty result makes ReportWriteFailure fall back to its wording about a full disk.
    return error != 0 ? std::strerror(error) : std::string();
}

}  // namespace

// Asks the profile on each call, with 0 as the default; any nonzero value counts as on.
bool ProcessingJob::SwitchOn(std::string_view key) const {
    return profile_.GetProfileInt(keys::kAdvanceSection, key, 0) != 0;
}

void ProcessingJob::OnStart() {
    // Cleared before the mode is chosen, so failures of an earlier start are not reported again,
    // and a run that returns early leaves lastStartSucceeded_ false. The cancel flag is reset here
    // and not in BeginRun, so one cancel ends all the runs of a start.
    failedWrites_.clear();
    lastStartSucceeded_ = false;
    cancelRequested_ = false;
    if (observer_ != nullptr) {
        observer_->JobStarted();
    }
    switch (selection_.workMode) {
        case kWorkModeEncoder:
            RunEncoderCampaign();
            break;
        case kWorkModeDecoder:
            RunDecoder();
            break;
        case kWorkModeFileCopy:
            RunFileCopy();
            break;
        default:
            ports_.messages.ShowMessage("No any multi-media processing algorithms selected!!");
            break;
    }
}

// Keeps one entry per path, with the reason noted first. A stream that fails in WriteOutput and
// again in CloseDestinationChecked therefore gives one message.
void ProcessingJob::NoteWriteFailure(const std::string& path, const std::string& reason) {
    for (const WriteFailure& failure : failedWrites_) {
        if (failure.path == path) {
            return;
        }
    }
    failedWrites_.push_back({path, reason});
}

// Shows one message per failed file and answers whether there was any. The list is left as it is,
// so a second call would show the messages again; OnStart empties it.
bool ProcessingJob::ReportWriteFailure() {
    for (const WriteFailure& failure : failedWrites_) {
        ports_.messages.ShowMessage("Failed to write the file " + failure.path +
                                    (failure.reason.empty()
                                         ? "! The disk may be full; the output is incomplete."
                                         : ": " + failure.reason + "! The output is incomplete."));
    }
    return !failedWrites_.empty();
}

// Only the first failure is kept, as later ones may merely follow from it. The text is fetched at
// once, so call this while the encoder that failed still exists.
void ProcessingJob::NoteEncoderFailure(const std::string& what) {
    if (encoderFailure_.empty() && xvidEncoder_ != nullptr) {
        encoderFailure_ = "Encoding " + what + " failed: " + xvidEncoder_->FailureText();
    }
}

bool ProcessingJob::ReportEncoderFailure() {
    if (encoderFailure_.empty()) {
        return false;
    }
    ports_.messages.ShowMessage(encoderFailure_ + "! The output is incomplete.");
    return true;
}

// True also when the report is switched off, so a caller can go on. The form's texts are taken
// first because the report's path derives from the destination the user may just have edited.
bool ProcessingJob::OpenReport() {
    if (!SwitchOn(keys::kShowToFile)) {
        return true;
    }
    TakeTexts();
    const std::string path = StatisticsReport::PathBeside(texts_.destinationPath);
    if (!reportFile_.Create(path)) {
        ports_.messages.ShowMessage(job_runs::NamingTheFile(
            "The file for post processing output cannot be open!", path, errno));
        return false;
    }
    const XvidEncoderParams& p = codecBlock_.encoder;
    WriteReport("The Statistic Information File: \n\n");
    WriteReport("File Name: " + texts_.sourcePath + "\n\n");
    WriteReport(FormatText("Image Resolution --  Width: %d, Height: %d\n\n", p.width, p.height));
    if (p.gopMode != 0) {
        // Counts from 1 because the profile keys do: k = 1 reads "MAX FRAMES IN GOP 1" and "GOP
        // STRUCT FORMAT1".
        for (int k = 1; k <= std::min(gopRunCount_, kMaxRunsPerAxis); ++k) {
            const int32_t length =
                profile_.GetProfileInt(keys::kAdvanceSection, GopLengthKey(k), 0);
            const std::string format = profile_.GetProfileString(
                keys::kAdvanceSection, GopFormatKey(k), keys::kDefaultGopFormat);
            // The structure text comes from the profile, so it is appended and never used as a
            // format; a percent sign in it stays plain text.
            WriteReport(FormatText("GOP MODE: %d, Frames in GoP:%d, GOP Structure: ", k, length) +
                        format + "\n");
        }
    }
    // Looks at the whole list, so any write failure noted since the start makes this false, not
    // just one of the report.
    return failedWrites_.empty();
}

void ProcessingJob::WriteReport(const std::string& text) {
    // While output is held, text is gathered without asking the switch or the file, and no write
    // failure can arise here.
    if (heldOutput_ != nullptr) {
        heldOutput_->report += text;
        return;
    }
    if (!SwitchOn(keys::kShowToFile) || !reportFile_.IsOpen()) {
        return;
    }
    if (!reportFile_.Write(text)) {
        NoteWriteFailure(reportFile_.path(), SystemReason(errno));
    }
}

void ProcessingJob::OpenPictureCsv(const std::string& path, PictureCsv::Kind kind) {
    // Set even when the CSV is switched off, since WriteCsvRow passes it to the observer.
    rowKind_ = kind;
    pictureCsv_.Close();
    if (!SwitchOn(keys::kPictureCsv)) {
        return;
    }
    if (!pictureCsv_.Create(path, kind)) {
        NoteWriteFailure(path);
    }
}

void ProcessingJob::ClosePictureCsv() {
    const std::string path = pictureCsv_.path();
    // Closing writes out the rows still buffered, so a refused write may show only here.
    if (pictureCsv_.IsOpen() && !pictureCsv_.Close()) {
        NoteWriteFailure(path);
    }
}

void ProcessingJob::FlushPictureCsv() {
    if (pictureCsv_.IsOpen() && !pictureCsv_.Flush()) {
        NoteWriteFailure(pictureCsv_.path(), SystemReason(errno));
    }
}

void ProcessingJob::WriteCsvFileRow(const PictureCsv::Row& row) {
    if (heldOutput_ != nullptr) {
        heldOutput_->rows.push_back(row);
        return;
    }
    if (pictureCsv_.IsOpen() && !pictureCsv_.Write(row)) {
        NoteWriteFailure(pictureCsv_.path(), SystemReason(errno));
    }
}

// An observer alone is reason enough to measure rows, even without a CSV file. While output is
// held, the answer stored with it decides instead.
bool ProcessingJob::PictureRowsWanted() const {
    if (heldOutput_ != nullptr) {
        return heldOutput_->pictureRows;
    }
    return pictureCsv_.IsOpen() || observer_ != nullptr;
}

void ProcessingJob::WriteCsvRow(const PictureCsv::Row& row) {
    WriteCsvFileRow(row);
    // A held row is not announced to the observer here.
    if (heldOutput_ == nullptr && observer_ != nullptr) {
        observer_->PictureMeasured(rowKind_, row);
    }
}

// The limit is the number of StepIt calls expected: a file copy of 2500 bytes passes 2, one for
// each whole block of 1000. Pair it with EndRun, which ends the wait cursor.
void ProcessingJob::BeginRun(int32_t limit) {
    ports_.waitCursor.Begin();
    ports_.progress.SetPos(0);
    ports_.progress.SetStep(1);
    ports_.progress.SetRange(0, limit);
    stopRequested_ = 0;
}

void ProcessingJob::EndRun() {
    ports_.progress.SetPos(0);
    // Must be set before ShowTexts, which would otherwise leave the last picture's number in the
    // form.
    texts_.frameLabel = "Frame 0";
    ShowTexts();
    ports_.waitCursor.End();
    if (observer_ != nullptr) {
        observer_->RunEnded();
    }
}

// Changes only the stored text; the form follows at the next ShowTexts.
void ProcessingJob::ShowFrame(int32_t index) {
    texts_.frameLabel = FormatText("Frame %d", index);
}

bool ProcessingJob::StopBetweenPictures() {
    // Comes before the flags are read, so a stop handed over in this call ends the run now and not
    // one picture later.
    ports_.runHook.BetweenPictures();
    // A run clears the stop flag when it starts; a cancel outlives it.
    return stopRequested_ != 0 || cancelRequested_;
}

// True when there is no render or no open destination, so a run without an output file carries on;
// false means the run's stream is incomplete.
bool ProcessingJob::WriteOutput(CMediaRender* render, const MediaSample& output) {
    if (render == nullptr || !destinationFile_.IsOpen()) {
        return true;
    }
    // The render answers false also for a stream type it does not write, which loses
    // nothing; only a write the host refused is a failure.
    render->Write(output.data, output.length);
    if (destinationFile_.LostWriteStatus() != FileOk) {
        NoteWriteFailure(runStream_ ? runStream_->name : texts_.destinationPath,
                         SystemReason(destinationFile_.LostWriteError()));
        return false;
    }
    return true;
}

// Call it before ReportWriteFailure, as RunFileCopy does, so that a failure that appears only on
// closing is still reported. On a file already closed it does nothing.
void ProcessingJob::CloseDestinationChecked() {
    if (!destinationFile_.IsOpen()) {
        return;
    }
    if (destinationFile_.Close() != FileOk || destinationFile_.LostWriteStatus() != FileOk) {
        NoteWriteFailure(runStream_ ? runStream_->name : texts_.destinationPath,
                         SystemReason(destinationFile_.LostWriteError()));
    }
}
