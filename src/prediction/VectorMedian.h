#pragma once

#include <cstdint>

#include "prediction/CandidateList.h"

// The vector median of a candidate list: the member whose sum of squared distances to all
// members is least, the first of equal ones; member 0 when no sum lies below
// kMedianBound, and for an empty list. Exact for components within +-(1 << 30), the
// engine's whole range.
inline constexpr int32_t kMedianBound = 32767;

int32_t MedianIndex(const CandidateList& list);

// The plain C++ form of MedianIndex, which builds without SIMD instructions; MedianIndex
// uses it where SSE2 is missing.
int32_t PortableMedianIndex(const CandidateList& list);
