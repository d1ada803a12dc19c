#pragma once

#include <span>

#include "EngineFixture.h"

// The step driver done the plain way, the oracle the engine's Predict is held to: every
// stage runs for every preparation (those that prepare nothing too), with the engine's
// own stage operations but ReferenceSegmentMotion in place of its segmentation, and the
// plain block-based preparation, projection, overlap resolution and hole filling in place
// of its own.
void ReferencePredict(PredictionEngine& engine, const I420Picture& picture,
                      std::span<const MacroblockMotion> motion);
