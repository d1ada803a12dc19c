#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "prediction/MacroblockMotion.h"
#include "streamview/StreamPictureIndex.h"

// The coded motion of one P-VOP as the coded-motion reader gives it (the values
// `tavelin-batch motion` prints), with what is needed to draw it.
struct PictureMotion {
    int32_t mbWidth = 0;
    int32_t mbHeight = 0;
    // Vectors are in quarter samples rather than half samples.
    bool quarterSample = false;
    // mbWidth x mbHeight records in raster order; empty when the motion was not read.
    std::vector<MacroblockMotion> macroblocks;
    // Why it was not read; empty when it was, or when the VOP is no P-VOP.
    std::string skipReason;

    bool read() const { return !macroblocks.empty(); }
};

// Reads the motion of the VOP at index vop with a reader that takes the VOP's layer headers
// first, as one reading the stream from its start has them by then. Empty, without a
// reason, for VOPs other than P-VOPs.
PictureMotion ReadPictureMotion(std::span<const uint8_t> stream, const StreamPictureIndex& index,
                                int32_t vop);

// How the overlay shows a macroblock's mode.
enum class MotionModeClass : uint8_t { Inter, FourVectors, Intra, NotCoded };

MotionModeClass ClassOfMode(int32_t mode);

// One vector drawn as an arrow from the centre of the block it belongs to, in luma samples
// of the picture: it points to where the block's content lies in the reference picture.
struct MotionArrow {
    double x = 0;
    double y = 0;
    double dx = 0;
    double dy = 0;
};

// The arrows of a picture's motion: one per inter macroblock from its centre, four per
// four-vector macroblock from their 8 x 8 blocks' centres, none for intra and not-coded
// macroblocks, nor for zero vectors.
std::vector<MotionArrow> MotionArrows(const PictureMotion& motion);
