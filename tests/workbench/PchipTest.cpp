/*
 * Holds an interpolating curve to what a monotone piecewise cubic promises and to numbers computed
 * elsewhere. The parameterized tests build a curve from each point set and check properties that
 * need no stored answers: it meets its points, never leaves the range of a piece, and integrates
 * to what a plain sum of its own values gives. The comparison with scipy then pins actual values,
 * which those properties alone would leave open. The last test covers the check of whether points
 * can carry a curve at all.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "workbench/Pchip.h"

namespace {

struct Points {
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
    // Both end pieces slope against their neighbours, steeply enough that the three-point
    // end slopes overshoot and are cut back to three times the end piece's slope: the ends
    // of a rate-distortion curve under noisy rate control.
    {"ends_against_turns", {2.0, 2.3, 2.6, 2.9, 3.2}, {30.5, 31.0, 28.0, 35.0, 34.5}},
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
        // Equal neighbours count as rising. For them low equals high, so the two bounds alone
        // already force the piece flat, as between the 2.0s of flat_stretch.
        const double direction = p.y[k + 1] >= p.y[k] ? 1.0 : -1.0;
        double previous = p.y[k];
        // Step 0 is left out because previous starts as the left point's own value; step 200 lands
        // on the right point, so the join to the next piece is covered too.
        for (int step = 1; step <= 200; ++step) {
            const double at = p.x[k] + (p.x[k + 1] - p.x[k]) * step / 200.0;
            const double value = curve.Value(at);
            EXPECT_GE(value, low - 1e-12) << "piece " << k << " at " << at;
            EXPECT_LE(value, high + 1e-12) << "piece " << k << " at " << at;
            EXPECT_GE(direction * (value - previous), -1e-12) << "piece " << k << " at " << at;
            previous = value;
        }
    }
}

TEST_P(PchipPoints, IntegralMatchesAFineMidpointSum) {
    const Points& p = GetParam();
    const Pchip curve(p.x, p.y);
    // The limits are not the end points themselves, so an end piece must be integrated in part:
    // "rising" runs from 0.3 to 4.1, halfway through its last piece from 4.0 to 4.2.
    const double a = p.x.front() + 0.3;
    const double b = p.x.back() - 0.1;
    constexpr int kSteps = 20000;
    double sum = 0.0;
    for (int step = 0; step < kSteps; ++step) {
        // The 0.5 samples the middle of each slice; the slice width (b - a) / kSteps is multiplied
        // in once, after the loop.
        sum += curve.Value(a + (b - a) * (step + 0.5) / kSteps);
    }
    EXPECT_NEAR(curve.Integral(a, b), sum * (b - a) / kSteps, 1e-6);
    EXPECT_NEAR(curve.Integral(b, a), -curve.Integral(a, b), 1e-12);
}

// The set's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sets, PchipPoints, testing::ValuesIn(kPointSets),
                         [](const testing::TestParamInfo<Points>& point) {
                             return point.param.name;
                         });

struct ScipyAnswer {
    const char* name;
    std::vector<double> x;
    std::vector<double> y;
    std::vector<std::pair<double, double>> values;  // (at, value)
    double from;
    double to;
    double integral;
};

// Values from scipy 1.10.1, scipy.interpolate.PchipInterpolator(x, y), its value at each
// point and its integrate(from, to).
const ScipyAnswer kScipyAnswers[] = {
    {"turning",
     {0.0, 1.0, 2.5, 3.0, 5.0},
     {1.0, 3.0, 2.0, 2.0, 4.0},
     {{0.5, 2.383333333333}, {1.7, 2.549925925926}, {2.75, 2.0}, {4.2, 2.7776}},
     0.3,
     4.6,
     10.507925555555554},
    // The three-point end slopes 7.5 and -14.17 are cut back to 3 m0: 5 and -5.
    {"ends_against_turns",
     {2.0, 2.3, 2.6, 2.9, 3.2},
     {30.5, 31.0, 28.0, 35.0, 34.5},
     {{2.1, 30.85185185185185},
      {2.25, 30.997685185185183},
      {2.45, 29.499999999999996},
      {3.05, 34.9375},
      {3.15, 34.71064814814815}},
     2.05,
     3.1,
     33.024508101851865},
};

TEST(Pchip, AgreesWithScipysPchipInterpolator) {
    for (const ScipyAnswer& answer : kScipyAnswers) {
        const Pchip curve(answer.x, answer.y);
        for (const auto& [at, value] : answer.values) {
            EXPECT_NEAR(curve.Value(at), value, 1e-11) << answer.name << " at " << at;
        }
        EXPECT_NEAR(curve.Integral(answer.from, answer.to), answer.integral, 1e-11) << answer.name;
    }
}

TEST(Pchip, RefusesWhatCannotBeInterpolated) {
    EXPECT_FALSE(Pchip::Fits({1.0}, {1.0}));
    EXPECT_FALSE(Pchip::Fits({1.0, 2.0}, {1.0}));
    EXPECT_FALSE(Pchip::Fits({1.0, 1.0, 2.0}, {1.0, 2.0, 3.0}));
    EXPECT_FALSE(Pchip::Fits({2.0, 1.0}, {1.0, 2.0}));
    // A NaN compares false with everything, so a check that only looks for a step that does not
    // rise would let it through.
    EXPECT_FALSE(Pchip::Fits({1.0, NAN}, {1.0, 2.0}));
    EXPECT_FALSE(Pchip::Fits({1.0, 2.0}, {INFINITY, 2.0}));
    EXPECT_TRUE(Pchip::Fits({1.0, 2.0}, {1.0, 2.0}));
}

}  // namespace
