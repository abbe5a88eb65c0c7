#pragma once
// The system symbols the lion shows, drawn from the SVG files bundled in lion.qrc (no icon
// theme is assumed) and tinted with one colour.

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace tone::SymbolIcons {

inline const QString warningFilled = QStringLiteral("exclamationmark.triangle.fill");
inline const QString warning = QStringLiteral("exclamationmark.triangle");

/// Draws the symbol `name` in `color`, fitted into `rect`. Unknown names draw nothing.
void paint(QPainter& painter, const QString& name, const QRectF& rect, const QColor& color);

}  // namespace tone::SymbolIcons
