#pragma once

#include <optional>
#include <string>
#include <vector>

// One point of a rate-distortion curve: average bit rate and average luma PSNR of a run.
struct RdPoint {
    double rateKbps = 0.0;
    double psnrDb = 0.0;
};

// A Bjontegaard figure, or the reason it cannot be given.
struct BdFigure {
    std::optional<double> value;
    std::string notComputable;  // empty when there is a value
};

// Bjontegaard deltas of a test curve against an anchor curve as in VCEG-M33, with the
// piecewise cubic Hermite interpolation of the common test conditions' reference sheet:
// each curve is interpolated through its points (log10 rate against PSNR, or the other way
// round), and the difference of the two is averaged over the interval both curves cover.
// Each curve needs at least two points with positive, finite rates and finite PSNR, no two of
// them at the same abscissa (points that are equal count once), and the curves must overlap;
// otherwise the figure says why not.

// Bit-rate change of test at equal PSNR, in percent (negative: test needs less rate).
BdFigure BdRatePercent(const std::vector<RdPoint>& anchor, const std::vector<RdPoint>& test);
// PSNR change of test at equal rate, in dB (positive: test is better).
BdFigure BdPsnrDb(const std::vector<RdPoint>& anchor, const std::vector<RdPoint>& test);
