#pragma once

#include <cstdint>

#include "prediction/FramedGrid.h"
#include "prediction/MacroblockMotion.h"

// The block and chroma motion saved at the first step of the latest picture predicted by
// extrapolation. One instance serves every decoder of a program run, so it is owned by
// whoever outlives those decoders and handed to each engine; entries are kept by
// position when a larger picture makes the fields grow.
class MotionHistory {
public:
    // Makes room for a picture of the given macroblock grid; call outside prediction.
    void Accommodate(int32_t macroblockColumns, int32_t macroblockRows);
    // Back to the state of a new program run: every entry zero, the sizes kept so that
    // engines in use stay valid.
    void Reset();

    FramedGrid<MotionVector>& blockMotion() { return blockMotion_; }
    const FramedGrid<MotionVector>& blockMotion() const { return blockMotion_; }
    FramedGrid<MotionVector>& chromaMotion() { return chromaMotion_; }
    const FramedGrid<MotionVector>& chromaMotion() const { return chromaMotion_; }

private:
    FramedGrid<MotionVector> blockMotion_;
    FramedGrid<MotionVector> chromaMotion_;
};
