#pragma once
// The lion's geometry in its panel's coordinates (origin at the top-left, y downward): the
// panel size of every state, the menu's layout, and the hit tests the view draws to.

#include "ToneUI/lion/Geometry.h"
#include "ToneUI/lion/LionMenu.h"
#include "ToneUI/lion/LionState.h"
#include "ToneUI/lion/Receipts.h"

#include <optional>
#include <vector>

namespace tone::LionMetrics {

inline constexpr double badgeSide = 26;
inline constexpr double menuWidth = 216;
inline constexpr double rowHeight = 30;
inline constexpr double expandSeparatorHeight = 11;
inline constexpr double menuVerticalPadding = 6;
inline constexpr double itemSpacing = 8;
inline constexpr double rowHighlightInset = 6;
inline constexpr double badgeSymbolSize = 14;
inline constexpr double panePadding = 6;
inline constexpr double contentPadding = 12;
inline constexpr double headerHeight = 32;
inline constexpr double headerSeparatorHeight = 11;
inline constexpr double paneWidth = 320;
inline constexpr double receiptHeight = 36;
inline constexpr double failedHeight = 52;
inline constexpr double explainingHeight = 84;
inline constexpr double buttonWidth = 74;
inline constexpr double buttonInset = 6;

/// The top of the first menu row: 49.
inline constexpr double firstRowTop = menuVerticalPadding + headerHeight + headerSeparatorHeight;
/// The right edge of the right-most pane button: 314.
inline constexpr double buttonsTrailingEdge = paneWidth - buttonInset;

Size size(const LionState& state);
/// 55 + 30 per row + 11 above an Expand row when the list holds more than one row.
double menuHeight(const std::vector<LionMenuRow>& rows);
/// The row under the panel coordinate y; none in the header, in the separator or outside.
std::optional<LionMenuRow> row(double y, const std::vector<LionMenuRow>& rows);
/// The top of every row, in order (what the view draws and row() tests).
std::vector<double> rowTops(const std::vector<LionMenuRow>& rows);
/// The receipt button under the panel coordinate x (the receipt is one line).
std::optional<ReceiptButton> receiptButton(double x, ReceiptState receipt);
/// The explaining pane's action button: (240, 48) to (314, 78).
Rect explainingActionRect();
bool isOnExplainingAction(Point point);

}  // namespace tone::LionMetrics
