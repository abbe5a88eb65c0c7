#pragma once
// The short notices the lion shows after a rewrite, and what a new selection means while the
// studio may be open.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tone {

enum class ReceiptState { clipboardFallback, nothingSelected };

/// The receipt's button that opens the studio.
enum class ReceiptButton { expand };

namespace ReceiptCopy {
inline constexpr std::string_view clipboardFallback =
    "Couldn't paste \u2014 the rewrite is on the clipboard, press Ctrl+V";
inline constexpr std::string_view nothingSelected = "Nothing is selected";
}  // namespace ReceiptCopy

std::string_view message(ReceiptState receipt);
/// Right to left: button 0 is the right-most.
std::vector<ReceiptButton> buttons(ReceiptState receipt);
/// Seconds the receipt stays: 8 for the clipboard fallback, 5 for nothing selected.
double displayDuration(ReceiptState receipt);

struct SelectionReport {
    bool closesStudio = false;
    /// What the lion receives as the new selection; "" keeps it hidden.
    std::string lionText;

    /// `studioOriginal` is the text the open studio started on; none when no studio is open.
    static SelectionReport make(const std::string& selection,
                                const std::optional<std::string>& studioOriginal);

    bool operator==(const SelectionReport&) const = default;
};

}  // namespace tone
