#pragma once
// Draws the tone meter's bar: the faint track; while measuring, a highlight sweeping along it
// at the wall-clock phase (a still tertiary bar with Reduce Motion); otherwise the green-to-red
// gradient laid over the whole bar and revealed from the leading edge up to the fill.

#include "ToneUI/lion/RiskGauge.h"

#include <QLinearGradient>
#include <QRectF>

class QPainter;

namespace tone::RiskGaugeView {

/// The gradient over the whole bar: green at 0.125, yellow 0.375, orange 0.625, red 0.875,
/// green before the first stop and red after the last.
QLinearGradient gradient(const QRectF& bar);

/// Whether the bar of this state needs a redraw on every frame.
bool sweeps(const RiskState& state, bool reduceMotion);

/// `barFraction` is the fill drawn now (the header animates it towards the reading's);
/// `sweepSeconds` is the frame's wall-clock time (RiskSweep::referenceSeconds).
void paint(QPainter& painter, const QRectF& bar, const RiskState& state, double barFraction,
           double sweepSeconds, bool reduceMotion);

}  // namespace tone::RiskGaugeView
