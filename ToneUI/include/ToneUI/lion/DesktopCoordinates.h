#pragma once
// The one conversion between the y-up screen space that placement works in and Qt's global
// logical coordinates (top-left origin, y downward, one virtual desktop over every screen).
// The y-up origin is the bottom-left corner of the primary screen, which comes first.
// Accessibility rectangles arrive in the X server's device pixels and pass through Qt's
// per-screen scaling first.

#include "ToneCapture/ScreenGeometry.h"
#include "ToneUI/lion/BubblePlacement.h"
#include "ToneUI/lion/Geometry.h"

#include <QPointF>
#include <QRect>
#include <QRectF>

#include <vector>

namespace tone {

/// One screen as Qt reports it, in logical coordinates.
struct DesktopScreen {
    QRect geometry;           // QScreen::geometry()
    QRect availableGeometry;  // QScreen::availableGeometry()
    double devicePixelRatio = 1.0;
    bool operator==(const DesktopScreen&) const = default;
};

class DesktopCoordinates {
public:
    /// The screens, primary first. Without screens the conversion is the identity flip of
    /// a zero-height primary.
    explicit DesktopCoordinates(std::vector<DesktopScreen> screens);
    /// The screens of the running Qt application, primary first.
    static DesktopCoordinates current();

    const std::vector<DesktopScreen>& screens() const { return screens_; }

    /// Qt logical → y-up.
    Point toYUp(QPointF logical) const;
    Rect toYUp(const QRectF& logical) const;
    /// y-up → Qt logical.
    QPointF toQt(Point yUp) const;
    QRectF toQt(Rect yUp) const;
    /// The top-left corner of a window in Qt for a panel whose y-up origin (bottom-left
    /// corner) and size placement computed.
    QPointF windowTopLeft(Point origin, Size size) const;

    /// The screens as placement sees them, primary first.
    std::vector<BubblePlacement::Screen> placementScreens() const;
    /// An accessibility rectangle (device pixels, top-left origin) in the y-up space.
    Rect fromAccessibilityRect(const QRectF& devicePixels) const;

private:
    double primaryBottom() const;
    double primaryLeft() const;

    std::vector<DesktopScreen> screens_;
};

/// An accessibility rectangle in the y-up space of the given desktop (the running
/// application's screens by default).
Rect appKitRect(const QRectF& fromAccessibilityRect,
                const DesktopCoordinates& desktop = DesktopCoordinates::current());

}  // namespace tone
