/*
 * Puts a replacement text into the selection by asking the strategies one after another until one
 * returns a record. If none does, the text goes to the clipboard. The outcome then yields the
 * UndoToken that says how the change can be taken back: in the element, by keystroke, or not at
 * all.
 */
#include "ToneCapture/ReplacementChain.h"

#include "ToneCapture/Async.h"

#include <exception>

namespace tone {

bool AXUIElementBox::operator==(const AXUIElementBox& other) const {
    // Two empty boxes are equal, and an empty one never equals a filled one. This also keeps the
    // dereference below away from null.
    if (!element || !other.element) {
        return element == other.element;
    }
    return element == other.element || element->sameElement(*other.element);
}

UndoToken UndoToken::accessibility(AXUIElementBox element, long start, long length, std::string original) {
    return UndoToken(Accessibility{std::move(element), start, length, std::move(original)});
}

UndoToken UndoToken::keystroke(std::optional<CaptureContext> source) { return UndoToken(Keystroke{std::move(source)}); }

UndoToken UndoToken::none() { return UndoToken(None{}); }

UndoToken ReplacementOutcome::undoToken() const {
    // Only a replaced outcome has a record to undo. After the clipboard fallback the token is
    // none.
    if (const auto* replaced = asReplaced()) {
        return replaced->record.undo;
    }
    return UndoToken::none();
}

namespace {

// Every strategy failure is swallowed: a thrown exception counts like an answered error.
QCoro::Task<std::optional<ReplacementRecord>> askStrategy(TextReplacing& strategy, std::string text,
                                                          CapturedSelection selection) {
    try {
        auto answer = co_await strategy.replace(std::move(text), std::move(selection));
        if (answer.ok()) {
            co_return answer.value();
        }
    } catch (...) {
    }
    co_return std::nullopt;
}

}  // namespace

QCoro::Task<ReplacementOutcome> ReplacementCoordinator::replace(std::string text, CapturedSelection selection) const {
    const auto chain = strategies;  // the coordinator may be gone after the first suspension
    const auto clipboard = copyToClipboard;
    co_await resumeOnMainThread();
    // The order of the strategies is their priority. Text and selection are copied for each
    // attempt, so a failed strategy that moved from its arguments leaves the next one complete
    // input.
    for (const auto& strategy : chain) {
        if (auto record = co_await askStrategy(*strategy, text, selection)) {
            co_return ReplacementOutcome::replaced(std::move(*record));
        }
    }
    if (clipboard) {
        clipboard(text);
    }
    co_return ReplacementOutcome::copiedToClipboard();
}

}  // namespace tone
