/*
 * Maps each receipt state to its text, buttons and display time, and builds the report that says
 * whether a selection counts as an edit of a studio original.
 */
#include "ToneUI/lion/Receipts.h"

#include "ToneCore/Text.h"

namespace tone {

std::string_view message(ReceiptState receipt) {
    switch (receipt) {
        case ReceiptState::clipboardFallback:
            return ReceiptCopy::clipboardFallback;
        case ReceiptState::nothingSelected:
            return ReceiptCopy::nothingSelected;
    }
    return {};
}

std::vector<ReceiptButton> buttons(ReceiptState receipt) {
    if (receipt == ReceiptState::clipboardFallback) return {ReceiptButton::expand};
    return {};
}

double displayDuration(ReceiptState receipt) {
    return receipt == ReceiptState::clipboardFallback ? 8.0 : 5.0;
}

// Without an original, the selection passes through unflagged. With original "Hi", the selection
// "Hey" gives {true, "Hey"}, while "Hi" or a blank selection gives {false, ""}.
SelectionReport SelectionReport::make(const std::string& selection,
                                      const std::optional<std::string>& studioOriginal) {
    if (!studioOriginal) return {false, selection};
    if (!text::trimmed(selection).empty() && selection != *studioOriginal) return {true, selection};
    return {false, ""};
}

}  // namespace tone
