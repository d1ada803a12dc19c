/*
 * Computes a shape-keeping cubic curve: the constructor fixes one slope per point, and a piece's
 * cubic is rebuilt from its end points and slopes when needed. Value and Integral find pieces with
 * PieceAt and share PieceCubic, so the integral belongs to the same curve that Value gives.
 * Nothing changes after construction.
 */
#include "workbench/Pchip.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

int Sign(double value) {
    return (value > 0.0) - (value < 0.0);
}

// The slope at an end point from the two pieces beside it (h0, m0 the nearer one): a
// three-point estimate, cut back where it would turn the curve or overshoot.
double EndSlope(double h0, double h1, double m0, double m1) {
    // With both widths 1, slopes 1 and 5 give -1, which has the wrong sign and becomes 0. Slopes 1
    // and -4 give 3.5, which is cut to 3.
    const double d = ((2.0 * h0 + h1) * m0 - h0 * m1) / (h0 + h1);
    if (Sign(d) != Sign(m0)) {
        return 0.0;
    }
    if (Sign(m0) != Sign(m1) && std::abs(d) > std::abs(3.0 * m0)) {
        return 3.0 * m0;
    }
    return d;
}

}  // namespace

bool Pchip::Fits(const std::vector<double>& x, const std::vector<double>& y) {
    if (x.size() < 2 || x.size() != y.size()) {
        return false;
    }
    for (size_t k = 0; k < x.size(); ++k) {
        if (!std::isfinite(x[k]) || !std::isfinite(y[k]) || (k > 0 && !(x[k] > x[k - 1]))) {
            return false;
        }
    }
    return true;
}

// The points must pass Fits: an empty x would make n - 1 wrap around, and equal x values would
// divide by zero. slope_ takes its size from x_, because the parameter x has already been moved
// from.
Pchip::Pchip(std::vector<double> x, std::vector<double> y)
    : x_(std::move(x)), y_(std::move(y)), slope_(x_.size(), 0.0) {
    const size_t n = x_.size();
    std::vector<double> h(n - 1);
    std::vector<double> m(n - 1);
    for (size_t k = 0; k + 1 < n; ++k) {
        h[k] = x_[k + 1] - x_[k];
        m[k] = (y_[k + 1] - y_[k]) / h[k];
    }
    // A single piece has no neighbour, which the end formula below needs.
    if (n == 2) {
        slope_[0] = slope_[1] = m[0];
        return;
    }
    for (size_t k = 1; k + 1 < n; ++k) {
        // A local extremum or a flat piece gets a flat tangent, which keeps monotone data
        // monotone.
        if (Sign(m[k - 1]) != Sign(m[k]) || m[k - 1] == 0.0 || m[k] == 0.0) {
            slope_[k] = 0.0;
            continue;
        }
        // A weighted harmonic mean stays near the flatter side: with widths of 1 and slopes 1 and
        // 3 both weights are 3, giving 6 / 4 = 1.5 instead of 2.
        const double w1 = 2.0 * h[k] + h[k - 1];
        const double w2 = h[k] + 2.0 * h[k - 1];
        slope_[k] = (w1 + w2) / (w1 / m[k - 1] + w2 / m[k]);
    }
    slope_[0] = EndSlope(h[0], h[1], m[0], m[1]);
    slope_[n - 1] = EndSlope(h[n - 2], h[n - 3], m[n - 2], m[n - 3]);
}

size_t Pchip::PieceAt(double at) const {
    // Leaving both end points out of the search extends the end pieces. For x of 0, 1 and 3, -5
    // falls in piece 0 and 9 in piece 1; 1 itself belongs to piece 1, which starts there.
    const auto upper = std::upper_bound(x_.begin() + 1, x_.end() - 1, at);
    return static_cast<size_t>(upper - x_.begin()) - 1;
}

// The coefficients make the cubic meet both end values and both end slopes of the piece, so
// neighbouring pieces join without a kink.
Pchip::Cubic Pchip::PieceCubic(size_t k) const {
    const double h = x_[k + 1] - x_[k];
    const double m = (y_[k + 1] - y_[k]) / h;
    return {y_[k], slope_[k], (3.0 * m - 2.0 * slope_[k] - slope_[k + 1]) / h,
            (slope_[k] + slope_[k + 1] - 2.0 * m) / (h * h)};
}

double Pchip::Value(double at) const {
    const size_t k = PieceAt(at);
    const Cubic c = PieceCubic(k);
    const double s = at - x_[k];
    return c.c0 + s * (c.c1 + s * (c.c2 + s * c.c3));
}

// This antiderivative is zero at the piece's start, so a stretch inside one piece is the
// difference of two calls.
double Pchip::PieceIntegral(size_t k, double at) const {
    const Cubic c = PieceCubic(k);
    const double s = at - x_[k];
    return s * (c.c0 + s * (c.c1 / 2.0 + s * (c.c2 / 3.0 + s * c.c3 / 4.0)));
}

double Pchip::Integral(double a, double b) const {
    if (b < a) {
        return -Integral(b, a);
    }
    const size_t first = PieceAt(a);
    const size_t last = PieceAt(b);
    if (first == last) {
        return PieceIntegral(first, b) - PieceIntegral(first, a);
    }
    // Adds the rest of the first piece, the whole pieces between, and the last piece up to b.
    double sum = PieceIntegral(first, x_[first + 1]) - PieceIntegral(first, a);
    for (size_t k = first + 1; k < last; ++k) {
        sum += PieceIntegral(k, x_[k + 1]);
    }
    return sum + PieceIntegral(last, b);
}
