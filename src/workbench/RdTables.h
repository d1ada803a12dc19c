#pragma once

#include <string>
#include <vector>

#include "workbench/RdResults.h"

// What the tables say for a figure that was not measured.
inline constexpr const char* kNotMeasured = "not measured";

// The rate-distortion results and the Bjontegaard deltas as aligned text tables, for a
// terminal or a log; each line without its line break. A figure that was not measured
// (not-a-number) reads kNotMeasured.
std::vector<std::string> RdTableLines(const std::vector<RdRow>& rows);
std::vector<std::string> BdTableLines(const std::vector<BdRow>& rows);
