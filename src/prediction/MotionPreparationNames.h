#pragma once

#include <array>
#include <string_view>

// Each motion preparation that PredictionSettings::mvAlgorithm selects, indexed by its
// value: the name the decoder configuration dialog lists it by (so an entry's index is the
// value stored) and what it prepares. The batch command's help and README's table of
// --mv-algo give both, so every place says the same. "Block-based" and "Region-based" are
// the names the dialog has always shown for 0 and 1 (1 is centroid smoothing with motion
// segments, not the side-file regions of 4). The decoder accepts 5 and 6 but prepares
// nothing for them: the decoded picture comes out as the prediction.
struct MotionPreparationName {
    std::string_view name;
    std::string_view description;
};

inline constexpr std::array<MotionPreparationName, 8> kMotionPreparations = {{
    {"Block-based", "block-based extrapolation of the coded motion, scaled by the step"},
    {"Region-based", "centroid smoothing and motion segments, blocks copied in segment order"},
    {"Ordered segment medians", "segments ordered by motion, vector medians within each segment"},
    {"Neighbour medians", "vector medians over each block's neighbours, projected as one segment"},
    {"Regions from side files", "regions and their vectors from the side files of region mode"},
    {"No motion (decoded picture)", "none: the prediction is the decoded picture itself"},
    {"No motion (same as 5)", "none, as 5"},
    {"Unordered segment medians", "as 2 without ordering the segments"},
}};
