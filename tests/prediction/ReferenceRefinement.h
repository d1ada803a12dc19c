#pragma once

#include "prediction/CandidateList.h"
#include "prediction/FramedGrid.h"
#include "prediction/MacroblockMotion.h"

// The refinement stages done the plain way, the oracle the engine's gatherers and vector
// medians are held to: every neighbour through its edge order and an inside test, every
// candidate added with the capacity test, every median by summing over all pairs.
// The grids are the engine's, each function leaves them as its stage of the same name does.
struct RefinementGrids {
    FramedGrid<MotionVector>& blockMotion;
    FramedGrid<MotionVector>& chromaMotion;
    FramedGrid<int32_t>& segmentLabels;
    FramedGrid<CandidateList>& blockCandidates;
    FramedGrid<CandidateList>& macroblockCandidates;
};

void ReferenceGatherNeighbourCandidates(RefinementGrids grids);
void ReferenceGatherSegmentCandidates(RefinementGrids grids);
void ReferenceGatherProjectedCandidates(RefinementGrids grids);
void ReferenceSelectVectorMedians(RefinementGrids grids);
// The member that selectVectorMedians gives a list's block.
MotionVector ReferenceMedian(const CandidateList& list, MotionVector current);
