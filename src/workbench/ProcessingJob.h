#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/CodecStats.h"
#include "codec/CodedPictureBytes.h"
#include "codec/FrameRepeatStats.h"
#include "codec/G729SettingsBlock.h"
#include "media/CEFileSys.h"
#include "media/CMediaProcessor.h"
#include "media/FrameGeometry.h"
#include "media/MediaFileType.h"
#include "media/ReferenceSequence.h"
#include "media/SourceFile.h"
#include "media/SourceHandover.h"
#include "media/StreamEndpoints.h"
#include "workbench/AlgorithmSelection.h"
#include "workbench/CodecBlock.h"
#include "workbench/JobPorts.h"
#include "workbench/PictureCsv.h"
#include "workbench/ProfileOverlay.h"
#include "workbench/RdResults.h"
#include "workbench/RunObserver.h"
#include "workbench/StatisticsReport.h"

class CXvidDecoder;
class CXvidEncoder;

// A processing job: where the input comes from, where the output goes, which algorithm
// runs with which options, and the runs themselves. It has no widgets; a job form and the
// batch command drive the same object through its ports, so every run, log line and
// report has this one implementation.
class ProcessingJob {
public:
    // The job keeps its own copy of the handover, the share of the open source file
    // included, so a run never depends on the source window still being open.
    ProcessingJob(JobPorts ports, ProfileOverlay& profile, const SourceHandover& source);
    ProcessingJob(const ProcessingJob&) = delete;
    ProcessingJob& operator=(const ProcessingJob&) = delete;
    ~ProcessingJob();

    // The form is shown for the first time.
    void OnInitialUpdate();
    // Which selection dialog "Setting..." shows: the encoders for a raw sequence, the
    // decoders for an MPEG-4 stream, none for any other source. Takes the form texts.
    enum class SettingDialog { None, Encoders, Decoders };
    SettingDialog OnSetting();
    // What the selection dialogs fill.
    AlgorithmSelection& selection() { return selection_; }
    // A selection dialog was confirmed: new processors with the profile's options.
    void OnSettingConfirmed();
    // The user chose a destination file.
    void OnDestination(const std::string& path);
    void OnStart();
    // Ends the current run after its picture; a campaign goes on with its next run.
    void OnStop() { stopRequested_ = 1; }
    // Ends the whole Start after the current picture, as when the job's window closes or
    // the user interrupts the program: the current run ends with its statistics, no
    // further run starts, and the files written so far are kept as they stand. Start then
    // ends without saying it is done.
    void OnCancel() {
        cancelRequested_ = true;
        stopRequested_ = 1;
    }
    bool Cancelled() const { return cancelRequested_; }
    // How many runs of an encoder campaign go at once, each on a thread of its own; 0 for
    // one per processor core. With 1, the default, they go one after another. The log, the
    // report, the picture figures and the messages are those of runs one after another.
    void SetCampaignWorkers(int32_t workers) { campaignWorkers_ = workers; }

    // Whether the last Start ended with "Multi-Media Conversion is done!": every run could
    // start, coded or decoded a picture unless stopped first or limited to none, and every
    // file it wrote was written whole.
    bool LastStartSucceeded() const { return lastStartSucceeded_; }

    const JobTexts& texts() const { return texts_; }
    const CodecBlock& codecBlock() const { return codecBlock_; }
    int32_t frameBytes() const { return frameBytes_; }
    int32_t gopRunCount() const { return gopRunCount_; }
    int32_t bitRateRunCount() const { return bitRateRunCount_; }
    int32_t compareEnabled() const { return compareEnabled_; }
    const std::string& referencePath() const { return referencePath_; }
    int32_t audioInputBytes() const;
    int32_t audioOutputBytes() const;
    MediaFileType sourceType() const { return sourceType_; }
    MediaFileType destinationType() const { return destinationType_; }
    const StatisticsReport& report() const { return reportFile_; }
    CMediaProcessor* videoProcessor() const { return videoProcessor_.get(); }
    // The rate-distortion figures of the runs of the latest encoder campaign.
    const std::vector<RdRow>& rdRows() const { return rdRows_; }
    // Who is told of every measured picture and of the end of each run and campaign; null
    // for none. It must outlive the job's runs.
    void SetRunObserver(IRunObserver* observer) { observer_ = observer; }

    // The steps of "Setting..." and of every run, callable one by one.
    void CreateProcessors();
    void ReadOptions();
    void RefreshForm();
    bool StartProcessors();
    bool PrepareFiles();
    bool AssembleEndpoints();
    void ReleaseRun();
    void CloseFiles();
    void ReleaseAll();
    bool OpenReport();
    void WriteReport(const std::string& text);

private:
    friend class CampaignScheduler;
    struct RunBuffers;
    // What a run on a campaign's worker thread would write into the report and the picture
    // figures, held for the campaign to write in run order.
    struct HeldRunOutput {
        bool pictureRows = false;  // whether the campaign writes picture figures
        std::string report;
        std::vector<PictureCsv::Row> rows;
        std::vector<RdRow> rdRows;
    };

    void TakeTexts();
    void ShowTexts();
    // Says so and answers true when the destination is a file the run reads.
    // Maps the open reference file for a decoding run; false, with a message, when it
    // cannot be.
    bool MapReference();
    bool RefuseInputAsDestination();
    void ShowFrame(int32_t index);
    bool SwitchOn(std::string_view key) const;
    void SetDestinationType(MediaFileType type);
    void ReadEncoderOptions();
    void ReadDecoderOptions();
    void ReadAudioOptions(bool encoder);

    void RunEncoderCampaign();
    // The runs one after another; false when the campaign ended without its final steps.
    bool RunCampaignRuns();
    // Counts the source's whole pictures before the first run, and logs the bytes after
    // the last one.
    void CountSourcePictures();
    // The file run (gopIndex_, bitRateIndex_) writes when every run keeps its stream;
    // none when the runs write the destination. Asks the started encoder for the rate.
    std::optional<std::string> KeptStream();
    // Names the run's stream: its own file, or the destination. Until then it is written
    // under a temporary name, so that no end of the program, however abrupt, leaves a cut
    // stream under a name the results use.
    struct RunStream {
        std::string written;
        std::string name;
    };
    // Where run (counted from 0) writes its stream until it is handed over; none without a
    // destination.
    std::optional<RunStream> StreamOfRun(int32_t run);
    // A whole stream takes its name; one of a failed run is removed. Answers whether the
    // stream now goes by its name.
    bool HandOverStream(const RunStream& stream, bool whole);
    void RunDecoder();
    void RunFileCopy();

    // The common start and end of every run.
    void BeginRun(int32_t limit);
    void EndRun();
    // Calls the run hook, then answers whether a Stop has arrived.
    bool StopBetweenPictures();
    void EncodeRun();
    void DecodeRun();
    void DrainEncoder(CMediaRender* render, MediaSample& output, int32_t outputBytes,
                      int32_t pictures, int64_t& bytesOut);
    int32_t DrainDecoder(CMediaRender* render, MediaSample& output, int32_t written, int32_t limit);
    // Writes one output sample; false when the destination refused it.
    bool WriteOutput(CMediaRender* render, const MediaSample& output);
    void CloseDestinationChecked();
    void AppendTrace();
    // named: whether the run's stream goes by its name, for the results to list it.
    void EncoderStatistics(int32_t pictures, int64_t bytesOut, bool stopped, bool named);
    // Keeps a finished run's figures and writes RD.csv and BD.csv beside the report anew.
    void AddRdRow(RdRow row);
    // Hands the campaign's runs to the observer.
    void FinishRdResults();
    void DecoderStatistics(int32_t pictures);
    // The buffer sizes of a decoding run, from the stream's own header when it has one.
    void SizeDecodingBuffers(RunBuffers& buffers) const;

    // A failed write of a file ends the run; Start then names every such file, with the
    // system's reason when it is known.
    void NoteWriteFailure(const std::string& path, const std::string& reason = {});
    bool ReportWriteFailure();
    // A failed encoder call ends the run and the campaign; Start then says why.
    // what: the picture or pictures the failed call was coding.
    void NoteEncoderFailure(const std::string& what);
    bool ReportEncoderFailure();

    void OpenPictureCsv(const std::string& path, PictureCsv::Kind kind);
    void ClosePictureCsv();
    // Puts a handed-over run's rows into the file.
    void FlushPictureCsv();
    // A picture's figures to the CSV (or the held output) and to the observer.
    void WriteCsvRow(const PictureCsv::Row& row);
    void WriteCsvFileRow(const PictureCsv::Row& row);
    // Hands the observer the encoder's rows up to `end` that it has not had yet.
    void ObserveEncoderRows(size_t end);
    // Whether the runs work out each picture's figures: for the CSV or the observer.
    bool PictureRowsWanted() const;
    CodecStats EncoderStats() const;

    // The decoder's accumulators before a picture, to tell that picture's own figures.
    struct CsvMark {
        CodecStats psnr;
        PredictionTimes times;
        FrameRepeatStats frameRepeat;
    };
    CsvMark MarkForCsv() const;
    void WriteEncoderCsvRow(int32_t bytes);
    void WriteEncoderCsvRows();
    void WriteDecoderCsvRow(int32_t picture, const CsvMark& before);

    JobPorts ports_;
    ProfileOverlay& profile_;
    SourceHandover source_;

    JobTexts texts_;
    int32_t stopRequested_ = 0;
    bool cancelRequested_ = false;
    int32_t gopIndex_ = 0;
    int32_t bitRateIndex_ = 0;
    int32_t gopRunCount_ = 1;
    int32_t bitRateRunCount_ = 1;
    int32_t* lastFrameType_ = nullptr;
    std::string gopTrace_;
    StatisticsReport reportFile_;
    std::string referencePath_;
    std::string romCodePath_;
    AlgorithmSelection selection_;
    int32_t frameBytes_ = 0;
    // Whole pictures of the source when the campaign started: every run codes them all.
    int64_t sourcePictures_ = 0;

    std::unique_ptr<CMediaProcessor> videoProcessor_;
    std::unique_ptr<CMediaProcessor> audioProcessor_;
    // The video processor again, typed, for the operations only the codec provides.
    CXvidEncoder* xvidEncoder_ = nullptr;
    CXvidDecoder* xvidDecoder_ = nullptr;
    CDataReader* videoReader_ = nullptr;
    CDataReader* audioReader_ = nullptr;
    CMediaRender* videoRender_ = nullptr;
    CMediaRender* audioRender_ = nullptr;

    CodecBlock codecBlock_;
    G729SettingsBlock audioBlock_{};
    MediaFileType sourceType_ = VIDEO_RAW_FILE;
    MediaFileType destinationType_ = VIDEO_RAW_FILE;
    std::unique_ptr<AVFileReader> sourceContainer_;
    std::unique_ptr<AVFileWriter> renderContainer_;
    std::shared_ptr<SourceFile> sourceFile_;
    SourceFile referenceFile_;
    // The reference file mapped for a measured decoding run.
    std::optional<ReferenceSequence> referenceSequence_;
    CEFileSys destinationFile_{false};
    int32_t compareEnabled_ = 0;
    bool keepStreams_ = false;
    int32_t campaignWorkers_ = 1;
    // Set while the job runs a campaign's run on a worker thread.
    HeldRunOutput* heldOutput_ = nullptr;
    // Where the current run writes its stream instead of the destination, if elsewhere.
    std::optional<RunStream> runStream_;

    bool lastStartSucceeded_ = false;
    // The files whose writes failed during the current Start.
    struct WriteFailure {
        std::string path;
        std::string reason;
    };
    std::vector<WriteFailure> failedWrites_;
    // Why the decoder refused the stream in the latest run, if it did.
    std::string refusal_;
    // Why the encoder failed during the current Start, if it did.
    std::string encoderFailure_;
    // Why the latest encoding run coded no picture, when nothing but its input stopped it.
    std::string emptyRun_;
    PictureCsv pictureCsv_;
    // Encoder statistics before the latest picture, for its own PSNR in the CSV.
    CodecStats csvEncoderStats_;
    // Pictures of the current encoding run that reached the CSV.
    int32_t csvEncoderPicture_ = 0;
    // The rows of an encoding run, written when it ends: with B-pictures the library
    // reports a reference picture's squared errors only with the next reference picture
    // (or the end of the flush), so such a row waits for them.
    std::vector<PictureCsv::Row> encoderCsvRows_;
    std::optional<size_t> csvWaitingReference_;
    // The encoder rows the observer has had, from the first.
    size_t observedEncoderRows_ = 0;
    bool csvReferencesLag_ = false;
    std::vector<RdRow> rdRows_;
    // The coded bytes of each picture a decoding run brings out.
    CodedPictureBytes codedBytes_;
    IRunObserver* observer_ = nullptr;
    // What the rows of the current run measure.
    PictureCsv::Kind rowKind_ = PictureCsv::Kind::Encoding;
};
