#pragma once

#include "prediction/PredictionEngine.h"

// The hole filling done the plain way: short row gaps run by run, short column gaps
// column by column from the top, and every rectangle's patch searched over all its
// candidates, as the oracle the engine's fillHoles is held to.
void ReferenceFillHoles(PredictionEngine& engine);
