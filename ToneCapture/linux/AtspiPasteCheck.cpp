// Whether the focused field shows a paste: the text before the caret ends with the pasted
// text's last line (LibreOffice makes a paragraph of every line, each its own text object).

#include "ToneCapture/SystemAXTarget.h"

#include "AtspiFieldText.h"
#include "TextOffsets.h"

namespace tone {

namespace {

// Drops carriage returns, then keeps what follows the last line feed: "one\r\ntwo" gives "two".
// Text that ends in a line break gives an empty string, which the caller answers with unknown.
std::string lastLine(const std::string& text) {
    std::string plain;
    for (char c : text) {
        if (c != '\r') plain += c;
    }
    const auto cut = plain.rfind('\n');
    return cut == std::string::npos ? plain : plain.substr(cut + 1);
}

// Answers notShown only once text, caret and unit have all been read and agree; anything that
// prevents the comparison is unknown.
PasteCheck checkFocusedField(SystemAXTarget& target, const std::string& pasted) {
    const auto focused = target.focusedElement();
    if (!focused.ok() || !focused.value()) return PasteCheck::unknown;
    const auto* item = dynamic_cast<const atspi::Element*>(focused.value()->get());
    if (item == nullptr) return PasteCheck::unknown;
    atspi::Owned<AtspiText> text(atspi_accessible_get_text_iface(item->object()));
    const std::string expected = lastLine(pasted);
    if (!text || expected.empty()) return PasteCheck::unknown;
    const auto whole = atspi::countedText(text.get());
    atspi::ErrorHolder error;
    const int caret = atspi_text_get_caret_offset(text.get(), error.out());
    if (!whole || error.error) return PasteCheck::unknown;
    const UnitEvidence evidence = unitShownBy(whole->text, whole->count);
    if (!evidence.consistent) return PasteCheck::unknown;
    // The caret counts in the toolkit's unit but the comparison works on UTF-8 bytes: in "é" a
    // caret of 1 is byte 2.
    const auto before = byteOffset(whole->text, caret, evidence.unit.value_or(item->unit()));
    if (!before) return PasteCheck::unknown;
    // The length test comes first because the subtraction is unsigned and would wrap. With "say
    // two", the caret at byte 7 and "two" expected, the comparison starts at byte 4.
    const bool shown =
        *before >= expected.size() &&
        whole->text.compare(*before - expected.size(), expected.size(), expected) == 0;
    return shown ? PasteCheck::shown : PasteCheck::notShown;
}

}  // namespace

PasteCheckFunction makeAtspiPasteCheck(std::shared_ptr<SystemAXTarget> target) {
    return [target = std::move(target)](const std::string& pasted, const CapturedSelection&) {
        return checkFocusedField(*target, pasted);
    };
}

}  // namespace tone
