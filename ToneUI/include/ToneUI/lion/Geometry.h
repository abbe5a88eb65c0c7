#pragma once
// Plain geometry values for the lion's layout and placement. Screen placement works in a
// y-up space (origin at the bottom-left of the primary screen, y growing upward); panel
// layout works in the panel's own y-down space. DesktopCoordinates.h converts to Qt.

namespace tone {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

/// An origin and a size; `minY` is the edge with the smaller y in whichever space it lives.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double maxX() const { return x + width; }
    double minY() const { return y; }
    double maxY() const { return y + height; }

    /// Half-open on both axes: a point on the far edges is outside, so a point on the border
    /// between two touching screens belongs to exactly one of them.
    bool contains(Point p) const {
        return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }

    bool operator==(const Rect&) const = default;
};

}  // namespace tone
