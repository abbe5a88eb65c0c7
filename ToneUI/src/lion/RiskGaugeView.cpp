/*
 * Paints the risk bar in layers: a faint track first, then either the measuring sweep or the
 * coloured fill. It keeps no state of its own; the caller supplies the sweep clock and the fill
 * fraction for each frame. An unknown state leaves just the track.
 */
#include "ToneUI/lion/RiskGaugeView.h"

#include "ToneUI/lion/LionShapes.h"
#include "ToneUI/lion/LionStyle.h"

#include <QPainter>

#include <algorithm>

namespace tone::RiskGaugeView {

namespace {

QPainterPath capsule(const QRectF& rect) {
    return continuousRoundedRect(rect, rect.height() / 2);
}

}  // namespace

// The gradient spans the whole bar and not the filled part, so a colour keeps its place as the
// fill grows.
QLinearGradient gradient(const QRectF& bar) {
    QLinearGradient result(bar.topLeft(), bar.topRight());
    for (auto tint : RiskGauge::allTints)
        result.setColorAt(RiskGauge::position(tint), RiskGauge::color(tint));
    // The tint positions reach only from 0.125 to 0.875, so the two ends get explicit stops.
    result.setColorAt(0, RiskGauge::color(RiskGauge::Tint::low));
    result.setColorAt(1, RiskGauge::color(RiskGauge::Tint::high));
    return result;
}

// Matches the condition under which paint draws the moving segment, so it tells whether the
// picture depends on sweepSeconds.
bool sweeps(const RiskState& state, bool reduceMotion) {
    return state.isMeasuring() && !reduceMotion;
}

void paint(QPainter& painter, const QRectF& bar, const RiskState& state, double barFraction,
           double sweepSeconds, bool reduceMotion) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    const QPainterPath track = capsule(bar);
    painter.fillPath(track, LionStyle::quaternary());
    const double width = bar.width();
    if (state.isMeasuring()) {
        if (reduceMotion) {
            painter.fillPath(track, LionStyle::tertiary());
        } else {
            const auto span = RiskSweep::span(RiskSweep::phase(sweepSeconds));
            if (span.length() > 0) {
                // For a bar at x 10 with width 100, a span of 0.3 to 0.7 gives a mask at x 40 with
                // width 40.
                const QRectF mask(bar.x() + width * span.start, bar.y(), width * span.length(),
                                  bar.height());
                painter.fillPath(track.intersected(capsule(mask)), LionStyle::secondary());
            }
        }
    } else if (RiskGauge::reading(state).isKnown) {
        const double fill = std::clamp(barFraction, 0.0, 1.0);
        const QRectF mask(bar.x(), bar.y(), width * fill, bar.height());
        // Intersecting with the track keeps a short or partly entered mask inside the bar's
        // rounded ends.
        painter.fillPath(track.intersected(capsule(mask)), gradient(bar));
    }
    painter.restore();
}

}  // namespace tone::RiskGaugeView
