/*
 * Builds the lion's outlines as painter paths and paints its mark and the working ring. The path
 * functions compute their result from the rectangle given and fixed proportions, so equal input
 * gives an equal path. The two paint functions save and restore the painter, leaving the caller's
 * pen, font and transform as they were.
 */
#include "ToneUI/lion/LionShapes.h"

#include "ToneUI/lion/BubbleMotion.h"
#include "ToneUI/lion/LionStyle.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tone {

QPainterPath LionSilhouette::path(const QRectF& rect) {
    const double w = rect.width();
    const double h = rect.height();
    const QPointF centre(rect.x() + 0.5 * w, rect.y() + 0.5 * h);
    const double outer = 0.5 * std::min(w, h);
    const double inner = 0.72 * outer;
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    // Fourteen vertices alternate between the two radii, giving seven points. The first lies at
    // -90 degrees, which is the top because y grows downward. In a square of 100 the radii are 50
    // and 36.
    for (int k = 0; k < 14; ++k) {
        const double angle = -std::numbers::pi / 2 + k * 2 * std::numbers::pi / 14;
        const double radius = k % 2 == 0 ? outer : inner;
        const QPointF vertex(centre.x() + radius * std::cos(angle),
                             centre.y() + radius * std::sin(angle));
        if (k == 0) {
            path.moveTo(vertex);
        } else {
            path.lineTo(vertex);
        }
    }
    path.closeSubpath();
    // Under the odd-even rule this inner ellipse becomes a hole. In a square of 100 it spans 30 to
    // 70.
    path.addEllipse(QRectF(rect.x() + 0.3 * w, rect.y() + 0.3 * h, 0.4 * w, 0.4 * h));
    return path;
}

void LionMark::paint(QPainter& painter, const QRectF& area, double size, const QColor& color) {
    const QRectF square(area.center().x() - size / 2, area.center().y() - size / 2, size, size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(LionSilhouette::path(square), color);
    painter.restore();
}

QPainterPath continuousRoundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    // The radius cannot exceed half the shorter side: asking for 20 on a 50 × 24 rectangle gives
    // 12.
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    path.addRoundedRect(rect, r, r);
    return path;
}

QPainterPath PointingCapsule::path(const QRectF& rect) const {
    const QRectF r = rect.adjusted(inset, inset, -inset, -inset);
    const QRectF capsule(r.x(), r.y(), r.width(), std::max(r.height() - pointerHeight, 0.0));
    QPainterPath pointer;
    const double half = pointerWidth / 2;
    // The base starts one unit inside the capsule, so the two shapes overlap and the union has a
    // single outline.
    pointer.moveTo(capsule.center().x() - half, capsule.bottom() - 1);
    pointer.lineTo(capsule.center().x(), r.bottom());
    pointer.lineTo(capsule.center().x() + half, capsule.bottom() - 1);
    pointer.closeSubpath();
    if (capsule.height() <= 0) return pointer;
    // A union rather than two subpaths: where they overlap, neither fill rule may punch a seam.
    return continuousRoundedRect(capsule, capsule.height() / 2).united(pointer);
}

// Whole periods drop out: half a period and one and a half both give 180 degrees. Negative time
// counts as zero.
double BubbleWorkingRing::angle(double seconds) {
    const double turns =
        std::fmod(std::max(seconds, 0.0), BubbleMotion::ringPeriod) / BubbleMotion::ringPeriod;
    return turns * 360.0;
}

void BubbleWorkingRing::paint(QPainter& painter, const QRectF& area, const QString& emoji,
                              double angleDegrees) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setFont(LionStyle::emoji(12));
    painter.setPen(LionStyle::primary());
    painter.drawText(area, Qt::AlignCenter, emoji);

    const QPointF centre = area.center();
    // Only now, after the emoji is drawn, so that it stays upright while the ring turns.
    painter.translate(centre);
    painter.rotate(angleDegrees);
    QPen pen(LionStyle::secondary(), lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The circle inscribed in the 21 × 21 frame, its stroke centred on the edge; the arc
    // starts at three o'clock and runs clockwise for ringArc of the circle.
    const QRectF frame(-side / 2, -side / 2, side, side);
    // Qt measures arcs in sixteenths of a degree and takes negative spans as clockwise; a quarter
    // circle would be -1440.
    const int spanSixteenths = static_cast<int>(-BubbleMotion::ringArc * 360 * 16);
    painter.drawArc(frame, 0, spanSixteenths);
    painter.restore();
}

}  // namespace tone
