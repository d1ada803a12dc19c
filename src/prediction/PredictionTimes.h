#pragma once

#include <cstdint>

// Per-picture stage times in milliseconds; the decoder's run accumulator has the same
// layout. The stage times describe the last step of a picture only.
struct PredictionTimes {
    double stdDecoderMs = 0.0;
    double predTotalMs = 0.0;
    double preprocessingMs = 0.0;
    double temporalMs = 0.0;
    double mvPredictionMs = 0.0;
    double holeFillMs = 0.0;
    double overlapMs = 0.0;
    double predictedPictures = 0.0;
    int32_t predictedFlag = 0;
};
