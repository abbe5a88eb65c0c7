#pragma once
// Where the studio panel opens, in the y-up screen space of DesktopCoordinates.h: its top edge
// just below the selection (or the pointer without one), above the selection only when the
// bottom margin would be breached and the panel fits there, kept a margin inside the visible
// frame of the screen that holds the anchor.

#include "ToneUI/lion/BubblePlacement.h"
#include "ToneUI/lion/Geometry.h"

#include <optional>
#include <vector>

namespace tone::StudioPlacement {

/// Between the anchor and the panel's top edge (or its bottom edge when placed above).
inline constexpr double gap = 10;
/// Between the panel and every edge of the screen's visible frame.
inline constexpr double margin = 12;

/// The panel's bottom-left corner. Without screens the unclamped origin below the anchor.
Point origin(std::optional<Rect> selection, Point pointer, Size size,
             const std::vector<BubblePlacement::Screen>& screens);

}  // namespace tone::StudioPlacement
