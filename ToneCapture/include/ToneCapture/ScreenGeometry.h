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

/// The part of a one-line selection's rectangle that lies across its text object's box: a
/// selection in a long line that scrolls sideways runs past the field's edge, often wider than
/// every screen, while the field shows only this part. The selection is returned unchanged
/// unless both have a positive size and the selection lies within the box from top to bottom
/// (GTK 4.8's uninitialised sizes stay what they are); empty when no part of it is shown.
QRectF shownPartOfLine(const QRectF& selection, const QRectF& object);

/// The screens of the running Qt application.
std::vector<ScreenGeometry> currentScreens();

}  // namespace tone
