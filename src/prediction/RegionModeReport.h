#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What region mode met over one stream: the problems with its side files, each kind once in
// the order met (the last one says how many P-VOPs went out as decoded, when any did), and
// how many P-VOPs it predicted from the side files and how many went out as decoded.
struct RegionModeReport {
    std::vector<std::string> problems;
    int32_t predicted = 0;
    int32_t unpredicted = 0;
    // Where the side files were looked for.
    std::string sequenceFolder;

    // Region mode was asked to predict P-VOPs and could predict none of them: the job did
    // not do what it was asked.
    bool PredictedNone() const { return predicted == 0 && unpredicted > 0; }
};
