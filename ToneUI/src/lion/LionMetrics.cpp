/*
 * Gives each lion state its size and maps points to rows and buttons. menuHeight() and rowTops()
 * repeat the same sums for rows and separator, so a change to one must be made in the other, or
 * rows and menu size drift apart.
 */
#include "ToneUI/lion/LionMetrics.h"

namespace tone::LionMetrics {

namespace {

// std::visit needs an overload for each alternative, so a state added to LionState does not
// compile until it has a size here.
struct SizeOf {
    Size operator()(const LionState::Menu& menu) const {
        return {menuWidth, menuHeight(menu.rows)};
    }
    Size operator()(const LionState::Working&) const { return {badgeSide, badgeSide}; }
    Size operator()(const LionState::Receipt&) const { return {paneWidth, receiptHeight}; }
    Size operator()(const LionState::Failed&) const { return {paneWidth, failedHeight}; }
    Size operator()(const LionState::NotReady&) const { return {badgeSide, badgeSide}; }
    Size operator()(const LionState::Explaining&) const { return {paneWidth, explainingHeight}; }
    Size operator()(const LionState::Hidden&) const { return {0, 0}; }
    Size operator()(const LionState::Idle&) const { return {badgeSide, badgeSide}; }
};

}  // namespace

Size size(const LionState& state) {
    return std::visit(SizeOf{}, state.value());
}

double menuHeight(const std::vector<LionMenuRow>& rows) {
    double height =
        firstRowTop + menuVerticalPadding + rowHeight * static_cast<double>(rows.size());
    // A lone expand row has nothing above it to be separated from. With two tones and expand, the
    // height includes three rows and one separator.
    if (rows.size() > 1) {
        for (const auto& row : rows) {
            if (row.isExpand()) height += expandSeparatorHeight;
        }
    }
    return height;
}

std::vector<double> rowTops(const std::vector<LionMenuRow>& rows) {
    std::vector<double> tops;
    double top = firstRowTop;
    for (const auto& row : rows) {
        // Added before the top is stored, so the gap lies above the expand row and belongs to no
        // row.
        if (row.isExpand() && rows.size() > 1) top += expandSeparatorHeight;
        tops.push_back(top);
        top += rowHeight;
    }
    return tops;
}

std::optional<LionMenuRow> row(double y, const std::vector<LionMenuRow>& rows) {
    const auto tops = rowTops(rows);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The lower edge is excluded, so a point on a shared border hits only the row below it.
        if (tops[i] <= y && y < tops[i] + rowHeight) return rows[i];
    }
    return std::nullopt;
}

std::optional<ReceiptButton> receiptButton(double x, ReceiptState receipt) {
    const auto list = buttons(receipt);
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Buttons are counted from the right: the first ends at buttonsTrailingEdge, the second
        // one buttonWidth further left. Only x is tested.
        const double right = buttonsTrailingEdge - buttonWidth * static_cast<double>(i);
        if (right - buttonWidth <= x && x < right) return list[i];
    }
    return std::nullopt;
}

Rect explainingActionRect() {
    return {buttonsTrailingEdge - buttonWidth, explainingHeight - buttonInset - rowHeight,
            buttonWidth, rowHeight};
}

bool isOnExplainingAction(Point point) {
    return explainingActionRect().contains(point);
}

}  // namespace tone::LionMetrics
