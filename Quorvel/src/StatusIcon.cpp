/*
 * Draws the tray icon: the lion mark, with an orange dot when the engine needs attention. icon
 * decides on the dot once through showsDot and has render paint each size. A readiness still being
 * checked shows no dot.
 */
#include "StatusIcon.h"

#include "ToneUI/lion/LionShapes.h"

#include <QPainter>
#include <QPixmap>

namespace tone::StatusIcon {

bool showsDot(const ProviderReadiness& readiness) {
    return readiness.kind != ProviderReadiness::Kind::ready &&
           readiness.kind != ProviderReadiness::Kind::checking;
}

QImage render(bool dot, int pixels) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double unit = pixels / double(pointSize);
    const double inset = 1.5 * unit;
    // The inset leaves room for the outline, of which half the width, 0.6 unit, falls outside the
    // path.
    const QRectF markRect(inset, inset, pixels - 2 * inset, pixels - 2 * inset);
    QPainterPath mark = LionSilhouette::path(markRect);
    mark.setFillRule(Qt::OddEvenFill);
    painter.setPen(
        QPen(QColor(0x1f, 0x1f, 0x1f), 1.2 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor(0xf5, 0xf5, 0xf5));
    painter.drawPath(mark);
    if (dot) {
        // The dot ends 0.5 unit above the bottom edge, and its outline reaches 0.4 unit further,
        // so it isn't cut off.
        const QRectF dotRect(12 * unit, pixels - 6 * unit, 5.5 * unit, 5.5 * unit);
        painter.setPen(QPen(QColor(0x1f, 0x1f, 0x1f), 0.8 * unit));
        painter.setBrush(QColor(0xff, 0x95, 0x00));  // the system orange
        painter.drawEllipse(dotRect);
    }
    return image;
}

QIcon icon(const ProviderReadiness& readiness) {
    const bool dot = showsDot(readiness);
    QIcon result;
    for (int pixels : {16, 22, 24, 32, 44, 64})
        result.addPixmap(QPixmap::fromImage(render(dot, pixels)));
    return result;
}

}  // namespace tone::StatusIcon
