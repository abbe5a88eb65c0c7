#pragma once
// The colours and fonts the lion draws with: the label hierarchy (primary to quaternary
// grey), the separator, the accent and the system colours, and the body, callout and caption
// text styles in logical pixels. One light appearance, the one the glass fill is made for.

#include <QColor>
#include <QFont>

namespace tone::LionStyle {

QColor primary();
QColor secondary();
QColor tertiary();
QColor quaternary();
QColor separator();
QColor accent();
QColor orange();

/// The glass fill's top and bottom colours and its hairline edge.
QColor glassTop();
QColor glassBottom();
QColor glassEdge();
/// The edge of the opaque glass drawn where no compositing manager can show the shadow.
QColor opaqueEdge();

/// Black at 0.16, blurred by 10 and moved 3 down.
inline constexpr double shadowOpacity = 0.16;
inline constexpr double shadowBlur = 10;
inline constexpr double shadowOffsetY = 3;

QFont body();
QFont callout();
QFont caption();
/// The system font at `pixelSize`.
QFont system(double pixelSize);
/// The system's colour emoji font first, so emoji never fall back to a monochrome glyph.
QFont emoji(double pixelSize);

}  // namespace tone::LionStyle
