/*
 * Builds functions that tell whether a captured selection is still there, to be asked before
 * something is written over it. The accessibility check compares the selected text, and the
 * current check first makes sure that the application and the field in front are the same. Answers
 * that cannot be read give unknown, which is kept apart from changed.
 */
#include "ToneCapture/PasteboardStrategies.h"

namespace tone {

SelectionCheckFunction makeAccessibilitySelectionCheck(std::shared_ptr<AXReading> reader) {
    return [reader](const CapturedSelection& selection) {
        // The element held from the capture is preferred; the focused one stands in only when none
        // was kept.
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

SelectionCheckFunction makeCurrentSelectionCheck(
    std::shared_ptr<AXReading> reader,
    FrontmostBundleIdentifierFunction frontmostBundleIdentifier) {
    auto sameText = makeAccessibilitySelectionCheck(reader);
    return [reader, frontmostBundleIdentifier, sameText](const CapturedSelection& selection) {
        // The applications are compared only when both identifiers are known. A missing one is no
        // proof of a change, so the checks go on.
        if (selection.sourceApp && !selection.sourceApp->bundleIdentifier.empty() &&
            frontmostBundleIdentifier) {
            const auto front = frontmostBundleIdentifier();
            if (front && *front != selection.sourceApp->bundleIdentifier)
                return SelectionCheck::changed;
        }
        // A field that lost the focus may keep its selection (GTK's text views do), but a
        // write would go to the field that has the focus now.
        if (const auto& held = selection.handle.element) {
            auto focused = reader->focusedElement();
            if (!focused.ok()) return SelectionCheck::unknown;
            // No focused element at all also counts as changed, because a write would not reach
            // the held field.
            if (!focused.value() || !(*focused.value())->sameElement(**held))
                return SelectionCheck::changed;
        }
        // The focus is right, but the user may have selected something else in the same field, so
        // the text decides last.
        return sameText(selection);
    };
}

}  // namespace tone
