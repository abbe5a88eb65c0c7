/*
 * Gives durations, scales and easing curves for bubble and panel animations. The functions keep no
 * state; those told to reduce motion answer with shorter times, no scaling or no movement.
 */
#include "ToneUI/lion/BubbleMotion.h"

#include <QPointF>

#include <algorithm>

namespace tone {

namespace BubbleMotion {

QEasingCurve Curve::easingCurve() const {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // Qt starts the spline at (0, 0) itself and needs it to end at (1, 1).
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

Timing appear(bool reduceMotion) {
    return {reduceMotion ? 0.12 : 0.15, 0, standard};
}
Timing disappear(bool reduceMotion) {
    return {reduceMotion ? 0.09 : 0.11, 0, standard};
}
Timing move(bool growing, bool reduceMotion) {
    if (reduceMotion) return {0, 0, standard};
    return {growing ? 0.19 : 0.15, 0, standard};
}
Timing stateChange(bool reduceMotion) {
    return {reduceMotion ? 0.10 : 0.14, 0, standard};
}
double appearScale(bool reduceMotion) {
    return reduceMotion ? 1.0 : 0.88;
}
double disappearScale(bool reduceMotion) {
    return reduceMotion ? 1.0 : 0.94;
}

}  // namespace BubbleMotion

namespace PanelMotion {

Animation animation(double duration, bool reduceMotion) {
    // The platform's standard ease-out: control points (0, 0) and (0.58, 1).
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    // The cap only shortens: a duration already below it stays as it is.
    const double capped = reduceMotion && duration > reduceMotionCap ? reduceMotionCap : duration;
    return {capped, easeOut};
}

double stagger(int position) {
    // A negative position counts as 0; once staggerCap is reached, later positions share one
    // delay.
    return std::min(std::max(position, 0) * staggerStep, staggerCap);
}

}  // namespace PanelMotion

}  // namespace tone
