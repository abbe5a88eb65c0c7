/*
 * Checks the numbers and labels behind the risk gauge and the sweep shown while measuring. A
 * RiskState becomes a reading with fraction, bar, label and tint. For the sweep, a clock time
 * becomes seconds, the seconds a phase from 0 up to but not including 1, and a phase the span to
 * draw.
 */
#include "ToneUI/lion/RiskGauge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

using namespace tone;
using Tint = RiskGauge::Tint;
using Level = ToneVerdict::Level;

namespace {

// The level is passed in and not derived from the score, so a test can pair any two.
RiskState known(double score, Level level = Level::neutral,
                ToneVerdict::Confidence confidence = ToneVerdict::Confidence::high) {
    return RiskState::known({score, level, {}, confidence});
}

}  // namespace

// The label follows the level and the tint follows the score: 0.3 with calm reads "Low" but is
// tinted moderate. A tint starts exactly at 0.25, 0.5 or 0.75. The fraction is clamped to 0 to 1
// and the bar never drops below 0.06, so -0.3 gives 0 and 0.06.
TEST(RiskGauge, ReadingsAtTheThresholds) {
    struct Case {
        double score;
        Level level;
        double fraction;
        double bar;
        const char* label;
        Tint tint;
    };
    const std::vector<Case> cases{
        {0, Level::calm, 0, 0.06, "Low", Tint::low},
        {0.06, Level::calm, 0.06, 0.06, "Low", Tint::low},
        {0.07, Level::calm, 0.07, 0.07, "Low", Tint::low},
        {-0.3, Level::calm, 0, 0.06, "Low", Tint::low},
        {0.2499, Level::calm, 0.2499, 0.2499, "Low", Tint::low},
        {0.25, Level::neutral, 0.25, 0.25, "Medium", Tint::moderate},
        {0.3, Level::calm, 0.3, 0.3, "Low", Tint::moderate},
        {0.5, Level::neutral, 0.5, 0.5, "Medium", Tint::elevated},
        {0.6, Level::heated, 0.6, 0.6, "High", Tint::elevated},
        {0.75, Level::heated, 0.75, 0.75, "High", Tint::high},
        {1.4, Level::heated, 1, 1, "High", Tint::high},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RiskGauge::reading(known(c.score, c.level)),
                  (RiskGauge::Reading{c.fraction, c.bar, c.label, c.tint, true, false}))
            << "score " << c.score;
    }
    const auto approximate =
        RiskGauge::reading(known(0.4, Level::neutral, ToneVerdict::Confidence::low));
    EXPECT_TRUE(approximate.isApproximate);
    EXPECT_EQ(approximate.label, "Medium");
    // NaN fails every comparison, so a simple clamp could let it through to the drawing; the bar
    // must fall back to its minimum.
    EXPECT_EQ(RiskGauge::reading(known(std::nan(""))).barFraction, 0.06);
}

// Without a score the bar is 0, not the 0.06 minimum, so it can't be taken for a low score.
TEST(RiskGauge, MeasuringAndUnavailable) {
    EXPECT_EQ(RiskGauge::reading(RiskState::measuring()),
              (RiskGauge::Reading{0, 0, "\u2026", Tint::low, false, false}));
    EXPECT_EQ(RiskGauge::reading(RiskState::unavailable()),
              (RiskGauge::Reading{0, 0, "\u2014", Tint::low, false, false}));
    EXPECT_NE(RiskState::measuring(), RiskState::unavailable());
    EXPECT_NE(known(0.4), known(0.4, Level::heated));
    EXPECT_EQ(known(0.4), known(0.4));
}

TEST(RiskGauge, TintStops) {
    // The middles of four equal quarters, such as 0.125 for 0 to 0.25.
    const std::vector<double> positions{0.125, 0.375, 0.625, 0.875};
    for (std::size_t i = 0; i < RiskGauge::allTints.size(); ++i)
        EXPECT_EQ(RiskGauge::position(RiskGauge::allTints[i]), positions[i]);
}

// One sweep lasts 1.1 seconds by default, so 0.55 is halfway. Negative times wrap forward, and a
// period of zero or less gives phase 0.
TEST(RiskSweep, PhasesAndSpans) {
    EXPECT_EQ(RiskSweep::phase(0), 0);
    EXPECT_NEAR(RiskSweep::phase(0.55), 0.5, 1e-12);
    EXPECT_NEAR(RiskSweep::phase(1.1), 0, 1e-12);
    EXPECT_NEAR(RiskSweep::phase(-0.55), 0.5, 1e-12);
    EXPECT_EQ(RiskSweep::phase(5, 0), 0);
    EXPECT_EQ(RiskSweep::phase(5, -1), 0);
    for (double t : {-1e9, -3.3, 0.0, 12345.678, 7.7e8}) {
        const double phase = RiskSweep::phase(t);
        EXPECT_GE(phase, 0);
        EXPECT_LT(phase, 1);
    }
    const auto near = [](RiskSweep::Span a, RiskSweep::Span b) {
        return std::abs(a.start - b.start) < 1e-9 && std::abs(a.end - b.end) < 1e-9;
    };
    EXPECT_EQ(RiskSweep::span(0), (RiskSweep::Span{0, 0}));
    // The span runs from 1.2 × phase - 0.2 to 1.2 × phase, cut to 0 to 1: phase 0.1 gives -0.08 to
    // 0.12, hence 0 to 0.12.
    EXPECT_TRUE(near(RiskSweep::span(0.1), {0, 0.12}));
    EXPECT_TRUE(near(RiskSweep::span(0.5), {0.4, 0.6}));
    EXPECT_TRUE(near(RiskSweep::span(0.9), {0.88, 1}));
    EXPECT_EQ(RiskSweep::span(1), (RiskSweep::Span{1, 1}));
}

TEST(RiskSweep, TimeCountsFromTheStartOf2001) {
    using namespace std::chrono;
    // Midnight UTC on 1 January 2001, in Unix seconds.
    const auto reference = system_clock::from_time_t(978307200);
    EXPECT_EQ(RiskSweep::referenceSeconds(reference), 0);
    EXPECT_NEAR(RiskSweep::referenceSeconds(reference + milliseconds(550)), 0.55, 1e-6);
}
