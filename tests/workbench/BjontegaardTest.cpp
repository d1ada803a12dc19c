/*
 * Checks the average rate change and PSNR gap between two rate-distortion curves, and the reason
 * given when there is no such figure. Two tables feed the parameterized tests: one holds curve
 * pairs with known deltas, the other pairs that must yield a text instead of a number. Separate
 * tests cover the symmetry under swapping the curves and the PSNR delta's own wording for a
 * missing overlap. Most curves derive from or are compared with one four-point anchor.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "workbench/Bjontegaard.h"

namespace {

// A test name from a case's description.
template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
    // GoogleTest accepts only letters, digits and underscores here and needs names unique within a
    // suite. "rates times 0.9" becomes "rates_times_0_9", so two descriptions that differ only in
    // punctuation would collide.
    std::string name = info.param.name;
    for (char& c : name) {
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

// It stands before the tables because their initializers copy it; objects in one file are
// initialized in the order they are defined.
const std::vector<RdPoint> kAnchor{{100.0, 30.0}, {200.0, 33.1}, {400.0, 35.9}, {800.0, 38.2}};

std::vector<RdPoint> Scaled(const std::vector<RdPoint>& points, double rateFactor,
                            double psnrShift) {
    std::vector<RdPoint> scaled;
    for (const RdPoint& p : points) {
        scaled.push_back({p.rateKbps * rateFactor, p.psnrDb + psnrShift});
    }
    return scaled;
}

// One row of the table. An empty optional means the case makes no statement about that delta, and
// the test skips it.
struct KnownAnswer {
    const char* name;
    std::vector<RdPoint> anchor;
    std::vector<RdPoint> test;
    std::optional<double> bdRate;  // percent
    std::optional<double> bdPsnr;  // dB
};

const KnownAnswer kKnownAnswers[] = {
    {"identical curves", kAnchor, kAnchor, 0.0, 0.0},
    // With the same PSNR at 0.9 times the rate, the log-rate curve lies log10(0.9) lower
    // everywhere.
    {"rates times 0.9", kAnchor, Scaled(kAnchor, 0.9, 0.0), -10.0, std::nullopt},
    {"PSNR plus 0.5 dB", kAnchor, Scaled(kAnchor, 1.0, 0.5), std::nullopt, 0.5},
    // Expected values from scipy 1.10.1: scipy.interpolate.PchipInterpolator over
    // (PSNR, log10 rate) and (log10 rate, PSNR), integrate() over the common interval.
    {"four points against scipy",
     kAnchor,
     {{90.0, 30.3}, {185.0, 33.5}, {370.0, 36.2}, {760.0, 38.6}},
     -15.543745417508,
     0.659409768594},
    // A point twice is the point once.
    {"repeated point",
     {{100.0, 30.0}, {100.0, 30.0}, {200.0, 33.1}, {400.0, 35.9}, {800.0, 38.2}},
     Scaled(kAnchor, 0.9, 0.0),
     -10.0,
     std::nullopt},
    // Points in any order are the same curve.
    {"unordered points",
     {{800.0, 38.2}, {100.0, 30.0}, {400.0, 35.9}, {200.0, 33.1}},
     Scaled(kAnchor, 0.9, 0.0),
     -10.0,
     std::nullopt},
};

class BjontegaardKnownAnswer : public testing::TestWithParam<KnownAnswer> {};

TEST_P(BjontegaardKnownAnswer, GivesTheExpectedDeltas) {
    const KnownAnswer& c = GetParam();
    if (c.bdRate) {
        const BdFigure rate = BdRatePercent(c.anchor, c.test);
        // The assertion has to come before the dereference below, since an empty optional holds no
        // number to read; on failure it prints the reason.
        ASSERT_TRUE(rate.value) << rate.notComputable;
        EXPECT_NEAR(*rate.value, *c.bdRate, 1e-9);
    }
    if (c.bdPsnr) {
        const BdFigure psnr = BdPsnrDb(c.anchor, c.test);
        ASSERT_TRUE(psnr.value) << psnr.notComputable;
        EXPECT_NEAR(*psnr.value, *c.bdPsnr, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BjontegaardKnownAnswer, testing::ValuesIn(kKnownAnswers),
                         CaseName<KnownAnswer>);

// The percentages themselves do not cancel, only the ratios do. With about -15.54 percent forward
// the ratio is 0.8446, its inverse is 1.1840, and the way back is about +18.40 percent. The PSNR
// gap is a plain difference, so there the sign alone changes.
TEST(Bjontegaard, SwappingTheCurvesInvertsTheRateRatioAndNegatesThePsnrGap) {
    const std::vector<RdPoint> test{{90.0, 30.3}, {185.0, 33.5}, {370.0, 36.2}, {760.0, 38.6}};
    const double forward = *BdRatePercent(kAnchor, test).value;
    const double backward = *BdRatePercent(test, kAnchor).value;
    EXPECT_NEAR((1.0 + forward / 100.0) * (1.0 + backward / 100.0), 1.0, 1e-12);
    EXPECT_NEAR(*BdPsnrDb(kAnchor, test).value, -*BdPsnrDb(test, kAnchor).value, 1e-12);
}

// The reason is compared as a whole string, so rewording a message in the calculation means
// changing it here too.
struct NotComputable {
    const char* name;
    std::vector<RdPoint> anchor;
    std::vector<RdPoint> test;
    std::string why;
};

// Some rows sit right at a limit. "touching only" shares the single PSNR 38.2, an interval of
// length zero. In "rates 600 decades apart" each rate is a valid double, but their ratio of about
// 1e600 is not. The PSNR span from -1e308 to 1e308 overflows in the same way.
const NotComputable kNotComputable[] = {
    {"one point", kAnchor, {{100.0, 30.0}}, "the test curve has fewer than 2 points"},
    {"no anchor", {}, kAnchor, "the anchor curve has fewer than 2 points"},
    {"one point twice",
     kAnchor,
     {{100.0, 30.0}, {100.0, 30.0}},
     "the test curve has fewer than 2 points"},
    {"disjoint", kAnchor, {{1000.0, 40.0}, {2000.0, 42.0}}, "the curves share no PSNR interval"},
    {"touching only",
     kAnchor,
     {{800.0, 38.2}, {1600.0, 41.0}},
     "the curves share no PSNR interval"},
    {"a run of no pictures",
     kAnchor,
     {{NAN, NAN}, {100.0, 30.0}, {200.0, 32.0}},
     "the test curve has a point without a positive finite rate and a finite PSNR"},
    {"zero rate",
     kAnchor,
     {{0.0, 20.0}, {100.0, 30.0}},
     "the test curve has a point without a positive finite rate and a finite PSNR"},
    {"equal PSNR twice",
     {{100.0, 30.0}, {150.0, 30.0}, {400.0, 36.0}},
     kAnchor,
     "the anchor curve has two points of the same PSNR"},
    // Values at the ends of the number range once gave -nan.
    {"PSNR near the largest numbers",
     {{100.0, -1e308}, {200.0, 1e308}},
     {{150.0, -1e308}, {300.0, 1e308}},
     "the curves' values are too large to integrate"},
    {"rates 600 decades apart",
     {{1e-300, 30.0}, {1e-299, 32.0}},
     {{1e300, 30.0}, {1e301, 32.0}},
     "the rate change is too large to express"},
};

class BjontegaardNotComputable : public testing::TestWithParam<NotComputable> {};

TEST_P(BjontegaardNotComputable, SaysWhyInsteadOfANumber) {
    const NotComputable& c = GetParam();
    // These rows go through the rate delta only, hence the wording about PSNR intervals in the
    // table.
    const BdFigure rate = BdRatePercent(c.anchor, c.test);
    EXPECT_FALSE(rate.value);
    EXPECT_EQ(rate.notComputable, c.why);
}

INSTANTIATE_TEST_SUITE_P(Cases, BjontegaardNotComputable, testing::ValuesIn(kNotComputable),
                         CaseName<NotComputable>);

TEST(Bjontegaard, RateCurvesWithoutCommonRateHaveNoPsnrDelta) {
    // The anchor ends at 800 and this curve starts at 1000. The two are apart in PSNR as well, so
    // the text shows that the PSNR delta looks for its overlap along the rate axis.
    const BdFigure psnr = BdPsnrDb(kAnchor, {{1000.0, 40.0}, {2000.0, 42.0}});
    EXPECT_FALSE(psnr.value);
    EXPECT_EQ(psnr.notComputable, "the curves share no rate interval");
}

}  // namespace
