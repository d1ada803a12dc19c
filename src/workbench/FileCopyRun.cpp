// The file copy: the source's whole blocks into the destination.
#include <algorithm>
#include <vector>

#include "workbench/JobRunSupport.h"
#include "workbench/ProcessingJob.h"

using job_runs::kConversionDone;

namespace {

constexpr int32_t kCopyBlockBytes = 1000;

}  // namespace

void ProcessingJob::RunFileCopy() {
    // The copy prepares its own files: the source from its first byte, and the
    // destination as every run creates it.
    TakeTexts();
    if (!PrepareFiles()) {
        return;
    }
    if (!sourceFile_) {
        sourceFile_ = std::make_shared<SourceFile>();
    }
    sourceFile_->SeekToStart();
    const int64_t total = std::max<int64_t>(0, sourceFile_->GetLength());
    const auto blocks = static_cast<int32_t>(std::min<int64_t>(total / kCopyBlockBytes, INT32_MAX));
    BeginRun(blocks);
    std::vector<uint8_t> block(static_cast<size_t>(kCopyBlockBytes));
    int32_t copied = 0;
    while (!StopBetweenPictures()) {
        ShowFrame(copied);
        const int32_t got = sourceFile_->Read(block.data(), kCopyBlockBytes);
        if (got <= 0) {
            break;
        }
        if (destinationFile_.IsOpen()) {
            int32_t count = got;
            if (destinationFile_.Write(block.data(), &count) != FileOk ||
                destinationFile_.LostWriteStatus() != FileOk) {
                NoteWriteFailure(texts_.destinationPath);
                break;
            }
        }
        if (got < kCopyBlockBytes) {
            break;  // the tail after the last whole block
        }
        ports_.progress.StepIt();
        ++copied;
        ShowTexts();
    }
    CloseDestinationChecked();
    sourceFile_->SeekToStart();
    EndRun();
    if (ReportWriteFailure() || cancelRequested_) {
        CloseFiles();
        return;
    }
    ports_.messages.ShowMessage(kConversionDone);
    CloseFiles();
    lastStartSucceeded_ = true;
}
