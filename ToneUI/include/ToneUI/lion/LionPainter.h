#pragma once
// Draws the lion in panel coordinates (origin at the content's top-left corner, y downward),
// at the very positions LionMetrics' hit tests check: the glass shape with its shadow and the
// failed pane's orange outline, and the content of every state.

#include "ToneUI/lion/LionState.h"

#include <QImage>
#include <QPainterPath>
#include <QSizeF>
#include <QStringList>

#include <optional>

class QPainter;

namespace tone::LionPainter {

/// What the content of one frame needs beyond the state.
struct ContentFrame {
    /// What to draw: everything, everything but the gauge bar (the still layer a view keeps),
    /// or only the bar (redrawn on every frame while it sweeps).
    enum class Layer { all, allButGauge, gaugeOnly };
    Layer layer = Layer::all;
    std::optional<int> highlightedRowIndex;
    /// The gauge's fill drawn now (it animates towards the reading's barFraction).
    double gaugeFraction = 0;
    /// Wall-clock seconds of the frame, for the sweep of a measuring gauge.
    double sweepSeconds = 0;
    /// The working ring's turn in degrees.
    double ringAngle = 0;
    bool reduceMotion = false;
};

/// The capsule with its pointer for the three badge states, else a rounded rectangle of
/// radius 14; empty for `hidden`. `inset` shrinks it on every side (strokes drawn inside).
QPainterPath shape(const LionState& state, const QSizeF& size, double inset = 0);

/// The blurred shadow of `shape` (black 0.16, blur 10), as an image `margin` larger on every
/// side, at `ratio` pixels per point. Cached for the last few shapes.
QImage shadow(const QPainterPath& shape, double margin, double ratio);

/// The translucent glass fill of the shape and its hairline edge.
void paintGlass(QPainter& painter, const QPainterPath& shape);

/// The shadow with the glass painted over it, `margin` in: both in one image for a still
/// frame (the glass's antialiased edge is the dearest part of drawing a pane afresh). Cached
/// for the last few shapes.
QImage backdrop(const QPainterPath& shape, double margin, double ratio);

/// The glass made opaque, for a screen without a compositing manager: the fill over all of
/// `size` (the window is cut to the shape) and, in place of the shadow, a firmer edge just
/// inside the shape that sets the lion off from the application below.
void paintOpaqueGlass(QPainter& painter, const QPainterPath& shape, const QSizeF& size);

/// The orange outline of the failed pane: line width 1, inside the border, at `opacity`.
void paintOutline(QPainter& painter, const QPainterPath& shape, double opacity);

/// Where the menu's header draws the gauge bar: 192 × 5, 12 in from both sides.
QRectF gaugeBar();

/// The receipt's message as it is drawn beside its buttons: one line, or two when one line
/// cannot hold it whole (the second cut with "…" only if even two cannot).
QStringList receiptLines(ReceiptState receipt);

/// The content of the state; the painter's clip and opacity are the caller's.
void paintContent(QPainter& painter, const LionState& state, const ContentFrame& frame);

}  // namespace tone::LionPainter
