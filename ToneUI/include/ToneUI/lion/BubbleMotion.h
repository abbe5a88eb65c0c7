#pragma once
// The lion's timings and timing curve, and the eased durations and entrance stagger of the
// other windows. Every function takes the Reduce Motion setting (ReduceMotion.h) as read
// when the animation starts.

#include <QEasingCurve>

namespace tone {

namespace BubbleMotion {

/// A cubic Bézier timing curve from (0, 0) to (1, 1) with control points (x1, y1), (x2, y2).
struct Curve {
    double x1 = 0;
    double y1 = 0;
    double x2 = 1;
    double y2 = 1;
    /// The same curve as a Qt easing curve, for property animations and view transitions.
    QEasingCurve easingCurve() const;
    bool operator==(const Curve&) const = default;
};

/// A fast start with a long soft landing.
inline constexpr Curve standard{0.23, 1.0, 0.32, 1.0};

struct Timing {
    double duration = 0;
    double delay = 0;
    Curve curve = standard;
    QEasingCurve easingCurve() const { return curve.easingCurve(); }
    bool operator==(const Timing&) const = default;
};

/// The fraction of the working ring's circle that is drawn, and seconds per turn.
inline constexpr double ringArc = 0.3;
inline constexpr double ringPeriod = 0.85;

Timing appear(bool reduceMotion);              // 0.15 s, 0.12 s
Timing disappear(bool reduceMotion);           // 0.11 s, 0.09 s
Timing move(bool growing, bool reduceMotion);  // 0.19 s growing, 0.15 s otherwise; 0 (instant)
Timing stateChange(bool reduceMotion);         // 0.14 s, 0.10 s
double appearScale(bool reduceMotion);         // 0.88 from the bottom edge, 1
double disappearScale(bool reduceMotion);      // 0.94, 1

}  // namespace BubbleMotion

namespace PanelMotion {

inline constexpr double entranceDuration = 0.2;
inline constexpr double transitionDuration = 0.18;
inline constexpr double reduceMotionCap = 0.12;
inline constexpr double staggerStep = 0.04;
inline constexpr double staggerCap = 0.12;

struct Animation {
    double duration = 0;
    QEasingCurve curve;
    bool operator==(const Animation& other) const {
        return duration == other.duration && curve == other.curve;
    }
};

/// An ease-out of `duration`, capped at 0.12 s while Reduce Motion is on.
Animation animation(double duration, bool reduceMotion);
/// The entrance delay of the element at `position`: min(max(position, 0) × 0.04, 0.12).
double stagger(int position);

}  // namespace PanelMotion

}  // namespace tone
