#pragma once

#include <array>
#include <string_view>

// The name of each motion preparation that PredictionSettings::mvAlgorithm selects, indexed
// by its value. The decoder configuration dialog lists them in this order, so an entry's
// index is the value stored, and the batch command's help names the values with them, so
// both say the same. "Block-based" and "Region-based" are the names the dialog has always
// shown for 0 and 1 (1 is centroid smoothing with motion segments, not the side-file regions
// of 4). The decoder accepts 5 and 6 but prepares nothing for them: the decoded picture
// comes out as the prediction.
inline constexpr std::array<std::string_view, 8> kMotionPreparationNames = {
    "Block-based",
    "Region-based",
    "Ordered segment medians",
    "Neighbour medians",
    "Regions from side files",
    "No motion (decoded picture)",
    "No motion (same as 5)",
    "Unordered segment medians",
};
