// The decoding run: the stream through the decoder, measured against the reference.
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "codec/CXvidDecoder.h"
#include "codec/DecoderEntry.h"
#include "codec/StreamProbe.h"
#include "codec/VolHeader.h"
#include "media/Y4mSource.h"
#include "workbench/FormatText.h"
#include "workbench/JobRunSupport.h"
#include "workbench/ProcessingJob.h"
#include "workbench/StatisticsLog.h"

using job_runs::kConversionDone;
using job_runs::ReadCount;
using job_runs::SetPictureStats;

namespace {

// Enough of a stream to hold its headers up to the first picture's size.
constexpr int32_t kProbeBytes = 65536;

// A run's buffer of a few MiB, left unfilled: zeroing it would touch every page before
// the run, which costs about as much as a tenth of the pictures' decoding. Only bytes a
// read or the decoder wrote are ever used.
class RunBuffer {
public:
    void Allocate(size_t size) {
        bytes_ = std::make_unique_for_overwrite<uint8_t[]>(size);
        size_ = size;
    }
    uint8_t* data() { return bytes_.get(); }
    const uint8_t* data() const { return bytes_.get(); }
    size_t size() const { return size_; }

private:
    std::unique_ptr<uint8_t[]> bytes_;
    size_t size_ = 0;
};

}  // namespace

struct ProcessingJob::RunBuffers {
    RunBuffer input;
    RunBuffer output;
    // Whether the stream's own header announces data partitioning.
    bool dataPartitioned = false;
};

void ProcessingJob::RunDecoder() {
    TakeTexts();
    if (!StartProcessors() || !AssembleEndpoints()) {
        return;
    }
    OpenPictureCsv(PictureCsv::DecodingPathFor(texts_.destinationPath),
                   codecBlock_.decoder.Prediction().PredictionRuns() ? PictureCsv::Kind::Prediction
                                                                     : PictureCsv::Kind::Decoding);
    if (ReportWriteFailure()) {
        ReleaseRun();
        return;
    }
    DecodeRun();
    ReleaseRun();
    ClosePictureCsv();
    if (!refusal_.empty()) {
        ports_.messages.ShowMessage(refusal_ + "!");
        return;
    }
    if (ReportWriteFailure() || cancelRequested_) {
        return;
    }
    ports_.messages.ShowMessage(kConversionDone);
    lastStartSucceeded_ = true;
}

void ProcessingJob::SizeDecodingBuffers(RunBuffers& buffers) const {
    int32_t inputBytes = codecBlock_.inputBufferBytes;
    int32_t outputBytes = codecBlock_.outputBufferBytes;
    // The stream's own header tells the picture size before anything is decoded, so that
    // pictures larger than the default buffers fit.
    std::vector<uint8_t> head(static_cast<size_t>(kProbeBytes));
    if (sourceFile_ && sourceFile_->SeekToStart()) {
        const int32_t got = ReadCount(sourceFile_->Read(head.data(), kProbeBytes));
        if (const auto geometry = ProbeStreamGeometry(head.data(), got)) {
            const int32_t pictureBytes = geometry->frameSize();
            outputBytes = std::max(outputBytes, pictureBytes);
            // A refill happens once half the input is consumed; the other half must hold
            // a whole coded picture, which is never larger than two raw ones.
            const int64_t wanted = std::min<int64_t>(int64_t{pictureBytes} * 4, INT32_MAX / 2);
            inputBytes = std::max(inputBytes, static_cast<int32_t>(wanted));
        }
        const std::optional<VideoObjectLayer> layer = FindVolHeader(head.data(), got);
        buffers.dataPartitioned = layer && layer->dataPartitioned;
        sourceFile_->SeekToStart();
    }
    // The decoder library reads a few bytes beyond the stream bytes it is given.
    buffers.input.Allocate(static_cast<size_t>(inputBytes) + kDecoderInputPadding);
    buffers.output.Allocate(static_cast<size_t>(outputBytes));
}

namespace {

// Moves the unconsumed bytes of a sample to the front of its buffer and reads behind
// them; answers the bytes read.
// capacity: the bytes of buffer that may hold data.
int32_t Refill(CDataReader& reader, RunBuffer& buffer, int32_t capacity, MediaSample& sample) {
    const int32_t kept = std::max(0, sample.length);
    if (kept > 0 && sample.data != buffer.data()) {
        std::memmove(buffer.data(), sample.data, static_cast<size_t>(kept));
    }
    const int32_t got = ReadCount(reader.Read(buffer.data() + kept, capacity - kept));
    sample.data = buffer.data();
    sample.length = kept + got;
    return got;
}

// The decoder library reads a few bytes past the stream bytes it is given; in a buffer
// left unfilled they would be undefined.
void ClearDecoderPadding(const MediaSample& stream) {
    std::fill_n(stream.data + std::max(0, stream.length), kDecoderInputPadding, uint8_t{0});
}

int32_t Consumed(const RunBuffer& buffer, const MediaSample& sample) {
    return static_cast<int32_t>(sample.data - buffer.data());
}

}  // namespace

void ProcessingJob::DecodeRun() {
    const bool videoRun = selection_.videoDecoderSelected;
    CDataReader* reader = videoRun ? videoReader_ : audioReader_;
    CMediaRender* render = videoRun ? videoRender_ : audioRender_;
    CMediaProcessor* processor = videoRun ? videoProcessor_.get() : audioProcessor_.get();
    if (reader == nullptr || processor == nullptr) {
        return;
    }
    refusal_.clear();
    RunBuffers buffers;
    SizeDecodingBuffers(buffers);
    if (sourceFile_) {
        sourceFile_->SeekToStart();
    }
    const int32_t limit = codecBlock_.decoder.maxFrames;
    BeginRun(limit);
    codedBytes_.Reset();
    if (xvidDecoder_ != nullptr) {
        xvidDecoder_->SetOutputCapacity(static_cast<int32_t>(buffers.output.size()));
        xvidDecoder_->MeasureAgainst(referenceSequence_ ? &*referenceSequence_ : nullptr);
    }

    const auto inputBytes = static_cast<int32_t>(buffers.input.size()) - kDecoderInputPadding;
    const int32_t firstRead = ReadCount(reader->Read(buffers.input.data(), inputBytes));
    bool streamEnded = firstRead < inputBytes;
    MediaSample input{0, buffers.input.data(), firstRead};
    // An MPEG-4 stream ends, for the run, where a stretch without start code begins to be too
    // long: input that is no stream would otherwise be decoded without end.
    std::optional<StartCodeStretch> stretch;
    if (videoRun && xvidDecoder_ != nullptr) {
        stretch.emplace();
    }
    const auto watchStretch = [&stretch, &input, &streamEnded](int32_t got) {
        if (!stretch) {
            return;
        }
        const uint8_t* fresh = input.data + input.length - got;
        const auto taken = static_cast<int32_t>(stretch->Take(fresh, static_cast<size_t>(got)));
        input.length -= got - taken;
        streamEnded = streamEnded || stretch->TooLong();
    };
    watchStretch(firstRead);
    ClearDecoderPadding(input);
    MediaSample output{0, buffers.output.data(), static_cast<int32_t>(buffers.output.size())};
    const int32_t half = inputBytes / 2;

    int32_t i = 0;
    bool writable = true;
    bool failed = false;
    while (!StopBetweenPictures() && i < limit) {
        ShowFrame(i);
        if (!streamEnded && Consumed(buffers.input, input) > half) {
            const int32_t got = Refill(*reader, buffers.input, inputBytes, input);
            streamEnded = got == 0;
            watchStretch(got);
            ClearDecoderPadding(input);
        }
        // A byte or less at the end of the stream holds no picture; calling the decoder
        // on it would measure the previous picture once more against the next reference.
        if (input.length <= 1 && streamEnded) {
            break;
        }
        const uint8_t* before = input.data;
        const int32_t lengthBefore = input.length;
        const CsvMark csvMark = MarkForCsv();
        const ProcessStatus status = processor->Process(&input, &output, nullptr);
        if (PictureRowsWanted()) {
            codedBytes_.Consumed(before,
                                 static_cast<size_t>(std::max(0, lengthBefore - input.length)),
                                 input.data, static_cast<size_t>(std::max(0, input.length)));
        }
        if (status != Ok || output.length <= 0) {
            failed = status != Ok;
            break;
        }
        // The output length keeps its value when a call brings out no picture, so the
        // buffer still holds the previous one then.
        if (xvidDecoder_ != nullptr && xvidDecoder_->LastPictureType() <= 0) {
            // The stream goes on only while the call used some of its bytes.
            const bool progressed = input.data != before || input.length != lengthBefore;
            if (progressed) {
                continue;
            }
            break;
        }
        writable = WriteOutput(render, output);
        WriteDecoderCsvRow(i, csvMark);
        ports_.progress.StepIt();
        ++i;
        ShowTexts();
        if (!writable) {
            break;
        }
    }
    // Only a run that went on until the cut lost pictures to it.
    const bool cutShort = stretch && stretch->TooLong() && writable && i < limit &&
                          stopRequested_ == 0 && !cancelRequested_;
    if (videoRun && writable && !failed && stopRequested_ == 0 && xvidDecoder_ != nullptr) {
        i = DrainDecoder(render, output, i, limit);
    }
    if (xvidDecoder_ != nullptr && xvidDecoder_->Refusal() != DecoderRefusal::kNone) {
        refusal_ = xvidDecoder_->RefusalText();
    } else if (cutShort) {
        refusal_ = StretchWithoutStartCodeText(texts_.sourcePath, stretch->StretchStart());
    } else if (videoRun && xvidDecoder_ != nullptr && i == 0 && limit > 0 && stopRequested_ == 0 &&
               !cancelRequested_) {
        // A limit of none, a Stop or a cancel is the user's choice; anything else that
        // ends the run before its first picture is the stream's fault.
        refusal_ = "The stream " + texts_.sourcePath + " holds no picture the decoder could decode";
    }
    CloseDestinationChecked();
    if (videoRun) {
        DecoderStatistics(i);
        if (buffers.dataPartitioned) {
            AddDataPartitioningWarning(ports_.log);
        }
        if (xvidDecoder_ != nullptr) {
            const RegionModeReport region = xvidDecoder_->RegionReport();
            AddRegionModeWarnings(ports_.log, region.problems);
            // Predictions were asked for and none could be made: no success to report.
            if (region.PredictedNone() && refusal_.empty()) {
                refusal_ = RegionModeFailureText(region);
            }
        }
        // A .y4m reference names its own picture size, and its reader reads nothing of
        // another size, so only a raw one can be of the wrong size unnoticed.
        if (compareEnabled_ != 0 && referenceFile_.IsOpen() && i > 0 &&
            !StartsWithY4mSignature(referenceFile_)) {
            AddReferenceSizeWarning(ports_.log, referencePath_, referenceFile_.GetLength(),
                                    xvidDecoder_->Geometry());
        }
    }
    if (xvidDecoder_ != nullptr) {
        // The mapping goes with the run.
        xvidDecoder_->MeasureAgainst(nullptr);
    }
    ports_.log.ScrollToEnd();
    ShowTexts();
    EndRun();
}

int32_t ProcessingJob::DrainDecoder(CMediaRender* render, MediaSample& output, int32_t written,
                                    int32_t limit) {
    while (written < limit) {
        const CsvMark mark = MarkForCsv();
        if (xvidDecoder_->Drain(&output) != Ok || output.length <= 0) {
            break;
        }
        const bool writable = WriteOutput(render, output);
        WriteDecoderCsvRow(written, mark);
        ports_.progress.StepIt();
        ++written;
        if (!writable) {
            break;
        }
    }
    return written;
}

void ProcessingJob::DecoderStatistics(int32_t pictures) {
    const PlanePsnr psnr = xvidDecoder_->GetPsnr();
    AddDecoderSummary(ports_.log, profile_,
                      {pictures, psnr.y, psnr.u, psnr.v, xvidDecoder_->GetTimes()});
    if (compareEnabled_ != 0 && codecBlock_.decoder.Prediction().PredictionRuns()) {
        const FrameRepeatStats& repeat = xvidDecoder_->GetFrameRepeat();
        AddFrameRepeatGain(ports_.log, repeat);
        AddPredictionAlignment(ports_.log, codecBlock_.decoder.framesAhead,
                               xvidDecoder_->MeasuredSteps(), repeat.beyondReference);
    }
    if (compareEnabled_ != 0) {
        AddSsimSummary(ports_.log, xvidDecoder_->GetSsim(),
                       codecBlock_.decoder.Prediction().PredictionRuns()
                           ? std::optional(xvidDecoder_->GetFrameRepeat())
                           : std::nullopt);
    }
}

ProcessingJob::CsvMark ProcessingJob::MarkForCsv() const {
    if (!PictureRowsWanted() || xvidDecoder_ == nullptr) {
        return {};
    }
    return {xvidDecoder_->GetSettings().psnr, xvidDecoder_->GetTimes(),
            xvidDecoder_->GetFrameRepeat()};
}

void ProcessingJob::WriteDecoderCsvRow(int32_t picture, const CsvMark& before) {
    if (!PictureRowsWanted()) {
        return;
    }
    const CsvMark now = MarkForCsv();
    PictureCsv::Row row;
    row.picture = picture;
    row.type = GopTraceLetter(xvidDecoder_->LastPictureType());
    row.bytes = codedBytes_.TakeFor(row.type);
    SetPictureStats(before.psnr, now.psnr, row);
    if (now.frameRepeat.pictures == before.frameRepeat.pictures + 1) {
        row.repeatPsnrY = now.frameRepeat.sumRepeatY - before.frameRepeat.sumRepeatY;
    }
    if (const int64_t shown = xvidDecoder_->LastPlacement().position; shown >= 0) {
        row.displayPicture = shown;
    }
    if (const int64_t measured = xvidDecoder_->LastMeasuredPosition(); measured >= 0) {
        row.measuredPicture = measured;
    }
    row.ssim = xvidDecoder_->LastSsim();
    row.repeatSsim = xvidDecoder_->LastRepeatSsim();
    // The accumulator grows by the stage times of this picture's decode calls.
    PredictionTimes& t = row.times;
    t.predTotalMs = now.times.predTotalMs - before.times.predTotalMs;
    t.preprocessingMs = now.times.preprocessingMs - before.times.preprocessingMs;
    t.mvPredictionMs = now.times.mvPredictionMs - before.times.mvPredictionMs;
    t.temporalMs = now.times.temporalMs - before.times.temporalMs;
    t.overlapMs = now.times.overlapMs - before.times.overlapMs;
    t.holeFillMs = now.times.holeFillMs - before.times.holeFillMs;
    WriteCsvRow(row);
}
