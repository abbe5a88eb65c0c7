/*
 * Converts between Qt's logical coordinates, where y grows downwards, and a y-up space whose
 * origin is the primary screen's bottom left corner. current() takes a snapshot of the screens and
 * the conversions work from that copy, so a screen change needs a new object. Native device pixels
 * first become logical ones and then take the same path.
 */
#include "ToneUI/lion/DesktopCoordinates.h"

#include <QGuiApplication>
#include <QScreen>

namespace tone {

DesktopCoordinates::DesktopCoordinates(std::vector<DesktopScreen> screens)
    : screens_(std::move(screens)) {}

DesktopCoordinates DesktopCoordinates::current() {
    std::vector<DesktopScreen> screens;
    const auto describe = [](QScreen* screen) {
        return DesktopScreen{screen->geometry(), screen->availableGeometry(),
                             screen->devicePixelRatio()};
    };
    // The primary screen must come first: primaryLeft() and primaryBottom() take the origin from
    // the front entry.
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary != nullptr) screens.push_back(describe(primary));
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary) screens.push_back(describe(screen));
    }
    return DesktopCoordinates(std::move(screens));
}

// The primary screen's bottom edge in Qt is y = 0 of the y-up space; its left edge is x = 0.
// Qt's QRect::bottom() is one pixel short of the edge, so the edge is y + height.
double DesktopCoordinates::primaryBottom() const {
    if (screens_.empty()) return 0;
    const QRect& g = screens_.front().geometry;
    return static_cast<double>(g.y()) + g.height();
}

double DesktopCoordinates::primaryLeft() const {
    return screens_.empty() ? 0 : screens_.front().geometry.x();
}

Point DesktopCoordinates::toYUp(QPointF logical) const {
    return {logical.x() - primaryLeft(), primaryBottom() - logical.y()};
}

Rect DesktopCoordinates::toYUp(const QRectF& logical) const {
    // A y-up rectangle starts at its bottom edge. With a primary screen 1080 high at y 0, a
    // rectangle at y 100 and 50 high gets 1080 - 150 = 930.
    return {logical.x() - primaryLeft(), primaryBottom() - (logical.y() + logical.height()),
            logical.width(), logical.height()};
}

QPointF DesktopCoordinates::toQt(Point yUp) const {
    return {yUp.x + primaryLeft(), primaryBottom() - yUp.y};
}

QRectF DesktopCoordinates::toQt(Rect yUp) const {
    // The reverse uses the top edge: 930 + 50 = 980, and 1080 - 980 gives back 100.
    return {yUp.x + primaryLeft(), primaryBottom() - yUp.maxY(), yUp.width, yUp.height};
}

QPointF DesktopCoordinates::windowTopLeft(Point origin, Size size) const {
    return toQt(Rect{origin.x, origin.y, size.width, size.height}).topLeft();
}

std::vector<BubblePlacement::Screen> DesktopCoordinates::placementScreens() const {
    std::vector<BubblePlacement::Screen> result;
    for (const auto& screen : screens_) {
        // The order is kept, so BubblePlacement::screen() falls back to the primary screen when no
        // frame contains its point.
        result.push_back({toYUp(QRectF(screen.geometry)), toYUp(QRectF(screen.availableGeometry))});
    }
    return result;
}

Rect DesktopCoordinates::fromAccessibilityRect(const QRectF& devicePixels) const {
    std::vector<ScreenGeometry> geometry;
    for (const auto& screen : screens_)
        geometry.push_back({screen.geometry, screen.devicePixelRatio});
    return toYUp(nativeToLogical(devicePixels, geometry));
}

Rect appKitRect(const QRectF& fromAccessibilityRect, const DesktopCoordinates& desktop) {
    return desktop.fromAccessibilityRect(fromAccessibilityRect);
}

}  // namespace tone
