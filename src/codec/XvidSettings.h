#pragma once

#include <cstdint>
#include <string>

#include "codec/CodecStats.h"
#include "prediction/PredictionSettings.h"
#include "prediction/PredictionTimes.h"

// Identifies a decoder instance created through DecoderEntry; 0 is none.
using DecoderHandle = uint32_t;

// Everything an MPEG-4 decoder instance is opened and driven with.
struct XvidSettings {
    // Replaced by the size the stream's header announces.
    int32_t width = 640;
    int32_t height = 480;
    int32_t maxFrames = 100;
    int32_t psnrEnabled = 0;
    int32_t predictionMode = 0;
    int32_t framesAhead = 0;
    int32_t linearInterp = 0;
    // Library colour space of decoded pictures (2 = planar I420).
    int32_t outputCsp = 2;
    // Output row stride = width x this.
    int32_t bytesPerPixel = 1;
    CodecStats psnr;
    DecoderHandle decoderHandle = 0;
    PredictionTimes times;
    int32_t mvAlgorithm = 0;
    int32_t temporalMode = 0;
    int32_t spatialMode = 0;
    int32_t textureMode = 0;
    int32_t codingModePrediction = 0;
    int32_t useAssembly = 0;
    // Where region mode (mvAlgorithm 4) finds its side files.
    std::string sequenceFolder = ".";

    PredictionSettings Prediction() const {
        return {predictionMode, framesAhead, linearInterp, mvAlgorithm,
                temporalMode,   spatialMode, textureMode,  codingModePrediction};
    }
};
