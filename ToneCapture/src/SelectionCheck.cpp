#include "ToneCapture/PasteboardStrategies.h"

namespace tone {

SelectionCheckFunction makeAccessibilitySelectionCheck(std::shared_ptr<AXReading> reader) {
    return [reader](const CapturedSelection& selection) {
        std::optional<AXElement> element = selection.handle.element;
        if (!element) {
            auto focused = reader->focusedElement();
            if (!focused.ok()) return SelectionCheck::unknown;
            element = focused.value();
        }
        auto current = reader->selectedText(element);
        if (!current.ok()) return SelectionCheck::unknown;
        if (!current.value()) {
            // Accessibility read this selection once: now it is gone.
            return selection.hasAccessibilityHandle() ? SelectionCheck::changed
                                                      : SelectionCheck::unknown;
        }
        return *current.value() == selection.text ? SelectionCheck::unchanged
                                                  : SelectionCheck::changed;
    };
}

}  // namespace tone
