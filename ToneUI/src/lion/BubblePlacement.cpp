#include "ToneUI/lion/BubblePlacement.h"

#include <algorithm>

namespace tone::BubblePlacement {

Rect flip(Rect rect, double screenHeight) {
    return {rect.minX(), screenHeight - rect.maxY(), rect.width, rect.height};
}

std::optional<Screen> screen(Point containing, const std::vector<Screen>& screens) {
    for (const auto& candidate : screens) {
        if (candidate.frame.contains(containing)) return candidate;
    }
    if (screens.empty()) return std::nullopt;
    return screens.front();
}

namespace {

// min/max in the order given; a NaN bound leaves the value as it is.
double atMost(double bound, double value) {
    return bound < value ? bound : value;
}
double atLeast(double value, double bound) {
    return bound > value ? bound : value;
}

}  // namespace

Point origin(std::optional<Rect> anchor, Point pointer, Size size,
             const std::vector<Screen>& screens) {
    Point probe = pointer;
    Point candidate{pointer.x + gap, pointer.y + gap};
    if (anchor) {
        probe = {anchor->maxX(), anchor->maxY()};
        candidate = {anchor->maxX() - size.width, anchor->maxY() + gap};
    }
    const auto display = screen(probe, screens);
    if (!display) return candidate;
    const Rect& visible = display->visibleFrame;
    // No room above the selection (its top line at the top of the screen, or a tall menu):
    // below it, when there is room there, rather than clamped down over the selected text.
    if (anchor && candidate.y + size.height > visible.maxY() - margin) {
        const double below = anchor->minY() - gap - size.height;
        if (below >= visible.minY() + margin) candidate.y = below;
    }
    candidate.x = atMost(visible.maxX() - size.width - margin, candidate.x);
    candidate.x = atLeast(candidate.x, visible.minX() + margin);
    candidate.y = atMost(visible.maxY() - size.height - margin, candidate.y);
    candidate.y = atLeast(candidate.y, visible.minY() + margin);
    return candidate;
}

}  // namespace tone::BubblePlacement
