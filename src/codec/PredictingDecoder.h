#pragma once

#include <xvid.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codec/DecoderEntry.h"
#include "codec/Ssim.h"
#include "codec/motion/CCodedMotionReader.h"
#include "codec/motion/VopDisplayClock.h"
#include "prediction/MotionHistory.h"
#include "prediction/PredictionEngine.h"
#include "prediction/PredictionSettings.h"

// One library decoder with the future frame prediction mode around it. With prediction on,
// every decoded P-VOP is replaced in the output by the picture the engine predicts
// framesAhead pictures later, and pictures come out in decoding order: the library is told
// before every I-, P-, S- and N-VOP that the stream has low delay, so it outputs each
// picture by the call that decodes it. The decoding itself, and the reference the library
// keeps, are never changed. A stream whose layer header cannot be rewritten keeps the
// library's delay, and its pictures go out unpredicted. With prediction off every call goes
// to the library unchanged.
class PredictingDecoder {
public:
    PredictingDecoder(void* library, const PredictionSettings& settings, MotionHistory& history,
                      RegionSideFiles& regionFiles);
    PredictingDecoder(const PredictingDecoder&) = delete;
    PredictingDecoder& operator=(const PredictingDecoder&) = delete;
    ~PredictingDecoder();

    // One decode call. Answers the library's result, or XVID_ERR_MEMORY when the
    // prediction's storage could not be had, after which the instance must be released.
    int Decode(DecodeCallRecord& call, xvid_dec_stats_t* stats);

    // Why the motion of the latest P-VOP could not be read (it was then predicted as if
    // every macroblock were intra, which repeats the decoded picture); empty otherwise.
    const std::string& LastMotionSkipReason() const { return lastSkipReason_; }
    void* library() const { return library_; }

    // Region mode's side files lie in this folder; they are opened anew by the P-VOP that
    // is the stream's second VOP, and read on from where they are otherwise.
    void UseSequenceFolder(std::string sequenceFolder);
    // See DecoderRegionReport.
    RegionModeReport RegionReport() const;

private:
    int DecodePredicting(DecodeCallRecord& call, xvid_dec_stats_t& stats);
    void RememberLowDelayLayer(const uint8_t* chunk, size_t length);
    void TellLowDelay(const xvid_dec_frame_t& frame);
    bool PrepareEngine(int32_t width, int32_t height);
    void PredictInto(DecodeCallRecord& call, const CodedMotionResult& read);

    void* library_;
    PredictionSettings settings_;
    MotionHistory& history_;
    RegionSideFiles& regionFiles_;
    std::string sequenceFolder_ = ".";
    // VOPs of the stream decoded so far.
    int64_t vopsDecoded_ = 0;
    CCodedMotionReader reader_;
    VopDisplayClock clock_;
    SsimMeter ssimMeter_;
    std::unique_ptr<PredictionEngine> engine_;
    std::vector<MacroblockMotion> intraMotion_;
    std::optional<std::vector<uint8_t>> lowDelayLayer_;
    // The library may be holding reference pictures back: after it read a layer header of
    // the stream's own, and after it met a B-VOP.
    bool delayMayBeOn_ = true;
    std::string lastSkipReason_;
};
