/*
 * Takes back a replacement in the way its token names. An accessibility token is undone in the
 * element itself, by selecting the replaced range and writing the original over it. A keystroke
 * token needs its source application in front first, so that one is activated and polled for
 * before the undo is sent. Any other token fails.
 */
#include "ToneCapture/UndoCoordinator.h"

#include "FrontmostPolling.h"

namespace tone {

std::string_view rawValue(UndoOutcome outcome) { return outcome == UndoOutcome::reverted ? "reverted" : "failed"; }

std::optional<UndoOutcome> undoOutcomeFromRawValue(std::string_view raw) {
    if (raw == "reverted") {
        return UndoOutcome::reverted;
    }
    if (raw == "failed") {
        return UndoOutcome::failed;
    }
    return std::nullopt;
}

namespace {

UndoOutcome undoInPlace(AXWriting& writer, const UndoToken::Accessibility& token) {
    const auto& element = token.element.element;
    // The range has to be selected first, because the write replaces whatever is selected. If it
    // cannot be, nothing is written.
    auto selected = writer.setSelectedRange(token.start, token.length, element);
    if (!selected.ok() || !selected.value()) {
        return UndoOutcome::failed;
    }
    auto written = writer.setSelectedText(token.original, element);
    // The call has to succeed and also answer true; an answered refusal is a failure as well.
    return written.ok() && written.value() ? UndoOutcome::reverted : UndoOutcome::failed;
}

}  // namespace

QCoro::Task<UndoOutcome> UndoCoordinator::undo(UndoToken token) const {
    const UndoCoordinator self = *this;  // the coordinator may be gone after a suspension
    co_await resumeOnMainThread();
    if (const auto* inPlace = token.asAccessibility()) {
        co_return undoInPlace(*self.writer, *inPlace);
    }
    const auto* keystroke = token.asKeystroke();
    if (!keystroke || !self.activate(keystroke->source)) {
        co_return UndoOutcome::failed;
    }
    // Activation may take effect late, and a keystroke goes to the application in front, so the
    // undo waits until that is the source.
    if (!co_await self.waitUntilFrontmost(keystroke->source)) {
        co_return UndoOutcome::failed;
    }
    auto undone = co_await self.synthesizer->undo();
    co_return undone.ok() ? UndoOutcome::reverted : UndoOutcome::failed;
}

QCoro::Task<bool> UndoCoordinator::waitUntilFrontmost(std::optional<CaptureContext> source) const {
    // Without an identifier there is nothing to compare the frontmost application with, so the
    // wait fails at once.
    if (!source || source->bundleIdentifier.empty()) {
        co_return false;
    }
    co_return co_await pollUntilFrontmost(frontmostBundleIdentifier, source->bundleIdentifier, sleep,
                                          activationPollInterval, activationPollAttempts);
}

}  // namespace tone
