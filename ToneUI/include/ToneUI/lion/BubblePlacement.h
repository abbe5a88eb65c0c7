#pragma once
// Placing a floating panel beside a rectangle (the selection) or the pointer, kept inside the
// visible part of a screen. Works in the y-up screen space of DesktopCoordinates.h: origin at
// the bottom-left of the primary screen, y upward; a panel's origin is its bottom-left corner.

#include "ToneUI/lion/Geometry.h"

#include <optional>
#include <vector>

namespace tone::BubblePlacement {

/// One screen: all of it, and the part not covered by panels and docks.
struct Screen {
    Rect frame;
    Rect visibleFrame;
    bool operator==(const Screen&) const = default;
};

/// The distance between the panel and what it is placed beside.
inline constexpr double gap = 6;
/// The least distance between the panel and the edges of a screen's visible part.
inline constexpr double margin = 8;

/// A top-left-origin, y-down rectangle into the y-up space: (minX, height − maxY, w, h).
Rect flip(Rect rect, double screenHeight);

/// The panel's bottom-left corner: above the anchor's top-right corner (right edges aligned),
/// or below the anchor when only there it fits without covering it, or up and to the right of
/// the pointer without an anchor; clamped into the visible frame of the screen holding the
/// probe point.
Point origin(std::optional<Rect> anchor, Point pointer, Size size,
             const std::vector<Screen>& screens);

/// The first screen whose frame contains the point, else the first screen; none without screens.
std::optional<Screen> screen(Point containing, const std::vector<Screen>& screens);

}  // namespace tone::BubblePlacement
