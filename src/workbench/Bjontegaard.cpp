/*
 * Reduces two sets of rate and PSNR points to one averaged difference. Both public figures go
 * through MeanGap, which builds a curve from each set, finds the interval the two share and
 * divides the difference of their integrals by its length. The axis alone decides which quantity
 * is averaged over which. A set that cannot be used comes back as a reason instead of a value, the
 * anchor's reason before the test's.
 */
#include "workbench/Bjontegaard.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include "workbench/Pchip.h"

namespace {

enum class Axis { PsnrToLogRate, LogRateToPsnr };

// A curve ready for interpolation, or why it is not.
std::variant<Pchip, std::string> CurveOf(const std::vector<RdPoint>& points, Axis axis,
                                         const char* which) {
    std::vector<std::pair<double, double>> xy;
    xy.reserve(points.size());
    for (const RdPoint& p : points) {
        // The rate test is negated so that a not-a-number rate, for which every comparison is
        // false, is refused too; the logarithm below needs a positive rate.
        if (!(p.rateKbps > 0.0) || !std::isfinite(p.rateKbps) || !std::isfinite(p.psnrDb)) {
            return std::string(which) + " curve has a point without a positive finite rate " +
                   "and a finite PSNR";
        }
        const double logRate = std::log10(p.rateKbps);
        xy.emplace_back(axis == Axis::PsnrToLogRate ? std::pair{p.psnrDb, logRate}
                                                    : std::pair{logRate, p.psnrDb});
    }
    // Ordering by abscissa also puts equal points side by side, which std::unique needs to find
    // them.
    std::sort(xy.begin(), xy.end());
    // Runs that came out alike (a rate control that cannot go lower) are one point.
    xy.erase(std::unique(xy.begin(), xy.end()), xy.end());
    if (xy.size() < 2) {
        return std::string(which) + " curve has fewer than 2 points";
    }
    std::vector<double> x;
    std::vector<double> y;
    for (const auto& [px, py] : xy) {
        x.push_back(px);
        y.push_back(py);
    }
    // Equal points are gone by now, so a repeated abscissa means two different ordinates: 1000 and
    // 1200 kbps both at 38 dB give no single rate for 38 dB.
    if (!Pchip::Fits(x, y)) {
        return std::string(which) + " curve has two points of the same " +
               (axis == Axis::PsnrToLogRate ? "PSNR" : "rate");
    }
    return Pchip(std::move(x), std::move(y));
}

// The mean of test minus anchor over the interval both cover.
BdFigure MeanGap(const std::vector<RdPoint>& anchor, const std::vector<RdPoint>& test, Axis axis) {
    auto anchorCurve = CurveOf(anchor, axis, "the anchor");
    if (const auto* why = std::get_if<std::string>(&anchorCurve)) {
        return {std::nullopt, *why};
    }
    auto testCurve = CurveOf(test, axis, "the test");
    if (const auto* why = std::get_if<std::string>(&testCurve)) {
        return {std::nullopt, *why};
    }
    const Pchip& a = std::get<Pchip>(anchorCurve);
    const Pchip& t = std::get<Pchip>(testCurve);
    const double low = std::max(a.front(), t.front());
    const double high = std::min(a.back(), t.back());
    // Curves that only touch are refused as well: 30 to 36 dB against 36 to 40 dB gives low = high
    // = 36, and the division below would be by zero.
    if (!(high > low)) {
        return {std::nullopt, axis == Axis::PsnrToLogRate ? "the curves share no PSNR interval"
                                                          : "the curves share no rate interval"};
    }
    // Points near the ends of the number range overflow the integrals.
    const double gap = (t.Integral(low, high) - a.Integral(low, high)) / (high - low);
    if (!std::isfinite(gap)) {
        return {std::nullopt, "the curves' values are too large to integrate"};
    }
    return {gap, {}};
}

// A value that overflows where the mean gap did not (10 to a power beyond 308).
BdFigure Finite(BdFigure figure) {
    if (figure.value && !std::isfinite(*figure.value)) {
        return {std::nullopt, "the rate change is too large to express"};
    }
    return figure;
}

}  // namespace

BdFigure BdRatePercent(const std::vector<RdPoint>& anchor, const std::vector<RdPoint>& test) {
    BdFigure gap = MeanGap(anchor, test, Axis::PsnrToLogRate);
    if (gap.value) {
        // The gap is a mean difference of log10 rates, so 10 to its power is the rate ratio: -0.1
        // gives about 0.794, which is -20.6 percent.
        gap.value = (std::pow(10.0, *gap.value) - 1.0) * 100.0;
    }
    return Finite(gap);
}

BdFigure BdPsnrDb(const std::vector<RdPoint>& anchor, const std::vector<RdPoint>& test) {
    return MeanGap(anchor, test, Axis::LogRateToPsnr);
}
