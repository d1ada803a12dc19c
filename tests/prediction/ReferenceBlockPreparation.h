#pragma once

#include "prediction/PredictionEngine.h"

// The block-based preparation's own stages done the plain way, the oracle the engine's
// centroidSmooth, traceMotionForward and copyBlocks are held to: every member of a block's
// square summed and weighed in double arithmetic, every label searched for the blocks it
// moves or draws, every sample copied alone. Each leaves the engine as its stage of the
// same name does.
void ReferenceCentroidSmooth(PredictionEngine& engine);
void ReferenceTraceMotionForward(PredictionEngine& engine);
void ReferenceCopyBlocks(PredictionEngine& engine);
