#pragma once

#include <string>
#include <vector>

#include "workbench/RdResults.h"

// The rate-distortion results and the Bjontegaard deltas as aligned text tables, for a
// terminal or a log; each line without its line break.
std::vector<std::string> RdTableLines(const std::vector<RdRow>& rows);
std::vector<std::string> BdTableLines(const std::vector<BdRow>& rows);
