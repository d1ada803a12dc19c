#include <algorithm>
#include <array>
#include <vector>

#include "codec/CMP4Filter.h"
#include "codec/DecoderEntry.h"
#include "codec/EncoderFlags.h"
#include "codec/Psnr.h"
#include "codec/XvidGlobal.h"

namespace {

constexpr int32_t kAdvancedSimpleL4 = 0xF4;
// The stream's header holds each side of the picture in 13 bits; the library writes a larger
// side cut to those bits, which names another size (8192 becomes 0).
constexpr int32_t kLargestSide = (1 << 13) - 1;

uint64_t SseOf(int value) {
    return static_cast<uint64_t>(std::max(value, 0));
}

}  // namespace

int32_t CMP4Filter::OpenEncoder() {
    referenceCoded_ = false;
    instanceBFrames_ = 0;
    InitialiseXvid(encoder_.useAssembly, encoder_.debugLevel);
    const std::optional<FrameTiming> timing =
        ComputeFrameTiming(encoder_.frameRate, encoder_.maxKeyInterval);
    if (!timing || encoder_.width > kLargestSide || encoder_.height > kLargestSide) {
        return XVID_ERR_FAIL;
    }

    xvid_enc_create_t create{};
    create.version = kXvidRecordVersion;
    create.profile = kAdvancedSimpleL4;
    create.width = encoder_.width;
    create.height = encoder_.height;
    create.num_zones = std::clamp(encoder_.zoneCount, 0, kEncoderZoneCapacity);
    create.zones = encoder_.zones.data();
    create.num_threads = 0;
    create.max_bframes = encoder_.maxBFrames;
    create.bquant_ratio = encoder_.bQuantRatio;
    create.bquant_offset = encoder_.bQuantOffset;
    create.frame_drop_ratio = 0;
    create.fincr = timing->increment;
    create.fbase = timing->base;
    create.max_key_interval = timing->keyInterval;
    create.global = ComputeGlobalFlags(encoder_);

    xvid_plugin_single_t single{};
    single.version = kXvidRecordVersion;
    single.bitrate = encoder_.bitRates[0];
    xvid_plugin_2pass2_t secondPass{};
    secondPass.version = kXvidRecordVersion;
    secondPass.bitrate = encoder_.bitRates[0];
    xvid_plugin_2pass1_t firstPass{};
    firstPass.version = kXvidRecordVersion;
    // The plug-ins read their file names during the create call only.
    std::string secondPassFile = encoder_.secondPassStats.value_or(std::string());
    std::string firstPassFile = encoder_.firstPassStats.value_or(std::string());
    secondPass.filename = secondPassFile.data();
    firstPass.filename = firstPassFile.data();

    std::vector<xvid_enc_plugin_t> plugins;
    if (encoder_.singlePassMode != 0) {
        plugins.push_back({xvid_plugin_single, &single});
    }
    if (encoder_.secondPassStats) {
        plugins.push_back({xvid_plugin_2pass2, &secondPass});
    }
    if (encoder_.firstPassStats) {
        plugins.push_back({xvid_plugin_2pass1, &firstPass});
    }
    if (encoder_.lumiMasking != 0) {
        plugins.push_back({xvid_plugin_lumimasking, nullptr});
    }
    if (encoder_.dumpPlugin != 0) {
        plugins.push_back({xvid_plugin_dump, nullptr});
    }
    create.num_plugins = static_cast<int>(plugins.size());
    create.plugins = plugins.empty() ? nullptr : plugins.data();

    const int result = xvid_encore(nullptr, XVID_ENC_CREATE, &create, nullptr);
    encoder_.encoderHandle = result < 0 ? nullptr : create.handle;
    instanceBFrames_ = create.max_bframes;
    return result;
}

int32_t CMP4Filter::CodableForcedType(int32_t forced) const {
    // The library writes the stream's headers only with an I-VOP, and predicts a P-, S- or
    // B-VOP from the reference before it: without one it codes a stream no decoder can
    // start, and a B-VOP reads a reference that does not exist.
    if (!referenceCoded_ && forced != kPictureAuto && forced != kPictureI) {
        return kPictureI;
    }
    // An instance without room for B-pictures turns a forced one into a P-VOP itself; its
    // own choice also keeps its key-picture spacing.
    if (forced == kPictureB && instanceBFrames_ <= 0) {
        return kPictureAuto;
    }
    return forced;
}

int32_t CMP4Filter::EncodeFrame(const uint8_t* picture, uint8_t* output, int32_t capacity,
                                EncodedPictureInfo* info) {
    *info = EncodedPictureInfo{};
    if (encoder_.encoderHandle == nullptr || encoder_.quality < 0 ||
        encoder_.quality >= kQualityLevels || capacity <= 0) {
        return XVID_ERR_FAIL;
    }

    xvid_enc_frame_t frame{};
    frame.version = kXvidRecordVersion;
    frame.bitstream = output;
    // The library does not limit its writes to this length: the caller's buffer must hold
    // the largest picture it can code (see EncoderOutputBytes).
    frame.length = capacity;
    if (picture != nullptr) {
        // The library only reads the input picture.
        frame.input.plane[0] = const_cast<uint8_t*>(picture);
        frame.input.stride[0] = encoder_.width;
        frame.input.csp = encoder_.inputType == 2 ? XVID_CSP_YV12 : XVID_CSP_I420;
    } else {
        frame.input.csp = XVID_CSP_NULL;
    }
    const FrameFlags flags = ComputeFrameFlags(encoder_);
    frame.vol_flags = flags.vol;
    frame.vop_flags = flags.vop;
    frame.motion = flags.motion;
    frame.quant = 0;
    if (encoder_.customMatrices != 0) {
        frame.quant_intra_matrix = encoder_.intraMatrix.data();
        frame.quant_inter_matrix = encoder_.interMatrix.data();
    }
    if (picture != nullptr) {
        const int32_t forced = encoder_.gopMode != 0
                                   ? NextForcedPictureType(encoder_.gopPattern, encoder_.gopLength,
                                                           encoder_.gopPosition)
                                   : kPictureAuto;
        frame.type = CodableForcedType(forced);
    } else {
        frame.type = kPictureAuto;
    }

    xvid_enc_stats_t stats{};
    stats.version = kXvidRecordVersion;
    const int result = xvid_encore(encoder_.encoderHandle, XVID_ENC_ENCODE, &frame, &stats);
    // The first picture the library takes is coded I unless it is forced otherwise, so any
    // accepted picture other than a B-VOP leaves a reference behind.
    if (picture != nullptr && result >= 0 && frame.type != kPictureB) {
        referenceCoded_ = true;
    }
    if (result > capacity) {
        info->length = result;
        return kEncodedBeyondCapacity;
    }
    info->keyFlag = frame.out_flags & XVID_KEYFRAME;
    info->type = stats.type;
    info->quant = stats.quant;
    info->length = stats.length;
    info->sseY = SseOf(stats.sse_y);
    info->sseU = SseOf(stats.sse_u);
    info->sseV = SseOf(stats.sse_v);
    return result;
}

int32_t CMP4Filter::CloseEncoder() {
    if (encoder_.encoderHandle == nullptr) {
        return XVID_ERR_FAIL;
    }
    const int result = xvid_encore(encoder_.encoderHandle, XVID_ENC_DESTROY, nullptr, nullptr);
    encoder_.encoderHandle = nullptr;
    return result;
}

void CMP4Filter::AddEncoderPsnr(uint64_t sseY, uint64_t sseU, uint64_t sseV) {
    AddPicturePsnr(encoder_.psnr, sseY, sseU, sseV, encoder_.width, encoder_.height);
}

PlanePsnr CMP4Filter::GetEncoderPsnr() const {
    return AveragePsnr(encoder_.psnr);
}
