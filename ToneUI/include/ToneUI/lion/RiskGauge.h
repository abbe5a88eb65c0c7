#pragma once
// The tone meter's reading as a gauge: how far the bar fills, its word, its colour band and
// whether the verdict is only approximate; and the highlight that sweeps the empty bar while
// the measurement runs. Pure values and functions.

#include "ToneAnalysis/ToneVerdict.h"

#include <QColor>

#include <array>
#include <chrono>
#include <string>
#include <variant>

namespace tone {

class RiskState {
public:
    struct Known {
        ToneVerdict verdict;
        bool operator==(const Known&) const = default;
    };
    struct Measuring {
        bool operator==(const Measuring&) const = default;
    };
    struct Unavailable {
        bool operator==(const Unavailable&) const = default;
    };

    static RiskState known(ToneVerdict verdict) { return RiskState(Known{std::move(verdict)}); }
    static RiskState measuring() { return RiskState(Measuring{}); }
    static RiskState unavailable() { return RiskState(Unavailable{}); }

    const Known* asKnown() const { return std::get_if<Known>(&value_); }
    bool isMeasuring() const { return std::holds_alternative<Measuring>(value_); }
    bool isUnavailable() const { return std::holds_alternative<Unavailable>(value_); }

    bool operator==(const RiskState&) const = default;

private:
    explicit RiskState(std::variant<Known, Measuring, Unavailable> value)
        : value_(std::move(value)) {}
    std::variant<Known, Measuring, Unavailable> value_;
};

namespace RiskGauge {

/// The shortest fill a known reading is drawn with.
inline constexpr double minimumBarFraction = 0.06;

/// The four colour bands, each the quarter of the bar its colour stop sits in the middle of.
enum class Tint { low, moderate, elevated, high };
inline constexpr std::array<Tint, 4> allTints{Tint::low, Tint::moderate, Tint::elevated,
                                              Tint::high};

/// 0.125, 0.375, 0.625, 0.875.
double position(Tint tint);
/// Green, yellow, orange, red.
QColor color(Tint tint);

struct Reading {
    double fraction = 0;     // the score placed on the bar, 0...1
    double barFraction = 0;  // how much of the bar the fill covers
    std::string label;      // "Low"/"Medium"/"High", "…" while measuring, "—" without a verdict
    Tint tint = Tint::low;  // from the score, not from the level
    bool isKnown = false;
    bool isApproximate = false;
    bool operator==(const Reading&) const = default;
};

Reading reading(const RiskState& state);

}  // namespace RiskGauge

namespace RiskSweep {

/// Seconds for one pass of the highlight along the bar.
inline constexpr double period = 1.1;
/// The highlight's length as a fraction of the bar.
inline constexpr double width = 0.2;

struct Span {
    double start = 0;
    double end = 0;
    double length() const { return end - start; }
    bool operator==(const Span&) const = default;
};

/// Where in the current pass `seconds` lies, 0 up to (not including) 1; 0 for a period <= 0.
double phase(double seconds, double periodSeconds = period);
Span span(double phase, double widthFraction = width);

/// Wall-clock seconds since 2001-01-01 00:00 UTC, the time every gauge on screen sweeps by,
/// so they move in step and a new gauge joins mid-pass.
double referenceSeconds(
    std::chrono::system_clock::time_point time = std::chrono::system_clock::now());

}  // namespace RiskSweep

}  // namespace tone
