#pragma once

#include "prediction/PredictionEngine.h"

// The projection and overlap resolution done the plain way, a sample at a time, as the
// oracle the engine's projectBlocks and resolveOverlaps are held to.
void ReferenceProjectBlocks(PredictionEngine& engine);
void ReferenceResolveOverlaps(PredictionEngine& engine);
