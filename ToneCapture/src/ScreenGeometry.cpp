/*
 * Converts rectangles from native pixels to Qt's logical coordinates and judges whether a reported
 * rectangle can be real. The functions work on a plain list of ScreenGeometry, which
 * currentScreens fills from the running application, so they need no screen themselves. An empty
 * list means nothing is known, and rectangles then pass unchanged and unquestioned.
 */
#include "ToneCapture/ScreenGeometry.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace tone {

namespace {

QRectF nativeArea(const ScreenGeometry& screen) {
    // The origin stays as it is and only the size is scaled: a 1920x1080 screen at (1920, 0) with
    // ratio 2 covers 3840x2160 from (1920, 0).
    return QRectF(screen.logical.topLeft(), QSizeF(screen.logical.size()) * screen.devicePixelRatio);
}

}  // namespace

QRectF nativeToLogical(const QRectF& native, const std::vector<ScreenGeometry>& screens) {
    if (screens.empty()) {
        return native;
    }
    // The first screen serves as fallback when the centre of the rectangle lies on none.
    const ScreenGeometry* chosen = &screens.front();
    for (const auto& screen : screens) {
        if (nativeArea(screen).contains(native.center())) {
            chosen = &screen;
            break;
        }
    }
    const double ratio = chosen->devicePixelRatio > 0 ? chosen->devicePixelRatio : 1.0;
    const QPointF origin = chosen->logical.topLeft();
    // Distances are scaled from the screen's origin, not from zero. With origin (1920, 0) and
    // ratio 2, a 400x40 rectangle at (2120, 100) becomes 200x20 at (2020, 50).
    return QRectF(origin + (native.topLeft() - origin) / ratio, native.size() / ratio);
}

bool isPlausibleOnScreens(const QRectF& native, const std::vector<ScreenGeometry>& screens) {
    if (screens.empty()) return true;
    // Written as negations so that NaN sizes are rejected as well.
    if (!(native.width() > 0) || !(native.height() > 0)) return false;
    QRectF all;
    bool overlaps = false;
    for (const auto& screen : screens) {
        all = all.united(nativeArea(screen));
        overlaps = overlaps || nativeArea(screen).intersects(native);
    }
    // Touching one screen is enough, but the size may not exceed the rectangle around all screens
    // together.
    return overlaps && native.width() <= all.width() && native.height() <= all.height();
}

QRectF shownPartOfLine(const QRectF& selection, const QRectF& object) {
    const bool sized = selection.width() > 0 && selection.height() > 0 && object.width() > 0 &&
                       object.height() > 0;
    // Cuts only a selection that lies within the object's height. One that sticks out above or
    // below, or has no size, is returned as it came.
    if (!sized || selection.top() < object.top() || selection.bottom() > object.bottom())
        return selection;
    const double left = std::max(selection.left(), object.left());
    const double right = std::min(selection.right(), object.right());
    // The two share no width, so no part is shown and the result is an empty rectangle.
    if (right <= left) return {};
    return QRectF(left, selection.top(), right - left, selection.height());
}

std::vector<ScreenGeometry> currentScreens() {
    std::vector<ScreenGeometry> result;
    if (qGuiApp == nullptr) return result;
    for (const QScreen* screen : QGuiApplication::screens()) {
        result.push_back({screen->geometry(), screen->devicePixelRatio()});
    }
    return result;
}

}  // namespace tone
