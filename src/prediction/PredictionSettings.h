#pragma once

#include <cstdint>

// Prediction options fixed when a decoder is created.
struct PredictionSettings {
    int32_t predictionMode = 0;
    int32_t framesAhead = 0;
    int32_t linearInterp = 0;
    int32_t mvAlgorithm = 0;
    int32_t temporalMode = 0;
    int32_t spatialMode = 0;
    int32_t textureMode = 0;
    int32_t codingModePrediction = 0;

    bool PredictionRuns() const { return predictionMode != 0 && framesAhead != 0; }
};
