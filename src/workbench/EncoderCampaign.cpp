// The encoder campaign: one run per GOP structure and bit rate, each coding the whole source.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "codec/CXvidEncoder.h"
#include "media/Y4mSource.h"
#include "workbench/CampaignScheduler.h"
#include "workbench/FormatText.h"
#include "workbench/JobRunSupport.h"
#include "workbench/KeptStreamPath.h"
#include "workbench/ProcessingJob.h"
#include "workbench/ProfileKeys.h"
#include "workbench/ReplaceByRename.h"
#include "workbench/RunObserver.h"
#include "workbench/StatisticsLog.h"

namespace keys = profile_keys;
using job_runs::kConversionDone;
using job_runs::SetPictureStats;

void ProcessingJob::RunEncoderCampaign() {
    encoderFailure_.clear();
    emptyRun_.clear();
    rdRows_.clear();
    CountSourcePictures();
    if (!OpenReport()) {
        ReportWriteFailure();
        return;
    }
    TakeTexts();
    OpenPictureCsv(PictureCsv::EncodingPathBeside(texts_.destinationPath),
                   PictureCsv::Kind::Encoding);
    if (ReportWriteFailure()) {
        return;
    }
    const bool severalAtOnce =
        campaignWorkers_ != 1 && xvidEncoder_ != nullptr && gopRunCount_ * bitRateRunCount_ > 1;
    const bool finished =
        severalAtOnce ? CampaignScheduler(*this, campaignWorkers_).Run() : RunCampaignRuns();
    if (!finished) {
        return;
    }
    ClosePictureCsv();
    FinishRdResults();
    if (SwitchOn(keys::kShowToFile) && reportFile_.IsOpen() && !reportFile_.Close()) {
        NoteWriteFailure(reportFile_.path());
    }
    if (ReportWriteFailure() || cancelRequested_) {
        return;
    }
    if (!emptyRun_.empty()) {
        ports_.messages.ShowMessage(emptyRun_ + "!");
        return;
    }
    ports_.messages.ShowMessage(kConversionDone);
    lastStartSucceeded_ = true;
}

void ProcessingJob::CountSourcePictures() {
    sourcePictures_ = 0;
    if (!selection_.videoEncoderSelected || !source_.file || frameBytes_ <= 0) {
        return;
    }
    TakeTexts();
    SourceFile& source = *source_.file;
    const SequenceLayout layout = SequenceLayoutOf(source, frameBytes_);
    const int64_t length = std::max<int64_t>(0, source.GetLength());
    sourcePictures_ = layout.PictureCount(length);
    // A source of no whole picture is said by its empty run.
    if (const int64_t left = layout.LeftoverBytes(length); left > 0 && sourcePictures_ > 0) {
        ports_.log.AddLine(FormatText("The last %lld bytes of ", static_cast<long long>(left)) +
                           texts_.sourcePath + " are no whole picture and are left out.");
    }
}

bool ProcessingJob::RunCampaignRuns() {
    for (gopIndex_ = 0; gopIndex_ < gopRunCount_ && !cancelRequested_; ++gopIndex_) {
        for (bitRateIndex_ = 0; bitRateIndex_ < bitRateRunCount_; ++bitRateIndex_) {
            ports_.runHook.BetweenRuns();
            if (cancelRequested_) {
                break;
            }
            TakeTexts();
            if (!StartProcessors()) {
                return false;
            }
            runStream_ = StreamOfRun(gopIndex_ * bitRateRunCount_ + bitRateIndex_);
            if (!AssembleEndpoints()) {
                return false;
            }
            EncodeRun();
            ReleaseRun();
            const bool encoderFailed = ReportEncoderFailure();
            if (ReportWriteFailure() || encoderFailed) {
                return false;
            }
            // Every later run reads the same source, so it would code nothing either.
            if (!emptyRun_.empty()) {
                break;
            }
        }
        if (cancelRequested_ || !emptyRun_.empty()) {
            break;  // the report keeps the lines of the runs that ran, as they stand
        }
        WriteReport("\n");
        if (ReportWriteFailure()) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> ProcessingJob::KeptStream() {
    // Without a destination a run writes no stream, kept or not.
    if (!keepStreams_ || texts_.destinationPath.empty() || xvidEncoder_ == nullptr) {
        return std::nullopt;
    }
    return KeptStreamPath(texts_.destinationPath, gopIndex_, xvidEncoder_->GetParams().bitRates[0]);
}

std::optional<ProcessingJob::RunStream> ProcessingJob::StreamOfRun(int32_t run) {
    const auto kept = KeptStream();
    const std::string name = kept.value_or(texts_.destinationPath);
    if (name.empty()) {
        return std::nullopt;
    }
    if (IsReplaceableByRename(name)) {
        return RunStream{kept ? name + ".part"
                              : CampaignScheduler::PendingStreamPath(texts_.destinationPath, run),
                         name};
    }
    // A link to a file: the stream replaces the file it leads to, the link stays, and runs at
    // once each write a file of their own beside it, never the one file together.
    std::error_code failed;
    const std::string target = std::filesystem::canonical(name, failed).string();
    if (!failed && IsReplaceableByRename(target)) {
        return RunStream{
            kept ? target + ".part" : CampaignScheduler::PendingStreamPath(target, run), target};
    }
    // A device is written in place.
    return RunStream{name, name};
}

bool ProcessingJob::HandOverStream(const RunStream& stream, bool whole) {
    if (stream.written == stream.name) {
        return true;  // written in place: a device or a link
    }
    if (!whole) {
        std::remove(stream.written.c_str());
        return false;
    }
    if (std::rename(stream.written.c_str(), stream.name.c_str()) != 0) {
        const int error = errno;
        std::remove(stream.written.c_str());
        NoteWriteFailure(stream.name, std::strerror(error));
        return false;
    }
    return true;
}

void ProcessingJob::AppendTrace() {
    // Every letter is kept; the summary shows the trace when "SHOW GOP RT" is on then. Not
    // asking the profile for every picture keeps the loop free of allocations.
    if (lastFrameType_ == nullptr) {
        return;
    }
    if (const char letter = GopTraceLetter(*lastFrameType_); letter != '\0') {
        gopTrace_.push_back(letter);
    }
}

void ProcessingJob::EncodeRun() {
    const bool videoRun = selection_.videoEncoderSelected;
    CDataReader* reader = videoRun ? videoReader_ : audioReader_;
    CMediaRender* render = videoRun ? videoRender_ : audioRender_;
    CMediaProcessor* processor = videoRun ? videoProcessor_.get() : audioProcessor_.get();
    if (reader == nullptr || processor == nullptr || !sourceFile_) {
        return;
    }
    const int64_t total = std::max<int64_t>(0, sourceFile_->GetLength());
    const int32_t unit = std::max(1, frameBytes_);
    // A video run codes the pictures the source held when the campaign started, no more,
    // and only those it still holds whole: a reader fills a picture cut short by the end.
    const int64_t whole =
        videoRun ? std::min(SequenceLayoutOf(*sourceFile_, frameBytes_).PictureCount(total),
                            sourcePictures_)
                 : total / unit;
    const auto pictures = static_cast<int32_t>(std::min<int64_t>(whole, INT32_MAX));
    sourceFile_->SeekToStart();
    BeginRun(pictures);

    const int32_t inputBytes = videoRun ? codecBlock_.inputBufferBytes : audioInputBytes();
    // The library writes a whole coded picture whatever room it is told of, so a video run's
    // buffer holds the longest one it can write; the codec block keeps the size it reports.
    const int32_t outputBytes =
        videoRun
            ? std::max(codecBlock_.outputBufferBytes,
                       EncoderOutputBytes({codecBlock_.encoder.width, codecBlock_.encoder.height}))
            : audioOutputBytes();
    std::vector<uint8_t> inputBuffer(static_cast<size_t>(std::max(0, inputBytes)));
    std::vector<uint8_t> outputBuffer(static_cast<size_t>(std::max(0, outputBytes)));
    MediaSample input{0, inputBuffer.data(), inputBytes};
    MediaSample output{0, outputBuffer.data(), outputBytes};
    MediaSample auxiliary{0, nullptr, 0};
    if (videoRun && xvidEncoder_ != nullptr) {
        xvidEncoder_->SetOutputCapacity(static_cast<int32_t>(outputBuffer.size()));
    }

    if (videoRun) {
        const int32_t run = gopIndex_ * bitRateRunCount_ + bitRateIndex_;
        AddEncoderRunHeader(ports_.log, run, gopRunCount_ * bitRateRunCount_ - 1);
        if (observer_ != nullptr && heldOutput_ == nullptr && xvidEncoder_ != nullptr) {
            observer_->RunBegins(
                run, RdRowOfRun(gopIndex_, xvidEncoder_->GetParams(), 0.0, 0.0, 0.0, 0.0, 0));
        }
        gopTrace_ = "GOP: ";
        // One letter per picture at most, the held-back ones included, so the trace never
        // grows its storage during the run.
        gopTrace_.reserve(gopTrace_.size() + static_cast<size_t>(pictures) + 1);
    }
    ports_.log.ScrollToEnd();
    ShowTexts();
    csvEncoderPicture_ = 0;
    encoderCsvRows_.clear();
    csvWaitingReference_.reset();
    observedEncoderRows_ = 0;
    if (PictureRowsWanted() && xvidEncoder_ != nullptr) {
        csvEncoderStats_ = EncoderStats();
        csvReferencesLag_ = xvidEncoder_->GetParams().maxBFrames > 0;
        // Every picture and every held-back one, so the rows never grow their storage.
        encoderCsvRows_.reserve(static_cast<size_t>(pictures) + 1);
    }

    // Only whole pictures of the source are encoded, each exactly once: the loop stops
    // before a read that would find the end of the source or a partial picture.
    int32_t i = 0;
    int64_t bytesOut = 0;
    bool writable = true;
    while (!StopBetweenPictures() && i < pictures) {
        ShowFrame(i);
        const int32_t requested = inputBytes;
        input.length = reader->Read(inputBuffer.data(), requested);
        if (input.length != requested) {
            break;
        }
        output.length = outputBytes;
        const ProcessStatus status = processor->Process(&input, &output, &auxiliary);
        lastFrameType_ = processor->LastFrameType();
        // A failed call leaves nothing of the picture to use, whatever the buffer holds.
        if (videoRun && status == Ok && output.length < 0) {
            NoteEncoderFailure("picture " + std::to_string(i));
            break;
        }
        const int32_t produced = status == Ok ? output.length : 0;
        if (produced > 0) {
            writable = WriteOutput(render, output);
            bytesOut += produced;
        }
        ports_.progress.StepIt();
        ++i;
        if (videoRun) {
            AppendTrace();
            if (produced > 0) {
                WriteEncoderCsvRow(produced);
            }
        }
        ports_.log.ScrollToEnd();
        ShowTexts();
        if (!writable) {
            break;
        }
    }
    // Only an encoder that was given pictures can hold some back. Asking the library to
    // flush an instance that never saw one has crashed it.
    if (videoRun && writable && encoderFailure_.empty() && xvidEncoder_ != nullptr && i > 0) {
        DrainEncoder(render, output, outputBytes, pictures, bytesOut);
    }
    if (videoRun) {
        WriteEncoderCsvRows();
    }
    // A read that ends early (a damaged FRAME line, a source cut short while the campaign
    // runs) fails the run, so that no run codes fewer pictures than the others unsaid.
    if (videoRun && i < sourcePictures_ && writable && encoderFailure_.empty() &&
        stopRequested_ == 0 && !cancelRequested_) {
        const std::string why = sourceContainer_ ? sourceContainer_->ReadFailure() : "";
        encoderFailure_ = "Reading the source " + texts_.sourcePath +
                          (why.empty() ? " ended after " + std::to_string(i) + " of the " +
                                             std::to_string(sourcePictures_) +
                                             " whole pictures it held when the job started"
                                       : " failed: " + why);
    }
    // A Stop before the first picture is the user's choice; other failures say their own.
    if (videoRun && xvidEncoder_ != nullptr && i == 0 && writable && encoderFailure_.empty() &&
        stopRequested_ == 0 && !cancelRequested_) {
        emptyRun_ = "The source " + texts_.sourcePath + " holds no whole picture of " +
                    std::to_string(codecBlock_.encoder.width) + " x " +
                    std::to_string(codecBlock_.encoder.height);
    }
    CloseDestinationChecked();
    // Named before the results list it; a run on a worker is handed over in order.
    bool named = true;
    if (runStream_ && heldOutput_ == nullptr) {
        named = HandOverStream(
            *runStream_, failedWrites_.empty() && encoderFailure_.empty() && emptyRun_.empty());
    }
    if (videoRun) {
        // Stopped before the source ended: the figures stand for only part of the sequence.
        const bool stopped = i < pictures && (stopRequested_ != 0 || cancelRequested_);
        EncoderStatistics(i, bytesOut, stopped, named);
    }
    ports_.log.ScrollToEnd();
    ShowTexts();
    EndRun();
}

void ProcessingJob::DrainEncoder(CMediaRender* render, MediaSample& output, int32_t outputBytes,
                                 int32_t pictures, int64_t& bytesOut) {
    // The pictures the encoder held back for B-picture ordering; a bound on the calls
    // keeps a misbehaving codec from looping for ever.
    for (int32_t held = 0; held <= pictures; ++held) {
        output.length = outputBytes;
        if (xvidEncoder_->Drain(&output) != Ok || output.length <= 0) {
            if (output.length < 0) {
                NoteEncoderFailure("the pictures held back");
            }
            return;
        }
        bytesOut += output.length;
        lastFrameType_ = xvidEncoder_->LastFrameType();
        AppendTrace();
        WriteEncoderCsvRow(output.length);
        if (!WriteOutput(render, output)) {
            return;
        }
    }
}

void ProcessingJob::EncoderStatistics(int32_t pictures, int64_t bytesOut, bool stopped,
                                      bool named) {
    const PlanePsnr psnr = xvidEncoder_->GetPsnr();
    const EncoderRunFigures figures{pictures, bytesOut, xvidEncoder_->GetFrameRate(),
                                    psnr.y,   psnr.u,   psnr.v};
    AddEncoderSummary(ports_.log, profile_, gopTrace_, gopIndex_, figures,
                      [this](const std::string& text) { WriteReport(text); });
    RdRow row = RdRowOfRun(gopIndex_, xvidEncoder_->GetParams(),
                           AverageKbps(bytesOut, pictures, figures.frameRate), psnr.y, psnr.u,
                           psnr.v, pictures);
    row.stream = named ? KeptStream().value_or(std::string()) : std::string();
    row.stopped = stopped;
    AddRdRow(std::move(row));
}

CodecStats ProcessingJob::EncoderStats() const {
    return xvidEncoder_->GetParams().psnr;
}

void ProcessingJob::WriteEncoderCsvRow(int32_t bytes) {
    if (!PictureRowsWanted()) {
        return;
    }
    PictureCsv::Row row;
    row.run = gopIndex_ * bitRateRunCount_ + bitRateIndex_;
    row.picture = csvEncoderPicture_++;
    row.type = lastFrameType_ != nullptr ? GopTraceLetter(*lastFrameType_) : '\0';
    row.bytes = bytes;
    const CodecStats now = EncoderStats();
    if (csvReferencesLag_ && row.type != 'B') {
        // What this call reported belongs to the reference picture before this one.
        if (csvWaitingReference_) {
            SetPictureStats(csvEncoderStats_, now, encoderCsvRows_[*csvWaitingReference_]);
        }
        csvWaitingReference_ = encoderCsvRows_.size();
    } else {
        SetPictureStats(csvEncoderStats_, now, row);
    }
    csvEncoderStats_ = now;
    encoderCsvRows_.push_back(row);
    // The plots follow the run: every row before the reference still waiting for its
    // figures is complete. The file gets them all at the end, in order.
    ObserveEncoderRows(csvWaitingReference_.value_or(encoderCsvRows_.size()));
}

void ProcessingJob::ObserveEncoderRows(size_t end) {
    if (observer_ == nullptr || heldOutput_ != nullptr) {
        return;
    }
    for (; observedEncoderRows_ < end; ++observedEncoderRows_) {
        observer_->PictureMeasured(rowKind_, encoderCsvRows_[observedEncoderRows_]);
    }
}

void ProcessingJob::WriteEncoderCsvRows() {
    if (!PictureRowsWanted() || xvidEncoder_ == nullptr) {
        return;
    }
    // The end of the flush reported the last reference picture.
    if (csvWaitingReference_) {
        SetPictureStats(csvEncoderStats_, EncoderStats(), encoderCsvRows_[*csvWaitingReference_]);
    }
    SetDisplayPositionsOfCodingOrder(encoderCsvRows_);
    for (const PictureCsv::Row& row : encoderCsvRows_) {
        WriteCsvFileRow(row);
    }
    if (heldOutput_ == nullptr) {
        FlushPictureCsv();
    }
    ObserveEncoderRows(encoderCsvRows_.size());
    encoderCsvRows_.clear();
    csvWaitingReference_.reset();
    observedEncoderRows_ = 0;
}
