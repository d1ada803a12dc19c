/*
 * Takes a job from the form's selection to open files and back. Confirming the settings creates
 * the processor, reads its options and refreshes the form, which also fixes the destination type
 * for the video codecs. A run then needs its files opened and wrapped in a reader and a render,
 * and its processor started with that run's settings. All these steps share selection_, where the
 * first flag set in the order video encoder, video decoder, audio encoder, audio decoder decides,
 * and only entry 0 of each list has a processor behind it. ReleaseRun undoes one run and keeps the
 * processors, while ReleaseAll drops them too.
 */
#include "workbench/ProcessingJob.h"

#include <cerrno>
#include <cstring>

#include "codec/CG729Decoder.h"
#include "codec/CG729Encoder.h"
#include "codec/CXvidDecoder.h"
#include "codec/CXvidEncoder.h"
#include "media/FileEndpoints.h"
#include "workbench/AlgorithmNames.h"
#include "workbench/JobRunSupport.h"
#include "workbench/ProfileKeys.h"
#include "workbench/StatisticsLog.h"

namespace keys = profile_keys;

namespace {

// Copying the bytes avoids reading the block through an int32_t pointer, which alignment and
// aliasing rules could forbid. Word 1 starts at byte 4. The index is not checked, so the caller
// must stay within the block.
int32_t BlockWord(const G729SettingsBlock& block, size_t word) {
    int32_t value = 0;
    std::memcpy(&value, block.data() + word * sizeof(int32_t), sizeof(value));
    return value;
}

void SetBlockWord(G729SettingsBlock& block, size_t word, int32_t value) {
    std::memcpy(block.data() + word * sizeof(int32_t), &value, sizeof(value));
}

}  // namespace

// The profile is held by reference, so it must outlive the job.
ProcessingJob::ProcessingJob(JobPorts ports, ProfileOverlay& profile, const SourceHandover& source)
    : ports_(ports), profile_(profile), source_(source) {}

// Left to member destruction, destinationFile_ would go before renderContainer_, the writer opened
// on it, because it is declared later. ReleaseAll drops the writer first.
ProcessingJob::~ProcessingJob() {
    ReleaseAll();
}

// After ReadAudioOptions has succeeded this is 160 for an encoder and 320 for a decoder;
// audioOutputBytes gives the other of the two.
int32_t ProcessingJob::audioInputBytes() const {
    return BlockWord(audioBlock_, 0);
}

int32_t ProcessingJob::audioOutputBytes() const {
    return BlockWord(audioBlock_, 1);
}

void ProcessingJob::TakeTexts() {
    ports_.form.TakeTexts(texts_);
}

void ProcessingJob::ShowTexts() {
    ports_.form.ShowTexts(texts_);
}

void ProcessingJob::OnInitialUpdate() {
    texts_.sourcePath = source_.path;
    texts_.sourceTypeTag = source_.typeTag;
    texts_.destinationTypeTag = "TBD";
    texts_.destinationPath =
        profile_.GetProfileString(keys::kJobSection, keys::kDestinationFile, "");
    ShowTexts();
    ApplyMediaFileTag(texts_.sourceTypeTag, sourceType_);
    // A single run until options ask for a campaign of several rates or GOP structures.
    bitRateRunCount_ = 1;
    gopRunCount_ = 1;
    stopRequested_ = 0;
    ports_.progress.SetPos(0);
    ports_.progress.SetColours({0x015AB3, 0xCFE7FF, 0x015AB3, 0xCFE7FF});
    RefreshForm();
    // Cleared only after RefreshForm, which may itself have added an algorithm's heading to the
    // log.
    ports_.log.Clear();
    ports_.log.AddLine("No algorithms is specified!");
}

ProcessingJob::SettingDialog ProcessingJob::OnSetting() {
    TakeTexts();
    // The tag shown in the form decides here, not sourceType_.
    if (texts_.sourceTypeTag == MediaFileTag(VIDEO_YUV_FILE)) {
        return SettingDialog::Encoders;
    }
    if (texts_.sourceTypeTag == MediaFileTag(VIDEO_MP4U_FILE)) {
        return SettingDialog::Decoders;
    }
    return SettingDialog::None;
}

// The order matters. CreateProcessors assigns nothing for an index other than 0, so without the
// release the previous algorithm's processor would stay in place. ReadOptions works on the new
// processor, and RefreshForm lists the resulting values.
void ProcessingJob::OnSettingConfirmed() {
    ReleaseAll();
    CreateProcessors();
    ReadOptions();
    RefreshForm();
}

void ProcessingJob::OnDestination(const std::string& path) {
    // Takes what the user has typed first, since ShowTexts below writes every text back and would
    // otherwise undo edits not yet taken.
    TakeTexts();
    texts_.destinationPath = path;
    profile_.WriteProfileString(keys::kJobSection, keys::kDestinationFile, path);
    ShowTexts();
}

// An index other than 0 creates nothing and reports nothing; StartProcessors and AssembleEndpoints
// then answer true without doing any work.
void ProcessingJob::CreateProcessors() {
    const AlgorithmSelection& s = selection_;
    if (s.videoEncoderSelected) {
        if (s.videoEncoderIndex == 0) {
            auto encoder = std::make_unique<CXvidEncoder>();
            // The typed pointer is taken before the move empties the local one. It does not own
            // the codec and is valid only while videoProcessor_ holds it.
            xvidEncoder_ = encoder.get();
            codecBlock_.encoder = encoder->GetParams();
            videoProcessor_ = std::move(encoder);
        }
    } else if (s.videoDecoderSelected) {
        if (s.videoDecoderIndex == 0) {
            auto decoder = std::make_unique<CXvidDecoder>();
            xvidDecoder_ = decoder.get();
            codecBlock_.decoder = decoder->GetSettings();
            videoProcessor_ = std::move(decoder);
        }
    } else if (s.audioEncoderSelected) {
        if (s.audioEncoderIndex == 0) {
            auto encoder = std::make_unique<CG729Encoder>();
            audioBlock_ = encoder->GetSettingsBlock();
            audioProcessor_ = std::move(encoder);
        }
    } else if (s.audioDecoderSelected) {
        if (s.audioDecoderIndex == 0) {
            auto decoder = std::make_unique<CG729Decoder>();
            audioBlock_ = decoder->GetSettingsBlock();
            audioProcessor_ = std::move(decoder);
        }
    }
}

// Audio processors are started here, when the settings are read; StartProcessors does not start
// them again. If there is none or it fails to start, frameBytes_ and the block keep their earlier
// values.
void ProcessingJob::ReadAudioOptions(bool encoder) {
    if (!audioProcessor_ || !audioProcessor_->Start(0)) {
        return;
    }
    frameBytes_ = 160;
    // Word 0 is the input size and word 1 the output size, so a decoder has the encoder's 160 and
    // 320 swapped.
    SetBlockWord(audioBlock_, 0, encoder ? 160 : 320);
    SetBlockWord(audioBlock_, 1, encoder ? 320 : 160);
}

void ProcessingJob::ReadOptions() {
    const AlgorithmSelection& s = selection_;
    if (s.videoEncoderSelected) {
        if (s.videoEncoderIndex == 0) {
            ReadEncoderOptions();
        }
    } else if (s.videoDecoderSelected) {
        if (s.videoDecoderIndex == 0) {
            ReadDecoderOptions();
        }
    } else if (s.audioEncoderSelected) {
        if (s.audioEncoderIndex == 0) {
            ReadAudioOptions(true);
        }
    } else if (s.audioDecoderSelected) {
        if (s.audioDecoderIndex == 0) {
            ReadAudioOptions(false);
        }
    }
}

// A type without a tag leaves the form's tag empty.
void ProcessingJob::SetDestinationType(MediaFileType type) {
    destinationType_ = type;
    texts_.destinationTypeTag = std::string(MediaFileTag(type).value_or(""));
}

// Audio and video are looked at separately, so both texts are always set, with "N/A" for the side
// not selected. Each call adds the headings to the log again.
void ProcessingJob::RefreshForm() {
    const AlgorithmSelection& s = selection_;
    if (s.audioEncoderSelected) {
        texts_.audioAlgorithmText = NameAt(kAudioEncoderNames, s.audioEncoderIndex);
        if (s.audioEncoderIndex == 0) {
            AddG729EncoderHeading(ports_.log);
        }
    } else if (s.audioDecoderSelected) {
        texts_.audioAlgorithmText = NameAt(kAudioDecoderNames, s.audioDecoderIndex);
        if (s.audioDecoderIndex == 0) {
            AddG729DecoderHeading(ports_.log);
        }
    } else {
        texts_.audioAlgorithmText = "N/A";
    }
    if (s.videoEncoderSelected) {
        texts_.videoAlgorithmText = NameAt(kVideoEncoderNames, s.videoEncoderIndex);
        if (s.videoEncoderIndex == 0) {
            // OpenFileRender is later given this type, so RefreshForm has to run before a video
            // run's endpoints are assembled.
            SetDestinationType(VIDEO_MP4U_FILE);
            const XvidEncoderParams& p = codecBlock_.encoder;
            AddEncoderOptionListing(
                ports_.log, profile_,
                {p.width, p.height, p.bitRates[0], p.useAssembly, p.cpuType, romCodePath_});
        }
    } else if (s.videoDecoderSelected) {
        texts_.videoAlgorithmText = NameAt(kVideoDecoderNames, s.videoDecoderIndex);
        if (s.videoDecoderIndex == 0) {
            SetDestinationType(VIDEO_YUV_FILE);
            AddDecoderHeading(ports_.log);
        }
    } else {
        texts_.videoAlgorithmText = "N/A";
    }
    // The "none" mode is handled apart, so it is never used as an index into the names.
    texts_.workModeText = s.workMode == kWorkModeNone
                              ? std::string("N/A")
                              : std::string(NameAt(kWorkModeNames, s.workMode));
    ports_.log.ScrollToEnd();
    ShowTexts();
}

// True also when there is nothing to start, as for a video index other than 0 or a missing video
// processor. Only a failed video start or an empty selection gives false.
bool ProcessingJob::StartProcessors() {
    const AlgorithmSelection& s = selection_;
    if (s.videoEncoderSelected || s.videoDecoderSelected) {
        const bool encoder = s.videoEncoderSelected;
        if ((encoder ? s.videoEncoderIndex : s.videoDecoderIndex) != 0 || !videoProcessor_) {
            return true;
        }
        // The run's rate and GOP indices have to reach the encoder before Start, so the campaign
        // must set both before calling this.
        if (encoder) {
            xvidEncoder_->PrepareCampaignStep(bitRateIndex_, gopIndex_);
        } else {
            xvidDecoder_->PrepareRun();
        }
        return videoProcessor_->Start(0);
    }
    return s.audioEncoderSelected || s.audioDecoderSelected;
}

// On failure the reference file is closed again, so a refused run leaves neither the reference nor
// the destination open. runStream_ must already be set if the run writes under a temporary name.
bool ProcessingJob::PrepareFiles() {
    TakeTexts();
    sourceFile_ = source_.file;
    if (compareEnabled_ != 0) {
        if (referenceFile_.Open(referencePath_) != FileOk) {
            ports_.messages.ShowMessage(job_runs::NamingTheFile(
                "Failed to open the original sequence file!", referencePath_, errno));
            return false;
        }
        // Only decoding runs read the reference through a mapping; an encoding run just has the
        // file opened.
        if (selection_.videoDecoderSelected && !MapReference()) {
            referenceFile_.Close();
            return false;
        }
    }
    if (!texts_.destinationPath.empty()) {
        // Creating the destination truncates it: a destination that is one of the run's
        // inputs would be destroyed before it is read.
        if (RefuseInputAsDestination()) {
            referenceFile_.Close();
            return false;
        }
        // A folder is no name a stream is written under elsewhere first, so it fails here.
        const std::string written = runStream_ ? runStream_->written : texts_.destinationPath;
        if (destinationFile_.Open(written, true) != FileOk) {
            // Named as the user named it, not by the temporary name it is written under.
            ports_.messages.ShowMessage(job_runs::NamingTheFile(
                "Create Dst File error\n", runStream_ ? runStream_->name : written, errno));
            referenceFile_.Close();
            return false;
        }
    }
    // Reached only once the destination is open or was left empty, so a path refused above is not
    // stored here.
    profile_.WriteProfileString(keys::kJobSection, keys::kDestinationFile, texts_.destinationPath);
    return true;
}

bool ProcessingJob::MapReference() {
    std::string why;
    referenceSequence_ = ReferenceSequence::Map(referenceFile_, why);
    if (!referenceSequence_) {
        ports_.messages.ShowMessage("Failed to open the original sequence file!\n" +
                                    referencePath_ + ": " + why);
    }
    return referenceSequence_.has_value();
}

// Needs sourceFile_ set and the reference opened beforehand, as PrepareFiles does. A file that is
// both inputs is reported as the source.
bool ProcessingJob::RefuseInputAsDestination() {
    // The path the user gave is tested, even when runStream_ makes the run write under another
    // name first.
    const std::string& destination = texts_.destinationPath;
    std::string input;
    if (sourceFile_ && sourceFile_->IsSameFile(destination)) {
        input = "the source " + texts_.sourcePath;
    } else if (referenceFile_.IsSameFile(destination)) {
        input = "the original sequence " + referencePath_;
    } else {
        return false;
    }
    ports_.messages.ShowMessage("The destination " + destination + " is " + input +
                                "! Choose another destination.");
    return true;
}

// True does not promise endpoints: with nothing selected, or an index other than 0, no file is
// opened and the reader and render pointers stay as they were.
bool ProcessingJob::AssembleEndpoints() {
    const AlgorithmSelection& s = selection_;
    const bool video = s.videoEncoderSelected || s.videoDecoderSelected;
    int32_t index = 0;
    if (s.videoEncoderSelected) {
        index = s.videoEncoderIndex;
    } else if (s.videoDecoderSelected) {
        index = s.videoDecoderIndex;
    } else if (s.audioEncoderSelected) {
        index = s.audioEncoderIndex;
    } else if (s.audioDecoderSelected) {
        index = s.audioDecoderIndex;
    } else {
        return true;
    }
    if (index != 0) {
        return true;
    }
    if (!PrepareFiles()) {
        return false;
    }
    if (!sourceFile_) {
        // A job without a source file has nothing to read; it runs over an empty input.
        sourceFile_ = std::make_shared<SourceFile>();
    }
    // The decoder knows the picture size once it has decoded a picture, which is when a
    // .y4m destination first asks for it.
    renderContainer_ = OpenFileRender(
        destinationFile_, video, destinationType_, texts_.destinationPath,
        [this] { return xvidDecoder_ != nullptr ? xvidDecoder_->Geometry() : FrameGeometry{}; });
    if (video) {
        const bool encoding = s.videoEncoderSelected;
        // The picture size comes from the settings block, so the processor must have been created
        // and its options read before this; audio passes 0 by 0.
        const int32_t width = encoding ? codecBlock_.encoder.width : codecBlock_.decoder.width;
        const int32_t height = encoding ? codecBlock_.encoder.height : codecBlock_.decoder.height;
        sourceContainer_ = OpenFileReader(*sourceFile_, sourceType_, width, height);
        // Readers and renders belong to their containers. These pointers are only borrowed and
        // must be cleared whenever the containers are reset.
        videoReader_ = sourceContainer_->videoReader();
        videoRender_ = renderContainer_->VideoRender();
    } else {
        sourceContainer_ = OpenFileReader(*sourceFile_, sourceType_, 0, 0);
        audioReader_ = sourceContainer_->audioReader();
        audioRender_ = renderContainer_->AudioRender();
    }
    return true;
}

void ProcessingJob::CloseFiles() {
    if (destinationFile_.IsOpen()) {
        destinationFile_.Close();
    }
    // The mapping was made from referenceFile_, so it goes before that file is closed.
    referenceSequence_.reset();
    if (compareEnabled_ != 0 && referenceFile_.IsOpen()) {
        referenceFile_.Close();
    }
}

// The processors and their typed pointers stay, so the next run of a campaign can start them again
// with other settings.
void ProcessingJob::ReleaseRun() {
    sourceContainer_.reset();
    CloseFiles();
    renderContainer_.reset();
    videoReader_ = nullptr;
    audioReader_ = nullptr;
    videoRender_ = nullptr;
    audioRender_ = nullptr;
    // PrepareFiles reads this name, so a leftover would send the next run's output to the finished
    // run's stream.
    runStream_.reset();
}

// Can be called repeatedly, as the destructor does after earlier releases. The selection, texts
// and option blocks are kept.
void ProcessingJob::ReleaseAll() {
    audioProcessor_.reset();
    videoProcessor_.reset();
    // Both pointed into the video processor just destroyed. The render's geometry callback tests
    // xvidDecoder_, so clearing it before the containers go makes a late call answer an empty
    // geometry instead of using a dead decoder.
    xvidEncoder_ = nullptr;
    xvidDecoder_ = nullptr;
    lastFrameType_ = nullptr;
    sourceContainer_.reset();
    renderContainer_.reset();
    CloseFiles();
    videoReader_ = nullptr;
    audioReader_ = nullptr;
    videoRender_ = nullptr;
    audioRender_ = nullptr;
}
