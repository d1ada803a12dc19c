#include "codec/motion/VopDisplayClock.h"

#include <cstdlib>
#include <numeric>

#include "codec/motion/MotionBitReader.h"
#include "codec/motion/StartCode.h"

namespace {

// Enough VOPs to meet every step of a GOP structure of the usual lengths.
constexpr int kVopsToLearnFrom = 64;

// Pictures, rounded to the nearest, in a time difference of that many increments.
int64_t Pictures(int64_t ticks, int64_t pictureTicks) {
    if (pictureTicks <= 0) {
        return 0;
    }
    const int64_t half = pictureTicks / 2;
    return ticks >= 0 ? (ticks + half) / pictureTicks : -((-ticks + half) / pictureTicks);
}

}  // namespace

void VopDisplayClock::StartLayer(const VideoObjectLayer& layer, const uint8_t* ahead,
                                 size_t length) {
    if (layer.fixedVopRate && layer.fixedTimeIncrement > 0) {
        resolution_ = layer.timeIncrementResolution;
        pictureTicks_ = layer.fixedTimeIncrement;
        return;
    }
    // A layer header repeated before later I-VOPs, as some muxers write it, may have too few
    // VOPs after it in the bytes at hand to tell the length again: the one learned stays.
    if (pictureTicks_ > 0 && resolution_ == layer.timeIncrementResolution) {
        return;
    }
    resolution_ = layer.timeIncrementResolution;
    pictureTicks_ = LearnPictureTicks(layer, ahead, length);
}

void VopDisplayClock::StartGroup(int32_t seconds) {
    timeBase_ = seconds;
}

int64_t VopDisplayClock::Advance(const VopTimeStamp& stamp) {
    if (stamp.codingType == VopType::B) {
        return (previousTimeBase_ + stamp.moduloTimeBase) * resolution_ + stamp.timeIncrement;
    }
    previousTimeBase_ = timeBase_;
    timeBase_ += stamp.moduloTimeBase;
    return timeBase_ * resolution_ + stamp.timeIncrement;
}

VopPlacement VopDisplayClock::Place(const VopTimeStamp& stamp) {
    const int64_t time = Advance(stamp);
    if (!firstSeen_) {
        firstSeen_ = true;
        firstTime_ = time;
    }
    VopPlacement placement;
    placement.position = Pictures(time - firstTime_, pictureTicks_);
    if (stamp.codingType != VopType::B) {
        if (referenceSeen_) {
            placement.forwardDistance = Pictures(time - referenceTime_, pictureTicks_);
        }
        referenceSeen_ = true;
        referenceTime_ = time;
    }
    return placement;
}

int64_t VopDisplayClock::LearnPictureTicks(const VideoObjectLayer& layer, const uint8_t* ahead,
                                           size_t length) const {
    VopDisplayClock scratch = *this;
    int64_t divisor = 0;
    int64_t previous = 0;
    int vops = 0;
    for (size_t at = FindStartCode(ahead, length, 0); at + 4 <= length && vops < kVopsToLearnFrom;
         at = FindStartCode(ahead, length, at + 4)) {
        const size_t end = FindStartCode(ahead, length, at + 4);
        MotionBitReader bits(ahead + at + 4, end - at - 4);
        const uint8_t code = ahead[at + 3];
        if (code == kGroupOfVopStart) {
            if (const auto seconds = ReadGroupOfVopSeconds(bits)) {
                scratch.StartGroup(*seconds);
            }
        } else if (code == kVopStart) {
            VopHeader header;
            if (!ReadVopHeader(bits, layer, header)) {
                continue;
            }
            const int64_t time = scratch.Advance(header.stamp);
            if (vops > 0) {
                divisor = std::gcd(divisor, std::llabs(time - previous));
            }
            previous = time;
            ++vops;
        } else if (code >= kVideoObjectLayerFirst && code <= kVideoObjectLayerLast && vops > 0) {
            break;  // the next layer brings its own steps
        }
    }
    // With one VOP, or none apart, every VOP lies at position 0 whatever a picture lasts.
    return divisor > 0 ? divisor : 1;
}
