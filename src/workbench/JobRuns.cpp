// Start and Stop of a job: the encoder campaign, the decoding run and the file copy, with
// their loops, progress and statistics.
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "codec/CXvidDecoder.h"
#include "codec/CXvidEncoder.h"
#include "codec/DecoderEntry.h"
#include "codec/StreamProbe.h"
#include "codec/VolHeader.h"
#include "workbench/AlgorithmNames.h"
#include "workbench/FormatText.h"
#include "workbench/NumberedKey.h"
#include "workbench/ProcessingJob.h"
#include "workbench/ProfileKeys.h"
#include "workbench/StatisticsLog.h"

namespace keys = profile_keys;

namespace {

constexpr int32_t kCopyBlockBytes = 1000;
constexpr const char* kConversionDone = "Multi-Media Conversion is done!";
// Enough of a stream to hold its headers up to the first picture's size.
constexpr int32_t kProbeBytes = 65536;
constexpr int32_t kMaxRunsPerAxis = 10;

int32_t ReadCount(int32_t answer) {
    return answer < 0 ? 0 : answer;
}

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
    RunBuffer reference;
    // Bytes of reference sequence one measurement reads from the reference position.
    int32_t referenceNeed = 0;
    // Whether the stream's own header announces data partitioning.
    bool dataPartitioned = false;
};

bool ProcessingJob::SwitchOn(std::string_view key) const {
    return profile_.GetProfileInt(keys::kAdvanceSection, key, 0) != 0;
}

void ProcessingJob::OnStart() {
    failedWrite_.reset();
    lastStartSucceeded_ = false;
    cancelRequested_ = false;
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

void ProcessingJob::NoteWriteFailure(const std::string& path) {
    if (!failedWrite_) {
        failedWrite_ = path;
    }
}

bool ProcessingJob::ReportWriteFailure() {
    if (!failedWrite_) {
        return false;
    }
    ports_.messages.ShowMessage("Failed to write the file " + *failedWrite_ +
                                "! The disk may be full; the output is incomplete.");
    return true;
}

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

bool ProcessingJob::OpenReport() {
    if (!SwitchOn(keys::kShowToFile)) {
        return true;
    }
    TakeTexts();
    if (!reportFile_.Create(StatisticsReport::PathBeside(texts_.destinationPath))) {
        ports_.messages.ShowMessage("The file for post processing output cannot be open!");
        return false;
    }
    const XvidEncoderParams& p = codecBlock_.encoder;
    WriteReport("The Statistic Information File: \n\n");
    WriteReport("File Name: " + texts_.sourcePath + "\n\n");
    WriteReport(FormatText("Image Resolution --  Width: %d, Height: %d\n\n", p.width, p.height));
    if (p.gopMode != 0) {
        for (int k = 1; k <= std::min(gopRunCount_, kMaxRunsPerAxis); ++k) {
            const int32_t length =
                profile_.GetProfileInt(keys::kAdvanceSection, GopLengthKey(k), 0);
            const std::string format = profile_.GetProfileString(
                keys::kAdvanceSection, GopFormatKey(k), keys::kDefaultGopFormat);
            WriteReport(FormatText("GOP MODE: %d, Frames in GoP:%d, GOP Structure: ", k, length) +
                        format + "\n");
        }
    }
    return !failedWrite_;
}

void ProcessingJob::WriteReport(const std::string& text) {
    if (!SwitchOn(keys::kShowToFile) || !reportFile_.IsOpen()) {
        return;
    }
    if (!reportFile_.Write(text)) {
        NoteWriteFailure(reportFile_.path());
    }
}

void ProcessingJob::OpenPictureCsv(const std::string& path, PictureCsv::Kind kind) {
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
    if (pictureCsv_.IsOpen() && !pictureCsv_.Close()) {
        NoteWriteFailure(path);
    }
}

void ProcessingJob::WriteCsvRow(const PictureCsv::Row& row) {
    if (pictureCsv_.IsOpen() && !pictureCsv_.Write(row)) {
        NoteWriteFailure(pictureCsv_.path());
    }
}

void ProcessingJob::RunEncoderCampaign() {
    encoderFailure_.clear();
    emptyRun_.clear();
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
    for (gopIndex_ = 0; gopIndex_ < gopRunCount_ && !cancelRequested_; ++gopIndex_) {
        for (bitRateIndex_ = 0; bitRateIndex_ < bitRateRunCount_; ++bitRateIndex_) {
            ports_.runHook.BetweenRuns();
            if (cancelRequested_) {
                break;
            }
            TakeTexts();
            if (!StartProcessors() || !AssembleEndpoints()) {
                return;
            }
            EncodeRun();
            ReleaseRun();
            const bool encoderFailed = ReportEncoderFailure();
            if (ReportWriteFailure() || encoderFailed) {
                return;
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
            return;
        }
    }
    ClosePictureCsv();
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

void ProcessingJob::BeginRun(int32_t limit) {
    ports_.waitCursor.Begin();
    ports_.progress.SetPos(0);
    ports_.progress.SetStep(1);
    ports_.progress.SetRange(0, limit);
    stopRequested_ = 0;
}

void ProcessingJob::EndRun() {
    ports_.progress.SetPos(0);
    texts_.frameLabel = "Frame 0";
    ShowTexts();
    ports_.waitCursor.End();
}

void ProcessingJob::ShowFrame(int32_t index) {
    texts_.frameLabel = FormatText("Frame %d", index);
}

bool ProcessingJob::StopBetweenPictures() {
    ports_.runHook.BetweenPictures();
    // A run clears the stop flag when it starts; a cancel outlives it.
    return stopRequested_ != 0 || cancelRequested_;
}

bool ProcessingJob::WriteOutput(CMediaRender* render, const MediaSample& output) {
    if (render == nullptr || !destinationFile_.IsOpen()) {
        return true;
    }
    // The render answers false also for a stream type it does not write, which loses
    // nothing; only a write the host refused is a failure.
    render->Write(output.data, output.length);
    if (destinationFile_.LostWriteStatus() != FileOk) {
        NoteWriteFailure(texts_.destinationPath);
        return false;
    }
    return true;
}

void ProcessingJob::CloseDestinationChecked() {
    if (!destinationFile_.IsOpen()) {
        return;
    }
    if (destinationFile_.Close() != FileOk || destinationFile_.LostWriteStatus() != FileOk) {
        NoteWriteFailure(texts_.destinationPath);
    }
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
    const auto pictures = static_cast<int32_t>(std::min<int64_t>(total / unit, INT32_MAX));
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
        AddEncoderRunHeader(ports_.log, gopIndex_ * bitRateRunCount_ + bitRateIndex_,
                            gopRunCount_ * bitRateRunCount_ - 1);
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
    if (pictureCsv_.IsOpen() && xvidEncoder_ != nullptr) {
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
    // A Stop before the first picture is the user's choice; other failures say their own.
    if (videoRun && xvidEncoder_ != nullptr && i == 0 && writable && encoderFailure_.empty() &&
        stopRequested_ == 0 && !cancelRequested_) {
        emptyRun_ = "The source " + texts_.sourcePath + " holds no whole picture of " +
                    std::to_string(codecBlock_.encoder.width) + " x " +
                    std::to_string(codecBlock_.encoder.height);
    }
    CloseDestinationChecked();
    if (videoRun) {
        EncoderStatistics(i, bytesOut);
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

void ProcessingJob::EncoderStatistics(int32_t pictures, int64_t bytesOut) {
    const PlanePsnr psnr = xvidEncoder_->GetPsnr();
    const EncoderRunFigures figures{pictures, bytesOut, xvidEncoder_->GetFrameRate(),
                                    psnr.y,   psnr.u,   psnr.v};
    AddEncoderSummary(ports_.log, profile_, gopTrace_, gopIndex_, figures,
                      [this](const std::string& text) { WriteReport(text); });
}

void ProcessingJob::SizeDecodingBuffers(RunBuffers& buffers) const {
    int32_t inputBytes = codecBlock_.inputBufferBytes;
    int32_t outputBytes = codecBlock_.outputBufferBytes;
    int32_t pictureBytes = frameBytes_;
    // The stream's own header tells the picture size before anything is decoded, so that
    // pictures larger than the default buffers fit.
    std::vector<uint8_t> head(static_cast<size_t>(kProbeBytes));
    if (sourceFile_ && sourceFile_->SeekToStart()) {
        const int32_t got = ReadCount(sourceFile_->Read(head.data(), kProbeBytes));
        if (const auto geometry = ProbeStreamGeometry(head.data(), got)) {
            pictureBytes = geometry->frameSize();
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
    const XvidSettings& s = codecBlock_.decoder;
    const int64_t ahead = s.predictionMode != 0 ? std::max(0, s.framesAhead) : 0;
    const int64_t need = std::min<int64_t>(int64_t{pictureBytes} * (1 + ahead), INT32_MAX / 4);
    buffers.referenceNeed = static_cast<int32_t>(need);
    // The decoder library reads a few bytes beyond the stream bytes it is given.
    buffers.input.Allocate(static_cast<size_t>(inputBytes) + kDecoderInputPadding);
    buffers.output.Allocate(static_cast<size_t>(outputBytes));
    if (compareEnabled_ != 0) {
        buffers.reference.Allocate(static_cast<size_t>(std::max<int64_t>(inputBytes, need * 2)));
    }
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
    if (xvidDecoder_ != nullptr) {
        xvidDecoder_->SetOutputCapacity(static_cast<int32_t>(buffers.output.size()));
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
    MediaSample reference{0, nullptr, 0};
    bool referenceEnded = true;
    if (compareEnabled_ != 0 && referenceReader_ != nullptr) {
        const auto capacity = static_cast<int32_t>(buffers.reference.size());
        const int32_t got = ReadCount(referenceReader_->Read(buffers.reference.data(), capacity));
        reference = {0, buffers.reference.data(), got};
        referenceEnded = got < capacity;
    }
    const int32_t half = inputBytes / 2;
    const auto referenceHalf = static_cast<int32_t>(buffers.reference.size() / 2);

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
        if (reference.data != nullptr && !referenceEnded &&
            (Consumed(buffers.reference, reference) > referenceHalf ||
             reference.length < buffers.referenceNeed)) {
            referenceEnded = Refill(*referenceReader_, buffers.reference,
                                    static_cast<int32_t>(buffers.reference.size()), reference) == 0;
        }
        // A byte or less at the end of the stream holds no picture; calling the decoder
        // on it would measure the previous picture once more against the next reference.
        if (input.length <= 1 && streamEnded) {
            break;
        }
        const uint8_t* before = input.data;
        const int32_t lengthBefore = input.length;
        const CsvMark csvMark = MarkForCsv();
        const ProcessStatus status = processor->Process(&input, &output, &reference);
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
        WriteDecoderCsvRow(i, output.length, csvMark);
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
        i = DrainDecoder(render, output, reference, i, limit);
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
        if (compareEnabled_ != 0 && referenceFile_.IsOpen() && i > 0) {
            AddReferenceSizeWarning(ports_.log, referencePath_, referenceFile_.GetLength(),
                                    xvidDecoder_->Geometry());
        }
    }
    ports_.log.ScrollToEnd();
    ShowTexts();
    EndRun();
}

int32_t ProcessingJob::DrainDecoder(CMediaRender* render, MediaSample& output,
                                    MediaSample& reference, int32_t written, int32_t limit) {
    while (written < limit) {
        const CsvMark mark = MarkForCsv();
        if (xvidDecoder_->Drain(&output, &reference) != Ok || output.length <= 0) {
            break;
        }
        const bool writable = WriteOutput(render, output);
        WriteDecoderCsvRow(written, output.length, mark);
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
}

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

namespace {

// The PSNR of the one picture between two readings of an accumulator, when it was counted.
void SetPictureStats(const CodecStats& before, const CodecStats& after, PictureCsv::Row& row) {
    if (after.frames == before.frames + 1) {
        row.psnrY = after.sumY - before.sumY;
        row.psnrU = after.sumU - before.sumU;
        row.psnrV = after.sumV - before.sumV;
    }
}

}  // namespace

CodecStats ProcessingJob::EncoderStats() const {
    return xvidEncoder_->GetParams().psnr;
}

ProcessingJob::CsvMark ProcessingJob::MarkForCsv() const {
    if (!pictureCsv_.IsOpen() || xvidDecoder_ == nullptr) {
        return {};
    }
    return {xvidDecoder_->GetSettings().psnr, xvidDecoder_->GetTimes()};
}

void ProcessingJob::WriteEncoderCsvRow(int32_t bytes) {
    if (!pictureCsv_.IsOpen()) {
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
}

void ProcessingJob::WriteEncoderCsvRows() {
    if (!pictureCsv_.IsOpen() || xvidEncoder_ == nullptr) {
        return;
    }
    // The end of the flush reported the last reference picture.
    if (csvWaitingReference_) {
        SetPictureStats(csvEncoderStats_, EncoderStats(), encoderCsvRows_[*csvWaitingReference_]);
    }
    for (const PictureCsv::Row& row : encoderCsvRows_) {
        WriteCsvRow(row);
    }
    encoderCsvRows_.clear();
    csvWaitingReference_.reset();
}

void ProcessingJob::WriteDecoderCsvRow(int32_t picture, int32_t bytes, const CsvMark& before) {
    if (!pictureCsv_.IsOpen()) {
        return;
    }
    const CsvMark now = MarkForCsv();
    PictureCsv::Row row;
    row.picture = picture;
    row.type = GopTraceLetter(xvidDecoder_->LastPictureType());
    row.bytes = bytes;
    SetPictureStats(before.psnr, now.psnr, row);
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
