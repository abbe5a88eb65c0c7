#pragma once
// Accessibility rectangles come in the X server's device pixels; Qt places windows in logical
// coordinates. Qt keeps each screen's top-left corner and divides the rest by its pixel ratio.

#include <QRect>
#include <QRectF>

#include <vector>

namespace tone {

struct ScreenGeometry {
    QRect logical;  // QScreen::geometry()
    double devicePixelRatio = 1.0;
};

/// The rectangle in Qt's logical coordinates, converted with the screen that holds its centre
/// (else the first screen); unchanged without screens.
QRectF nativeToLogical(const QRectF& native, const std::vector<ScreenGeometry>& screens);

/// Whether an accessibility rectangle can be a place on these screens: a positive size no
/// larger than all screens together, overlapping one of them. GTK 4.8 answers text extents
/// with uninitialised values (sizes in the millions or negative); any rectangle passes without
/// screens.
bool isPlausibleOnScreens(const QRectF& native, const std::vector<ScreenGeometry>& screens);

/// The screens of the running Qt application.
std::vector<ScreenGeometry> currentScreens();

}  // namespace tone
