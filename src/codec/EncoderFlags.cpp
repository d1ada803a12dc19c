/*
 * Translates encoder parameters into the time base and the flag words the library takes. The
 * functions keep no state and do not depend on one another. Frame flags start from a preset row
 * chosen by quality, to which the individual switches then add bits; no switch takes a preset bit
 * away.
 */
#include "codec/EncoderFlags.h"

#include <xvid.h>

#include <array>
#include <cmath>
#include <limits>

namespace {

// Both preset tables are indexed by quality and belong together: levels 4 and 5 share a motion
// entry and differ only in their VOP entry, while 3 and 4 are the reverse.
constexpr std::array<int32_t, kQualityLevels> kMotionPresets = {0,      0x1,    0x11,  0x53,
                                                                0x3053, 0x3053, 0x3C53};
constexpr std::array<int32_t, kQualityLevels> kVopPresets = {0, 0, 0x2, 0x6, 0x6, 0xE, 0x8E};

constexpr int32_t kTurboMotion = 0x3E000000;
constexpr int32_t kFractionalIncrement = 1001;

// Motion flags added by the rate-distortion levels 2 to 4 (level 1 adds none).
constexpr std::array<int32_t, 5> kVhqMotion = {0, 0, 0x14000, 0xBC000, 0xFC000};

}  // namespace

std::optional<FrameTiming> ComputeFrameTiming(float frameRate, int32_t maxKeyInterval) {
    const double rate = frameRate;
    constexpr double kLargestBase = std::numeric_limits<int32_t>::max();
    // Checked before any conversion, so the casts below stay within 32 bits, as does ten times the
    // whole rate.
    if (!std::isfinite(rate) || rate <= 0.0 || rate * kFractionalIncrement > kLargestBase) {
        return std::nullopt;
    }
    const auto whole = static_cast<int32_t>(rate);
    FrameTiming timing;
    if (rate - whole < 1e-10) {
        timing.increment = 1;
        timing.base = whole;
    } else {
        // The fraction of base is cut off: 12.5 gives 12512 over 1001, and a default key interval
        // of 120 from the whole part 12.
        timing.increment = kFractionalIncrement;
        timing.base = static_cast<int32_t>(rate * kFractionalIncrement);
    }
    timing.keyInterval = maxKeyInterval > 0 ? maxKeyInterval : 10 * whole;
    return timing;
}

int32_t ComputeGlobalFlags(const XvidEncoderParams& params) {
    int32_t flags = 0;
    if (params.packed != 0) {
        flags |= XVID_GLOBAL_PACKED;
    }
    if (params.closedGop != 0) {
        flags |= XVID_GLOBAL_CLOSED_GOP;
    }
    if (params.extraStats != 0) {
        flags |= XVID_GLOBAL_EXTRASTATS_ENABLE;
    }
    return flags;
}

FrameFlags ComputeFrameFlags(const XvidEncoderParams& params) {
    // A quality outside the tables makes at() throw std::out_of_range; a negative one turns into a
    // huge index.
    const auto row = static_cast<size_t>(params.quality);
    FrameFlags flags;
    if (params.extraStats != 0) {
        flags.vol |= XVID_VOL_EXTRASTATS;
    }
    if (params.mpegQuant != 0) {
        flags.vol |= XVID_VOL_MPEGQUANT;
    }
    if (params.qpel != 0) {
        flags.vol |= XVID_VOL_QUARTERPEL;
    }
    if (params.gmc != 0) {
        flags.vol |= XVID_VOL_GMC;
    }
    if (params.interlacing != 0) {
        flags.vol |= XVID_VOL_INTERLACING;
    }

    flags.vop = kVopPresets.at(row);
    if (params.vopDebug != 0) {
        flags.vop |= XVID_VOP_DEBUG;
    }
    if (params.greyscale != 0) {
        flags.vop |= XVID_VOP_GREYSCALE;
    }

    flags.motion = kMotionPresets.at(row);
    if (params.gmc != 0) {
        flags.motion |= XVID_ME_GME_REFINE;
    }
    if (params.qpel != 0) {
        flags.motion |= XVID_ME_QUARTERPELREFINE16;
        // Reads the VOP word, so the preset must already be in it.
        if ((flags.vop & XVID_VOP_INTER4V) != 0) {
            flags.motion |= XVID_ME_QUARTERPELREFINE8;
        }
    }
    if (params.turbo != 0) {
        flags.motion |= kTurboMotion;
    }
    // Other levels add neither flag, and the bound keeps the index inside the table.
    if (params.vhqMode >= 1 && params.vhqMode <= 4) {
        flags.vop |= XVID_VOP_MODEDECISION_RD;
        flags.motion |= kVhqMotion.at(static_cast<size_t>(params.vhqMode));
    }
    return flags;
}
