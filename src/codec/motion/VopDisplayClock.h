#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/motion/StreamHeaders.h"

// Where a VOP stands in display order.
struct VopPlacement {
    // Pictures from the stream's first VOP; negative for a VOP shown before it.
    int64_t position = 0;
    // For an I-, P- or S-VOP: pictures back to the I-, P- or S-VOP decoded before it, the
    // reference a P-VOP's motion points to (3 in I B B P); 0 for the first such VOP and for
    // B-VOPs.
    int64_t forwardDistance = 0;
};

// Places the VOPs of a stream in display order by their time stamps, which is where the
// pictures of the sequence the stream was coded from stand, whatever order the VOPs are
// decoded in (B-VOPs after the reference that follows them, packed B-VOPs, forced or
// library-chosen picture types). VOPs are handed over in decoding order, with the layer and
// group of VOP headers met before them.
//
// A time stamp counts whole seconds from a time base: an I-, P- or S-VOP's from that of the
// I-, P- or S-VOP before it, a B-VOP's from that of the one before that (the reference
// shown before it), and a group of VOP header sets the time base anew. A picture lasts the
// layer's fixed VOP time increment; a layer without a fixed rate is measured by the greatest
// common divisor of the steps between the time stamps of the VOPs that follow its header.
class VopDisplayClock {
public:
    // A layer header; `ahead` holds the bytes after it (as far as they are at hand), from
    // which a layer without a fixed rate learns how long a picture lasts. The time base runs
    // on across repeated layer headers.
    void StartLayer(const VideoObjectLayer& layer, const uint8_t* ahead, size_t length);
    void StartGroup(int32_t seconds);
    VopPlacement Place(const VopTimeStamp& stamp);

    // Time increments a picture lasts; 0 before a layer header.
    int64_t PictureTicks() const { return pictureTicks_; }

private:
    // The VOP's time in increments of the resolution, and the time base moved on by it.
    int64_t Advance(const VopTimeStamp& stamp);
    int64_t LearnPictureTicks(const VideoObjectLayer& layer, const uint8_t* ahead,
                              size_t length) const;

    int64_t resolution_ = 0;
    int64_t pictureTicks_ = 0;
    // Seconds of the time base of I-, P- and S-VOPs, and of B-VOPs.
    int64_t timeBase_ = 0;
    int64_t previousTimeBase_ = 0;
    // Time of the latest I-, P- or S-VOP.
    int64_t referenceTime_ = 0;
    bool referenceSeen_ = false;
    int64_t firstTime_ = 0;
    bool firstSeen_ = false;
};
