// Reading a job's codec options from the profile. Each reader passes its own defaults,
// which are not always those of the configuration dialogs.
#include <algorithm>

#include "codec/CXvidDecoder.h"
#include "codec/CXvidEncoder.h"
#include "settings/ParseIntegerText.h"
#include "workbench/NumberedKey.h"
#include "workbench/ProcessingJob.h"
#include "workbench/ProfileKeys.h"

namespace keys = profile_keys;

namespace {

constexpr int32_t kDecoderBufferBytes = 2097152;
constexpr int64_t kMostRunsPerAxis = 10;

// A campaign runs 1 to 10 bit rates and GOP structures: the stored entry of a list of "1" to
// "10" plus one. An entry that matches no list entry is stored as -1, and the profile may
// hold anything, so the count is kept to that range.
int32_t RunCount(int32_t storedEntry) {
    // The sum is taken in 64 bits so that the largest stored entry cannot overflow. A stored 0
    // gives 1 run and 9 gives 10, while -1 is raised to 1 and 25 is cut to 10.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{storedEntry} + 1, 1, kMostRunsPerAxis));
}

}  // namespace

// Needs the encoder that CreateProcessors made, since xvidEncoder_ is used without a check. The
// block already holds that encoder's own parameters, so a field not set here keeps its value.
void ProcessingJob::ReadEncoderOptions() {
    const auto option = [this](std::string_view key, int32_t fallback) {
        return profile_.GetProfileInt(keys::kAdvanceSection, key, fallback);
    };
    XvidEncoderParams& p = codecBlock_.encoder;
    p.useAssembly = option(keys::kOptimization, 0);
    keepStreams_ = option(keys::kKeepStreams, 0) != 0;
    p.cpuType = option(keys::kVisionProcessor, 0);
    romCodePath_ = profile_.GetProfileString(keys::kAdvanceSection, keys::kRomCodeFile, "");
    p.extraStats = option(keys::kShowAveragePsnr, 0);

    p.singlePassMode = option(keys::kSinglePassMode, 0);
    // Set before the mode is looked at, so that leaving campaign mode does not keep the run count
    // of an earlier campaign.
    bitRateRunCount_ = 1;
    // Mode 1 puts its single rate in slot 0. Mode 2 leaves slot 0 alone and fills the slots from
    // 1, with the key numbers as indexes.
    if (p.singlePassMode == 1) {
        p.bitRates[0] = ParseIntegerText(
            profile_.GetProfileString(keys::kAdvanceSection, BitRateKey(0), keys::kDefaultBitRate));
    } else if (p.singlePassMode == 2) {
        // A missing amount reads as 1, which means two runs. The loop below still loads the whole
        // list of rates, whatever the count.
        bitRateRunCount_ = RunCount(option(keys::kSinglePassAmount, 1));
        for (int k = 1; k <= kCampaignBitRates; ++k) {
            p.bitRates[static_cast<size_t>(k)] = ParseIntegerText(profile_.GetProfileString(
                keys::kAdvanceSection, BitRateKey(k), keys::kDefaultBitRate));
        }
    }

    p.gopMode = option(keys::kGopStructMode, 0);
    gopRunCount_ = 1;
    if (p.gopMode != 0) {
        gopRunCount_ = RunCount(option(keys::kGopTestingAmount, 0));
        for (int k = 1; k <= kGopStoredPatterns; ++k) {
            // Keys count from 1 and slots from 0, so GOP key 3 fills slot 2. The length is read
            // before the pattern because the parser is given it.
            const auto slot = static_cast<size_t>(k - 1);
            p.gopLengths[slot] = option(GopLengthKey(k), 0);
            p.gopPatterns[slot] =
                ParseGopPattern(profile_.GetProfileString(keys::kAdvanceSection, GopFormatKey(k),
                                                          keys::kDefaultGopFormat),
                                p.gopLengths[slot]);
        }
    }

    p.maxFrames = option(keys::kMaxFramesEncode, 9999);
    // The picture size comes from the source handed to the job, not from the profile.
    p.width = source_.format.width;
    p.height = source_.format.height;
    const FrameGeometry geometry{p.width, p.height};
    frameBytes_ = geometry.frameSize();
    codecBlock_.frameBytes = frameBytes_;
    codecBlock_.inputBufferBytes = frameBytes_;
    // Three bytes per pixel, multiplied in 64 bits before the result is narrowed: 352 by 288 gives
    // 304128.
    codecBlock_.outputBufferBytes = static_cast<int32_t>(int64_t{p.width} * p.height * 3);
    xvidEncoder_->SetParams(p);
}

// Needs the decoder from CreateProcessors, whose own settings are already in the block.
void ProcessingJob::ReadDecoderOptions() {
    const auto option = [this](std::string_view key) {
        return profile_.GetProfileInt(keys::kAdvanceSection, key, 0);
    };
    XvidSettings& s = codecBlock_.decoder;
    compareEnabled_ = option(keys::kDecoderStatistics);
    s.psnrEnabled = compareEnabled_;
    if (compareEnabled_ != 0) {
        // Read only for a comparison; otherwise an older path may stay here, but PrepareFiles
        // opens it only when comparing.
        referencePath_ =
            profile_.GetProfileString(keys::kAdvanceSection, keys::kOriginalSequence, "");
    }
    s.predictionMode = option(keys::kPredictionMode);
    s.framesAhead = option(keys::kFramesAhead);
    s.mvAlgorithm = option(keys::kMvAlgorithm);
    s.temporalMode = option(keys::kTemporalMode);
    s.spatialMode = option(keys::kSpatialMode);
    s.textureMode = option(keys::kTextureMode);
    s.codingModePrediction = option(keys::kCodingModePrediction);
    s.linearInterp = option(keys::kLinearInterp);
    s.sequenceFolder = profile_.GetProfileString(keys::kAdvanceSection, keys::kSequenceFolder,
                                                 keys::kDefaultSequenceFolder);
    // Read directly because the helper above has a fixed default of 0, and a missing limit must
    // give 89.
    s.maxFrames = profile_.GetProfileInt(keys::kAdvanceSection, keys::kMaxFramesDecode, 89);
    s.useAssembly = option(keys::kDecoderOptimization);
    xvidDecoder_->SetSettings(s);
    // Nothing above reads a width or height, so this size rests on the settings taken over from
    // the decoder.
    frameBytes_ = FrameGeometry{s.width, s.height}.frameSize();
    codecBlock_.frameBytes = frameBytes_;
    codecBlock_.inputBufferBytes = kDecoderBufferBytes;
    codecBlock_.outputBufferBytes = kDecoderBufferBytes;
}
