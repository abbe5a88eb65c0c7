#pragma once
// The lion's shapes: the head (a seven-pointed mane with the face cut out), the mark that
// fills it, the capsule with a pointer that outlines the badge, and the turning ring shown
// while a rewrite runs. Pure functions of their rectangle and fields.

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QString>

class QPainter;

namespace tone {

namespace LionSilhouette {
/// Fourteen vertices alternating between the outer radius R (half the shorter side) and
/// 0.72 R, from straight up clockwise, plus the face ellipse (0.3 w, 0.3 h, 0.4 w, 0.4 h) as
/// a hole under the even-odd rule.
QPainterPath path(const QRectF& rect);
}  // namespace LionSilhouette

namespace LionMark {
/// The silhouette filled even-odd in a `size` × `size` square centred in `area`.
void paint(QPainter& painter, const QRectF& area, double size, const QColor& color);
}  // namespace LionMark

struct PointingCapsule {
    /// How far the pointer reaches below the capsule, and the width of its base.
    static constexpr double pointerHeight = 5;
    static constexpr double pointerWidth = 9;

    double inset = 0;

    PointingCapsule insetBy(double amount) const { return {inset + amount}; }
    /// A capsule over the rectangle less the pointer's height, and the pointer below its
    /// centre, its base one point inside the capsule so the two fill without a seam.
    QPainterPath path(const QRectF& rect) const;
};

/// A rounded rectangle with smoothed ("continuous") corners.
QPainterPath continuousRoundedRect(const QRectF& rect, double radius);

namespace BubbleWorkingRing {
/// The ring's frame side and line width.
inline constexpr double side = 21;
inline constexpr double lineWidth = 1.5;
/// The arc's turn, in degrees clockwise, `seconds` after the ring appeared.
double angle(double seconds);
/// The emoji (system font, 12) and the trimmed arc turned by `angleDegrees`, centred in `area`.
void paint(QPainter& painter, const QRectF& area, const QString& emoji, double angleDegrees);
}  // namespace BubbleWorkingRing

}  // namespace tone
