#include "ToneCapture/PasteboardStrategies.h"

#include "FrontmostPolling.h"

namespace tone {

QCoro::Task<PasteboardSnapshot> PasteboardSnapshot::take(Pasteboard& board) {
    auto read = co_await board.readItems();
    if (!read.ok()) co_return PasteboardSnapshot{{}, State::unreadable};
    co_return PasteboardSnapshot{std::move(read.value()), State::read};
}

void PasteboardSnapshot::restore(Pasteboard& board) const {
    if (!isReadable()) return;
    board.clear();
    if (!items.empty()) {
        board.writeItems(items);
    }
}

bool pasteboardUnchanged(long since, const Pasteboard& board) { return board.changeCount() == since; }

PasteboardCaptureStrategy::PasteboardCaptureStrategy(std::shared_ptr<KeystrokeSynthesizing> synthesizer,
                                                     std::shared_ptr<Pasteboard> board,
                                                     FrontmostContextFunction frontmostApp, double settleDelay,
                                                     AsyncSleep sleep)
    : synthesizer(std::move(synthesizer)), board(std::move(board)), frontmostApp(std::move(frontmostApp)),
      settleDelay(settleDelay), sleep(std::move(sleep)) {}

namespace {

// A copy or paste over a clipboard whose content could not be saved would lose it.
CaptureError unreadableClipboard() {
    return CaptureError::systemFailure("The application that holds the clipboard did not answer, so the clipboard "
                                       "was left alone. Copy the text again and retry.");
}

}  // namespace

QCoro::Task<CaptureAnswer> PasteboardCaptureStrategy::capture() {
    co_await resumeOnMainThread();
    const auto snapshot = co_await PasteboardSnapshot::take(*board);
    if (!snapshot.isReadable()) {
        co_return Failure{unreadableClipboard()};
    }
    const long before = board->changeCount();
    auto source = frontmostApp ? frontmostApp() : std::nullopt;
    auto copied = co_await synthesizer->copy();
    if (!copied.ok()) {
        co_return Failure{copied.error()};
    }
    co_await sleep(settleDelay);
    std::optional<CapturedSelection> result;
    if (!pasteboardUnchanged(before, *board)) {
        auto text = co_await board->plainText();
        if (text.ok() && text.value()) {
            result = CapturedSelection::make(std::move(*text.value()), ReplacementHandle::unavailable(),
                                             std::move(source));
        }
    }
    snapshot.restore(*board);
    co_return result;
}

PasteReplaceStrategy::PasteReplaceStrategy(std::shared_ptr<KeystrokeSynthesizing> synthesizer,
                                           std::shared_ptr<Pasteboard> board, ActivateFunction activate,
                                           FrontmostBundleIdentifierFunction frontmostBundleIdentifier,
                                           double settleDelay, double activationPollInterval,
                                           int activationPollAttempts, AsyncSleep sleep)
    : synthesizer(std::move(synthesizer)), board(std::move(board)), activate(std::move(activate)),
      frontmostBundleIdentifier(std::move(frontmostBundleIdentifier)), settleDelay(settleDelay),
      activationPollInterval(activationPollInterval), activationPollAttempts(activationPollAttempts),
      sleep(std::move(sleep)) {}

QCoro::Task<ReplacementAnswer> PasteReplaceStrategy::replace(std::string text, CapturedSelection selection) {
    co_await resumeOnMainThread();
    if (!activate(selection.sourceApp)) {
        co_return std::optional<ReplacementRecord>{};
    }
    if (!co_await waitUntilFrontmost(selection.sourceApp)) {
        co_return std::optional<ReplacementRecord>{};
    }
    // The user may have changed the selection since the capture: a paste would replace text
    // that was never rewritten.
    if (selectionCheck && selectionCheck(selection) == SelectionCheck::changed) {
        co_return std::optional<ReplacementRecord>{};
    }
    // Whatever the target is asked, it is asked now: once the rewrite is on the clipboard, a
    // target that reads every new clipboard at once (Qt Linguist) answers no accessibility
    // call until our event loop has served it, and each call would wait out its time-out.
    auto ready = co_await synthesizer->prepareToPaste();
    if (!ready.ok()) {
        co_return Failure{ready.error()};
    }
    const auto before = readField ? readField() : std::nullopt;
    const auto snapshot = co_await PasteboardSnapshot::take(*board);
    if (!snapshot.isReadable()) {
        co_return Failure{unreadableClipboard()};
    }
    board->setTemporaryText(text);
    // Reading the clipboard waited with the event loop running: the user may have switched
    // to another window meanwhile.
    if (!stillFrontmost(selection.sourceApp)) {
        snapshot.restore(*board);
        co_return std::optional<ReplacementRecord>{};
    }
    auto pasted = co_await synthesizer->paste();
    if (!pasted.ok()) {
        snapshot.restore(*board);
        co_return Failure{pasted.error()};
    }
    // Counted only from the keystroke on: a clipboard manager fetching the text as soon as
    // it appeared is no paste.
    const long requestsBefore = board->textRequestCount();
    const bool fetched = co_await waitForPasteRequest(requestsBefore);
    co_await waitUntilFetchesStop();
    // The field is read while the target is done with the rewrite and before the clipboard
    // changes again: the restored clipboard is read at once by the same targets.
    const bool shown = fetched && co_await pasteConfirmed(text, before);
    snapshot.restore(*board);
    if (!shown) {
        co_return std::optional<ReplacementRecord>{};
    }
    co_return std::optional<ReplacementRecord>{ReplacementRecord{name(), UndoToken::keystroke(selection.sourceApp)}};
}

QCoro::Task<bool> PasteReplaceStrategy::waitForPasteRequest(long requestsBefore) {
    const double interval = pasteRequestPollInterval > 0 ? pasteRequestPollInterval : 0.01;
    double waited = 0;
    while (board->textRequestCount() == requestsBefore) {
        if (waited >= pasteRequestTimeout) {
            co_return false;
        }
        co_await sleep(interval);
        waited += interval;
    }
    co_return true;
}

// Chromium fetches a paste once per text form it knows, tens of milliseconds apart, and
// inserts what the last fetch brought: restoring the clipboard between them pastes nothing.
QCoro::Task<> PasteReplaceStrategy::waitUntilFetchesStop() {
    long seen = board->textRequestCount();
    double waited = 0;
    while (true) {
        co_await sleep(settleDelay);
        waited += settleDelay;
        const long now = board->textRequestCount();
        if (now == seen || waited >= pasteRequestTimeout) co_return;
        seen = now;
    }
}

bool PasteReplaceStrategy::stillFrontmost(const std::optional<CaptureContext>& source) const {
    if (!source || source->bundleIdentifier.empty()) return true;
    const auto front = frontmostBundleIdentifier ? frontmostBundleIdentifier() : std::nullopt;
    return front && *front == source->bundleIdentifier;
}

// Polled until the field shows the paste, for at most `pasteCheckTimeout` of wall time: each
// read is a round of accessibility calls that can take far longer than the pause between them.
QCoro::Task<bool> PasteReplaceStrategy::pasteConfirmed(const std::string& text,
                                                       const std::optional<FieldText>& before) {
    if (!readField) {
        co_return true;
    }
    const double interval = pasteCheckInterval > 0 ? pasteCheckInterval : 0.01;
    const double started = clock();
    while (true) {
        if (judgePaste(text, before, readField()) != PasteCheck::notShown) {
            co_return true;  // shown, or nothing shows that it did not land: the fetch counts
        }
        if (clock() - started >= pasteCheckTimeout) {
            co_return false;
        }
        co_await sleep(interval);
    }
}

QCoro::Task<bool> PasteReplaceStrategy::waitUntilFrontmost(std::optional<CaptureContext> source) {
    const bool known = source && !source->bundleIdentifier.empty();
    if (known && !co_await pollUntilFrontmost(frontmostBundleIdentifier, source->bundleIdentifier, sleep,
                                              activationPollInterval, activationPollAttempts)) {
        co_return false;
    }
    co_await sleep(settleDelay);
    co_return true;
}

}  // namespace tone
