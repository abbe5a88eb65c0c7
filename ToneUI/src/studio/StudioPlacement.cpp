/*
 * Places a panel below the selection or pointer, or above when there is too little room, and then
 * clamps it into the visible frame. As y grows upwards, the result is the panel's lower left
 * corner.
 */
#include "ToneUI/studio/StudioPlacement.h"

#include <algorithm>

namespace tone::StudioPlacement {

Point origin(std::optional<Rect> selection, Point pointer, Size size,
             const std::vector<BubblePlacement::Screen>& screens) {
    const Point anchor = selection ? Point{selection->minX(), selection->minY()} : pointer;
    double x = anchor.x;
    // An anchor at y 500, a height of 300 and a gap of 10 give 190.
    double y = anchor.y - size.height - gap;

    const auto screen = BubblePlacement::screen(anchor, screens);
    if (!screen) return {x, y};
    const Rect& visible = screen->visibleFrame;

    if (y < visible.minY() + margin) {
        const double above = (selection ? selection->maxY() : pointer.y) + gap;
        // If it does not fit above either, the lower position stays and the clamp lifts it.
        if (above + size.height <= visible.maxY() - margin) y = above;
    }
    // Clamped by max then min: a panel larger than the frame keeps its left and bottom margins.
    x = std::max(std::min(x, visible.maxX() - size.width - margin), visible.minX() + margin);
    y = std::max(std::min(y, visible.maxY() - size.height - margin), visible.minY() + margin);
    return {x, y};
}

}  // namespace tone::StudioPlacement
