/*
 * Converts a risk state into the values a gauge shows, and a clock time into the moving segment
 * shown while measuring. The verdict's score sets the fraction, bar and tint, while its level sets
 * only the label. For the sweep, phase reduces seconds to a position within one period and span
 * turns that into a start and an end along the bar.
 */
#include "ToneUI/lion/RiskGauge.h"

#include <algorithm>
#include <cmath>

namespace tone {

namespace RiskGauge {

// Each value is the middle of the quarter that tintFor gives to that tint: low covers 0 to 0.25,
// so it sits at 0.125.
double position(Tint tint) {
    switch (tint) {
        case Tint::low:
            return 0.125;
        case Tint::moderate:
            return 0.375;
        case Tint::elevated:
            return 0.625;
        case Tint::high:
            return 0.875;
    }
    return 0;
}

QColor color(Tint tint) {
    switch (tint) {
        case Tint::low:
            return QColor(52, 199, 89);
        case Tint::moderate:
            return QColor(255, 204, 0);
        case Tint::elevated:
            return QColor(255, 149, 0);
        case Tint::high:
            return QColor(255, 59, 48);
    }
    return {};
}

namespace {

// A boundary belongs to the upper tint: 0.25 is already moderate, and 0.75 is high.
Tint tintFor(double fraction) {
    if (fraction < 0.25) return Tint::low;
    if (fraction < 0.5) return Tint::moderate;
    if (fraction < 0.75) return Tint::elevated;
    return Tint::high;
}

std::string labelFor(ToneVerdict::Level level) {
    switch (level) {
        case ToneVerdict::Level::calm:
            return "Low";
        case ToneVerdict::Level::neutral:
            return "Medium";
        case ToneVerdict::Level::heated:
            return "High";
    }
    return {};
}

}  // namespace

Reading reading(const RiskState& state) {
    if (state.isMeasuring()) return {0, 0, "\u2026", Tint::low, false, false};
    const auto* known = state.asKnown();
    if (known == nullptr) return {0, 0, "\u2014", Tint::low, false, false};
    const ToneVerdict& verdict = known->verdict;
    // A NaN score counts as 0, so the bar never draws garbage.
    const double fraction = std::isnan(verdict.score) ? 0.0 : std::clamp(verdict.score, 0.0, 1.0);
    // The bar has a minimum length so that a score of 0 still shows something; the fraction itself
    // stays 0.
    const double bar = fraction <= minimumBarFraction ? minimumBarFraction : fraction;
    return {fraction,          bar,  labelFor(verdict.level),
            tintFor(fraction), true, verdict.confidence == ToneVerdict::Confidence::low};
}

}  // namespace RiskGauge

namespace RiskSweep {

double phase(double seconds, double periodSeconds) {
    // Written as a negated test so that a NaN period also gives 0, not just zero or a negative
    // one.
    if (!(periodSeconds > 0)) return 0;
    double r = std::fmod(seconds, periodSeconds);
    // fmod keeps the sign of its first argument. For -0.5 seconds and a period of 2 it gives -0.5,
    // which becomes 1.5 and a phase of 0.75.
    if (r < 0) r += periodSeconds;
    const double result = r / periodSeconds;
    return result >= 1 ? 0 : result;  // rounding of a tiny negative remainder
}

Span span(double phase, double widthFraction) {
    // The head travels one segment width past the end, so the segment slides fully in and out.
    // With width 0.4, phase 0.5 puts the head at 0.7 and the span at 0.3 to 0.7.
    const double head = phase * (1 + widthFraction);
    return {std::clamp(head - widthFraction, 0.0, 1.0), std::clamp(head, 0.0, 1.0)};
}

double referenceSeconds(std::chrono::system_clock::time_point time) {
    constexpr double referenceUnixSeconds = 978307200.0;  // 2001-01-01T00:00:00Z
    const std::chrono::duration<double> sinceEpoch = time.time_since_epoch();
    return sinceEpoch.count() - referenceUnixSeconds;
}

}  // namespace RiskSweep

}  // namespace tone
