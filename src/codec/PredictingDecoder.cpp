/*
 * Decodes through the library and, when prediction runs, replaces the P-VOPs it puts out, where it
 * can, with predicted pictures. A layer header sizes the engine and yields a low-delay copy of
 * itself; while delayMayBeOn_ is set, that copy goes to the library ahead of a VOP other than a
 * B-VOP, so that the picture put out is the one whose motion was just read. The order within a
 * call matters: read the motion, place the VOP in display order, decode, predict, measure frame
 * repeat, and only then overwrite the output.
 */
#include "codec/PredictingDecoder.h"

#include <algorithm>
#include <new>
#include <utility>

#include "codec/LowDelayVol.h"
#include "codec/Psnr.h"
#include "codec/motion/StartCode.h"
#include "codec/motion/StreamHeaders.h"

namespace {

// The frame-repeat error of the decoded luma against the reference picture the prediction
// stands for, when the call asks for it and its reference holds that picture.
void MeasureRepeat(DecodeCallRecord& call, const DecodedPicture& decoded, int32_t width,
                   int32_t height, SsimMeter& meter) {
    const uint8_t* reference = call.reference != nullptr
                                   ? call.reference->Picture(call.standsFor, {width, height})
                                   : nullptr;
    if (reference == nullptr) {
        return;
    }
    const uint8_t* y = decoded.y.data;
    const int32_t stride = decoded.y.stride;
    uint64_t sum = 0;
    // Row by row, because decoded rows lie stride bytes apart and reference rows width bytes. The
    // sum needs 64 bits: at 1920x1080 it can reach 2073600 * 255 * 255, about 135 thousand
    // million.
    for (int32_t row = 0; row < height; ++row) {
        sum += PlaneSse(y + static_cast<ptrdiff_t>(row) * stride,
                        reference + static_cast<ptrdiff_t>(row) * width, 0, width, 1);
    }
    call.repeatSseY = sum;
    const FrameGeometry geometry{width, height};
    const int32_t cw = geometry.chromaWidth();
    const int32_t ch = geometry.chromaHeight();
    PictureSsim& ssim = call.repeatSsim;
    ssim.y = meter.Plane(y, stride, reference, width, width, height);
    ssim.u = meter.Plane(decoded.u.data, decoded.u.stride, reference + geometry.uOffset(), cw, cw,
                         ch);
    ssim.v = meter.Plane(decoded.v.data, decoded.v.stride, reference + geometry.vOffset(), cw, cw,
                         ch);
    ssim.all = WeightedSsim(ssim.y, ssim.u, ssim.v, geometry);
    // Set last and only here; without a reference picture the repeat fields keep the caller's
    // values.
    call.repeatMeasured = 1;
}

}  // namespace

PredictingDecoder::PredictingDecoder(void* library, const PredictionSettings& settings,
                                     MotionHistory& history, RegionSideFiles& regionFiles)
    : library_(library), settings_(settings), history_(history), regionFiles_(regionFiles) {}

PredictingDecoder::~PredictingDecoder() = default;

int PredictingDecoder::Decode(DecodeCallRecord& call, xvid_dec_stats_t* stats) {
    if (!settings_.PredictionRuns()) {
        return xvid_decore(library_, XVID_DEC_DECODE, &call.frame, stats);
    }
    // The type the library reports steers the prediction, so a record is needed even when the
    // caller passes none; it takes over the caller's version if there is one.
    xvid_dec_stats_t local{};
    local.version = stats != nullptr ? stats->version : kXvidRecordVersion;
    const int result = DecodePredicting(call, local);
    if (stats != nullptr) {
        *stats = local;
    }
    return result;
}

int PredictingDecoder::DecodePredicting(DecodeCallRecord& call, xvid_dec_stats_t& stats) {
    xvid_dec_frame_t& frame = call.frame;
    if (frame.length < 0 || frame.bitstream == nullptr) {
        // Every picture already came out with the call that decoded it, so the library
        // holds none back; its flush would only repeat the last reference.
        stats.type = XVID_TYPE_NOTHING;
        return 0;
    }
    const auto* chunk = static_cast<const uint8_t*>(frame.bitstream);
    const auto length = static_cast<size_t>(frame.length);
    const CodedMotionResult read = reader_.Read(chunk, length);

    if (read.groupSeconds) {
        clock_.StartGroup(*read.groupSeconds);
    }
    if (read.layerRead) {
        // The library answers a layer header with a call of its own, decoding nothing.
        RememberLowDelayLayer(chunk, length);
        clock_.StartLayer(reader_.Layer(), chunk, length);
        const int result = xvid_decore(library_, XVID_DEC_DECODE, &frame, &stats);
        delayMayBeOn_ = true;
        // The engine is built only here: until a layer header has given the size, P-VOPs go out as
        // decoded.
        if (stats.type == XVID_TYPE_VOL &&
            !PrepareEngine(stats.data.vol.width, stats.data.vol.height)) {
            return XVID_ERR_MEMORY;
        }
        return result;
    }
    if (read.hasVop && read.vopType != VopType::B && delayMayBeOn_ && lowDelayLayer_) {
        TellLowDelay(frame);
    }
    // Without low delay the library would put out the previous reference picture here, and
    // the motion read belongs to the current one; such a picture goes out unpredicted.
    const bool outputIsDecodedVop = !delayMayBeOn_;
    const bool placed = read.hasVop && read.vopStamp.has_value();
    const VopPlacement placement = placed ? clock_.Place(*read.vopStamp) : VopPlacement{};
    const int result = xvid_decore(library_, XVID_DEC_DECODE, &frame, &stats);
    const bool secondVop = vopsDecoded_ == 1;
    vopsDecoded_ += read.hasVop ? 1 : 0;
    // A B-VOP always comes out of the call that decodes it.
    const bool outputPlaced =
        placed && stats.type > 0 && (outputIsDecodedVop || stats.type == XVID_TYPE_BVOP);
    if (outputPlaced) {
        call.displayPosition = placement.position;
        call.standsFor = placement.position;
    }
    if (stats.type == XVID_TYPE_BVOP) {
        delayMayBeOn_ = true;
    } else if (stats.type == XVID_TYPE_PVOP && engine_ != nullptr && outputIsDecodedVop) {
        if (secondVop) {
            engine_->OpenRegionSideFilesNext();
        }
        if (outputPlaced) {
            // A P-VOP's motion spans the pictures back to its reference, and the engine
            // carries it on by that span once per step.
            call.stepPictures = std::max<int64_t>(placement.forwardDistance, 1);
            // A P-VOP at position 6 whose reference lies 3 pictures back, with framesAhead 2,
            // stands for 6 + 3 * 2 = 12.
            call.standsFor = placement.position + call.stepPictures * settings_.framesAhead;
        }
        PredictInto(call, read);
    }
    return result;
}

// Only the first layer header in the chunk is copied, cut at the next start code. If no copy can
// be made of it, lowDelayLayer_ is empty, delayMayBeOn_ stays set and the layer's P-VOPs go out
// unpredicted.
void PredictingDecoder::RememberLowDelayLayer(const uint8_t* chunk, size_t length) {
    for (size_t at = FindStartCode(chunk, length, 0); at + 4 <= length;
         at = FindStartCode(chunk, length, at + 3)) {
        if (chunk[at + 3] >= kVideoObjectLayerFirst && chunk[at + 3] <= kVideoObjectLayerLast) {
            const size_t end = FindStartCode(chunk, length, at + 4);
            lowDelayLayer_ = MakeLowDelayVol(chunk + at, static_cast<int32_t>(end - at));
            return;
        }
    }
}

void PredictingDecoder::TellLowDelay(const xvid_dec_frame_t& frame) {
    // The call's record with only the bytes exchanged; the caller's record and statistics stay
    // untouched by this extra call.
    xvid_dec_frame_t layer = frame;
    layer.bitstream = lowDelayLayer_->data();
    layer.length = static_cast<int>(lowDelayLayer_->size());
    xvid_dec_stats_t answer{};
    answer.version = kXvidRecordVersion;
    if (xvid_decore(library_, XVID_DEC_DECODE, &layer, &answer) > 0 &&
        answer.type == XVID_TYPE_VOL) {
        delayMayBeOn_ = false;
    }
}

// Keeps the engine across repeated headers of the same size; another size builds a new one, and
// false means its memory could not be had. Macroblocks are rounded up: 1080 lines give (1080 + 15)
// / 16 = 68 rows.
bool PredictingDecoder::PrepareEngine(int32_t width, int32_t height) {
    const int32_t mbw = (width + 15) / 16;
    const int32_t mbh = (height + 15) / 16;
    if (engine_ != nullptr && engine_->width() == width && engine_->height() == height) {
        return true;
    }
    try {
        // The old engine was built on history_, so it goes before the history is fitted to the new
        // size, which also frees its memory for the new one.
        engine_.reset();
        history_.Accommodate(mbw, mbh);
        engine_ = std::make_unique<PredictionEngine>(mbw, mbh, width, height, settings_, history_);
        engine_->UseRegionSideFiles(&regionFiles_, sequenceFolder_);
        // One intra macroblock per position, used as the motion of a P-VOP whose own could not be
        // read.
        intraMotion_.assign(static_cast<size_t>(mbw) * static_cast<size_t>(mbh),
                            MacroblockMotion{kModeIntra, {}, {}});
    } catch (const std::bad_alloc&) {
        engine_.reset();
        return false;
    }
    return true;
}

void PredictingDecoder::PredictInto(DecodeCallRecord& call, const CodedMotionResult& read) {
    const xvid_dec_frame_t& frame = call.frame;
    if (frame.output.csp != XVID_CSP_I420 || frame.output.plane[0] == nullptr) {
        return;
    }
    const int32_t width = engine_->width();
    const int32_t height = engine_->height();
    const int32_t stride = frame.output.stride[0];
    auto* y = static_cast<uint8_t*>(frame.output.plane[0]);
    // The planes are taken to lie back to back from plane 0 on: with stride 352 and height 288, u
    // begins at byte 101376 and v at 126720.
    uint8_t* u = y + static_cast<ptrdiff_t>(stride) * height;
    uint8_t* v = u + static_cast<ptrdiff_t>(stride / 2) * (height / 2);

    // The motion must cover the engine's grid exactly, one entry per macroblock; otherwise the
    // all-intra field takes its place and lastSkipReason_ says why.
    const bool motionRead = read.hasVop && read.vopType == VopType::P &&
                            read.mbWidth == engine_->mbw() && read.mbHeight == engine_->mbh() &&
                            read.motion.size() == intraMotion_.size();
    if (motionRead) {
        lastSkipReason_.clear();
    } else {
        lastSkipReason_ =
            read.skipReason.empty() ? "no motion was read for this P-VOP" : read.skipReason;
    }
    const std::span<const MacroblockMotion> motion =
        motionRead ? read.motion : std::span<const MacroblockMotion>(intraMotion_);
    const DecodedPicture decoded{{y, stride}, {u, stride / 2}, {v, stride / 2}};
    engine_->Predict(decoded, motion, &call.times);
    // The decoded planes point into the output buffer, so this has to come before CopyPredictedTo
    // writes over them.
    MeasureRepeat(call, decoded, width, height, ssimMeter_);

    engine_->CopyPredictedTo({y, stride}, {u, stride / 2}, {v, stride / 2});
}

// The folder may come before the engine exists; PrepareEngine then passes it on.
void PredictingDecoder::UseSequenceFolder(std::string sequenceFolder) {
    sequenceFolder_ = std::move(sequenceFolder);
    if (engine_ != nullptr) {
        engine_->UseRegionSideFiles(&regionFiles_, sequenceFolder_);
    }
}

RegionModeReport PredictingDecoder::RegionReport() const {
    RegionModeReport report;
    report.sequenceFolder = sequenceFolder_;
    if (engine_ == nullptr) {
        return report;
    }
    report.problems = engine_->regionProblems();
    report.predicted = engine_->predictedRegionPictures();
    report.unpredicted = engine_->unpredictedRegionPictures();
    if (report.unpredicted > 0) {
        // Said of P-VOPs: the gain over frame repeat counts the pictures put out in their
        // place, predicted or not, that had their reference picture.
        const int32_t all = report.predicted + report.unpredicted;
        // With 3 unpredicted and 97 predicted this reads: 3 of the 100 P-VOPs went out as decoded
        // and 97 were predicted from the side files. It goes into this report alone, so asking
        // again does not add it twice.
        report.problems.push_back(std::to_string(report.unpredicted) + " of the " +
                                  std::to_string(all) + (all == 1 ? " P-VOP" : " P-VOPs") +
                                  " went out as decoded and " + std::to_string(report.predicted) +
                                  (report.predicted == 1 ? " was" : " were") +
                                  " predicted from the side files");
    }
    return report;
}
