/*
 * Reads the selected text of the focused accessibility element, and later writes a rewrite over
 * that same selection. The capture passes the element along in the selection's handle, and the
 * replacement goes ahead only if that element still shows the captured text. Both coroutines move
 * to the main thread before they touch the reader or writer. An empty answer means the strategy
 * had nothing to act on; a Failure carries the error of a call.
 */
#include "ToneCapture/AXStrategies.h"

#include "ToneCapture/Async.h"

namespace tone {

AXCaptureStrategy::AXCaptureStrategy(std::shared_ptr<AXReading> reader, FrontmostContextFunction frontmostApp)
    : reader_(std::move(reader)), frontmostApp_(std::move(frontmostApp)) {}

QCoro::Task<CaptureAnswer> AXCaptureStrategy::capture() {
    co_await resumeOnMainThread();
    auto element = reader_->focusedElement();
    if (!element.ok()) {
        co_return Failure{element.error()};
    }
    auto text = reader_->selectedText(element.value());
    if (!text.ok()) {
        co_return Failure{text.error()};
    }
    if (!text.value()) {
        co_return std::optional<CapturedSelection>{};
    }
    auto source = frontmostApp_ ? frontmostApp_() : std::nullopt;
    // The focus query can succeed without naming an element; text found that way is still
    // captured, but without an element to write back to.
    auto handle = element.value() ? ReplacementHandle::accessibility(*element.value()) : ReplacementHandle::unavailable();
    // A selection of nothing but whitespace ends as an empty answer here, because make refuses it.
    co_return CapturedSelection::make(std::move(*text.value()), std::move(handle), std::move(source));
}

AXReplaceStrategy::AXReplaceStrategy(std::shared_ptr<AXWriting> writer, std::shared_ptr<AXReading> reader)
    : writer_(std::move(writer)), reader_(std::move(reader)) {}

QCoro::Task<ReplacementAnswer> AXReplaceStrategy::replace(std::string text, CapturedSelection selection) {
    co_await resumeOnMainThread();
    if (!selection.handle.element) {
        co_return std::optional<ReplacementRecord>{};
    }
    const AXElement element = *selection.handle.element;
    auto current = reader_->selectedText(element);
    if (!current.ok()) {
        co_return Failure{current.error()};
    }
    // A selection that has vanished compares unequal too, so neither changed nor missing text is
    // overwritten.
    if (current.value() != selection.text) {
        co_return std::optional<ReplacementRecord>{};
    }
    // Read before the write, which may move the selection: undo needs the old start. A failed read
    // does not stop the replacement, it only changes the kind of undo.
    auto range = writer_->selectedRange(element);
    auto written = writer_->setSelectedText(text, element);
    if (!written.ok()) {
        co_return Failure{written.error()};
    }
    if (!written.value()) {
        co_return std::optional<ReplacementRecord>{};
    }
    if (range.ok() && range.value()) {
        // Counted in the element's own unit: one character beyond U+FFFF is 2 in UTF-16 code units
        // but 1 in characters.
        const long length = textLength(text, writer_->offsetUnit(element));
        co_return std::optional<ReplacementRecord>{ReplacementRecord{name(), UndoToken::accessibility(AXUIElementBox{element}, range.value()->location,
                                                                     length, selection.text)}};
    }
    co_return std::optional<ReplacementRecord>{ReplacementRecord{name(), UndoToken::keystroke(selection.sourceApp)}};
}

}  // namespace tone
