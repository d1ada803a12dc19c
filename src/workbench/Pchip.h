#pragma once

#include <cstddef>
#include <vector>

// Piecewise cubic Hermite interpolation through points with strictly increasing x, its
// slopes chosen by the Fritsch-Carlson rule (weighted harmonic means inside, a shape-keeping
// three-point formula at both ends) so that monotone data gives a monotone curve without
// overshoot. Two points give the straight line through them.
//
// Use: check Fits(x), construct, then ask Value or Integral anywhere inside [front, back];
// outside it the end pieces are extended.
class Pchip {
public:
    // Whether the points can be interpolated: at least two, the same number of x and y,
    // every value finite and x strictly increasing.
    static bool Fits(const std::vector<double>& x, const std::vector<double>& y);

    // x and y must fit (above).
    Pchip(std::vector<double> x, std::vector<double> y);

    double Value(double at) const;
    // The exact integral of the curve from a to b (negative when b < a).
    double Integral(double a, double b) const;

    double front() const { return x_.front(); }
    double back() const { return x_.back(); }

private:
    // Piece k as c0 + c1 s + c2 s^2 + c3 s^3, s measured from the piece's start.
    struct Cubic {
        double c0, c1, c2, c3;
    };
    Cubic PieceCubic(size_t k) const;
    // The piece that holds at, the end pieces reaching beyond the points.
    size_t PieceAt(double at) const;
    // Integral of piece k from its start to at.
    double PieceIntegral(size_t k, double at) const;

    std::vector<double> x_;
    std::vector<double> y_;
    std::vector<double> slope_;
};
