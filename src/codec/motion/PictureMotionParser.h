#pragma once

#include <array>
#include <string>
#include <vector>

#include "codec/motion/ChromaVector.h"
#include "codec/motion/MotionBitReader.h"
#include "codec/motion/StreamHeaders.h"
#include "prediction/MacroblockMotion.h"

// Reads the macroblock layer of one P-VOP: macroblock headers, motion vector differences
// predicted and wrapped as the decoder does, and the texture stepped over by decoding its
// code words. It reconstructs no pixels.
class CPictureMotionParser {
public:
    // `bits` stands right after the VOP header and ends where the VOP's data ends. Fills
    // `motion` with one record per macroblock in raster order and answers an empty
    // text, or answers why the picture's motion could not be read (then `motion` holds
    // nothing of value).
    // `packetStarts` receives the first macroblock of every video packet after the first.
    std::string Parse(MotionBitReader& bits, const VideoObjectLayer& layer, const VopHeader& header,
                      ChromaRounding rounding, std::vector<MacroblockMotion>& motion,
                      std::vector<int32_t>& packetStarts);

private:
    // What later macroblocks predict their vectors from, kept as the decoder keeps it:
    // a field-predicted macroblock holds its two field vectors in blocks 0 and 1.
    struct Predictor {
        std::array<MotionVector, 4> blocks{};
        MotionVector fieldAverage{};
        bool fieldPredicted = false;
    };

    struct Neighbour {
        int32_t column;
        int32_t row;
        int32_t block;
    };

    MotionVector PredictVector(int32_t column, int32_t row, int32_t block, int32_t bound,
                               bool interlacedRule) const;
    MotionVector Candidate(Neighbour neighbour, bool interlacedRule) const;

    std::vector<Predictor> predictors_;
    int32_t columns_ = 0;
};
