/*
 * Checks the shape-preserving cubic curve through given points. The parameterised tests put each
 * point set through the same three properties: the curve meets its points, neither overshoots nor
 * turns back between them, and has an integral that agrees with a plain numeric sum. Two further
 * tests compare with fixed reference figures and try the input check, which is static and so can
 * be asked before a curve is built.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "workbench/Pchip.h"

namespace {

struct Points {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::vector<double> x;
    std::vector<double> y;
};

// Uneven steps, flat stretches and turns: the cases where a careless slope rule overshoots.
const Points kPointSets[] = {
    {"rising", {0.0, 1.0, 1.5, 4.0, 4.2}, {0.0, 0.1, 3.0, 3.2, 9.0}},
    {"falling", {-2.0, 0.0, 3.0, 3.5}, {5.0, 4.9, 1.0, 0.0}},
    {"flat_stretch", {0.0, 1.0, 2.0, 3.0, 4.0}, {1.0, 2.0, 2.0, 2.0, 5.0}},
    {"turning", {0.0, 1.0, 2.5, 3.0, 5.0}, {1.0, 3.0, 2.0, 2.0, 4.0}},
    {"two_points", {1.0, 3.0}, {2.0, -2.0}},
};

class PchipPoints : public testing::TestWithParam<Points> {};

TEST_P(PchipPoints, PassesThroughEveryPoint) {
    const Points& p = GetParam();
    const Pchip curve(p.x, p.y);
    for (size_t k = 0; k < p.x.size(); ++k) {
        EXPECT_NEAR(curve.Value(p.x[k]), p.y[k], 1e-12) << "point " << k;
    }
}

TEST_P(PchipPoints, StaysMonotoneAndInsideEachPieceOfMonotoneData) {
    const Points& p = GetParam();
    const Pchip curve(p.x, p.y);
    for (size_t k = 0; k + 1 < p.x.size(); ++k) {
        const double low = std::min(p.y[k], p.y[k + 1]);
        const double high = std::max(p.y[k], p.y[k + 1]);
        // A flat piece counts as rising. There low equals high, so the two bounds already hold the
        // curve to a constant.
        const double direction = p.y[k + 1] >= p.y[k] ? 1.0 : -1.0;
        double previous = p.y[k];
        for (int step = 1; step <= 200; ++step) {
            // Reaches the right end of the piece at step 200, so the join with the next piece is
            // covered too.
            const double at = p.x[k] + (p.x[k + 1] - p.x[k]) * step / 200.0;
            const double value = curve.Value(at);
            EXPECT_GE(value, low - 1e-12) << "piece " << k << " at " << at;
            EXPECT_LE(value, high + 1e-12) << "piece " << k << " at " << at;
            // Multiplying by the direction lets one comparison serve both cases: on a falling
            // piece each change is negative and the product positive.
            EXPECT_GE(direction * (value - previous), -1e-12) << "piece " << k << " at " << at;
            previous = value;
        }
    }
}

TEST_P(PchipPoints, IntegralMatchesAFineMidpointSum) {
    const Points& p = GetParam();
    const Pchip curve(p.x, p.y);
    // Limits off the ends make the integral start and stop inside a piece, for example 1.3 to 2.9
    // for the two points at 1 and 3.
    const double a = p.x.front() + 0.3;
    const double b = p.x.back() - 0.1;
    constexpr int kSteps = 20000;
    double sum = 0.0;
    for (int step = 0; step < kSteps; ++step) {
        sum += curve.Value(a + (b - a) * (step + 0.5) / kSteps);
    }
    EXPECT_NEAR(curve.Integral(a, b), sum * (b - a) / kSteps, 1e-6);
    // Swapped limits must only change the sign.
    EXPECT_NEAR(curve.Integral(b, a), -curve.Integral(a, b), 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Sets, PchipPoints, testing::ValuesIn(kPointSets),
                         [](const testing::TestParamInfo<Points>& point) {
                             return point.param.name;
                         });

TEST(Pchip, AgreesWithScipysPchipInterpolator) {
    // Values from scipy 1.10.1, scipy.interpolate.PchipInterpolator(x, y) and its
    // integrate(0.3, 4.6), for the "turning" points.
    const Pchip curve({0.0, 1.0, 2.5, 3.0, 5.0}, {1.0, 3.0, 2.0, 2.0, 4.0});
    // The place 2.75 lies between two points of equal height 2.0, so the curve must be flat there.
    const struct {
        double at;
        double value;
    } expected[] = {{0.5, 2.383333333333}, {1.7, 2.549925925926}, {2.75, 2.0}, {4.2, 2.7776}};
    for (const auto& e : expected) {
        EXPECT_NEAR(curve.Value(e.at), e.value, 1e-11) << "at " << e.at;
    }
    EXPECT_NEAR(curve.Integral(0.3, 4.6), 10.507925555555554, 1e-11);
}

TEST(Pchip, RefusesWhatCannotBeInterpolated) {
    EXPECT_FALSE(Pchip::Fits({1.0}, {1.0}));
    EXPECT_FALSE(Pchip::Fits({1.0, 2.0}, {1.0}));
    EXPECT_FALSE(Pchip::Fits({1.0, 1.0, 2.0}, {1.0, 2.0, 3.0}));
    EXPECT_FALSE(Pchip::Fits({2.0, 1.0}, {1.0, 2.0}));
    // Comparisons with NaN are false, so a test for x[k + 1] <= x[k] alone would let this pair
    // through.
    EXPECT_FALSE(Pchip::Fits({1.0, NAN}, {1.0, 2.0}));
    EXPECT_FALSE(Pchip::Fits({1.0, 2.0}, {INFINITY, 2.0}));
    EXPECT_TRUE(Pchip::Fits({1.0, 2.0}, {1.0, 2.0}));
}

}  // namespace
