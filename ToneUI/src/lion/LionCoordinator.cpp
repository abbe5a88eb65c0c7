/*
 * Carries a rewrite from the user's selection to the text put back in its place, as coroutines
 * that start on the main thread. rewrite() captures the selection, waits a limited time for
 * context, asks the session and writes the answer back. It leaves the rewrite and its selection in
 * lastRewrite_ and lastSelection_, from which studioContext() and apply() carry on until forget()
 * clears them. prepareContext() runs beforehand and starts the reading that the other two wait
 * for. isCapturing_ is shared by rewrite() and studioContext() so that their captures never
 * overlap.
 */
#include "ToneUI/lion/LionCoordinator.h"

#include "ToneCore/Text.h"
#include "ToneUI/lion/MainThread.h"

namespace tone {

LionCoordinator::LionCoordinator(
    std::shared_ptr<SelectionCapturing> capturer, std::shared_ptr<SelectionReplacing> replacer,
    std::shared_ptr<RewriteSession> session, std::shared_ptr<HistoryStore> history,
    HistoryEnabled historyEnabled, Now now, std::shared_ptr<WindowSnapshotting> snapshotter,
    std::shared_ptr<ContextSession> contextSession, Completion onRewriteCompleted)
    : capturer_(std::move(capturer)),
      replacer_(std::move(replacer)),
      session_(std::move(session)),
      history_(std::move(history)),
      historyEnabled_(std::move(historyEnabled)),
      now_(std::move(now)),
      snapshotter_(std::move(snapshotter)),
      contextSession_(std::move(contextSession)),
      onRewriteCompleted_(std::move(onRewriteCompleted)) {}

namespace {

// A capture that did not give a selection, as the lion reports it.
ApplyResult captureResult(const CaptureOutcome& outcome) {
    // Has to come before asFailed() is dereferenced. The caller has already ruled out a captured
    // selection, so a failure is what remains after this test.
    if (outcome.isNothingSelected()) return ApplyResult::receipt(ReceiptState::nothingSelected);
    const CaptureError& error = outcome.asFailed()->error;
    switch (error.kind) {
        case CaptureError::Kind::noSelection:
            return ApplyResult::failed(TransformError::nothingSelected());
        case CaptureError::Kind::accessibilityDenied:
            return ApplyResult::permissionNeeded();
        case CaptureError::Kind::timedOut:
            return ApplyResult::failed(TransformError::captureTimedOut());
        case CaptureError::Kind::systemFailure:
            return ApplyResult::failed(TransformError::captureFailed(error.description));
    }
    return ApplyResult::silent();
}

// Decides whether two selections come from the same program. Two missing contexts match, but a
// missing one never matches a present one.
bool sameApplication(const std::optional<CaptureContext>& a,
                     const std::optional<CaptureContext>& b) {
    if (!a || !b) return !a && !b;
    // Two empty identifiers would compare equal and make unrelated programs look the same, so
    // without both identifiers the whole contexts must match.
    if (a->bundleIdentifier.empty() || b->bundleIdentifier.empty()) return *a == *b;
    return a->bundleIdentifier == b->bundleIdentifier;
}

}  // namespace

// The context is optional: without a session the result is empty at once, and callers go on
// without it.
QCoro::Task<std::optional<ConversationContext>> LionCoordinator::contextWithin(double seconds) {
    if (!contextSession_) co_return std::nullopt;
    co_return co_await contextSession_->value(seconds);
}

void LionCoordinator::record(const ToneID& toneID, const CapturedSelection& selection,
                             const std::string& rewritten) {
    // historyEnabled_ is asked for each entry, so switching history off takes effect from the next
    // rewrite. It is called without a test of its own and must be callable whenever a history
    // store is given.
    if (!history_ || !historyEnabled_()) return;
    HistoryEntry entry;
    entry.id = Uuid::random();
    entry.date = HistoryDate::fromTimePoint(now_());
    entry.toneID = toneID;
    entry.original = selection.text;
    entry.rewritten = rewritten;
    if (selection.sourceApp) entry.appName = selection.sourceApp->appName;
    history_->record(std::move(entry));
}

// Both arguments are taken by value because the coroutine frame must own them while replace() is
// suspended.
QCoro::Task<ReplacementOutcome> LionCoordinator::writeBack(std::string text,
                                                           CapturedSelection selection) {
    // The user may have moved on meanwhile (the caret, another field, another window): a
    // write now would land where nobody asked for this text.
    if (replacer_->stillSelected(selection) == SelectionCheck::changed) {
        replacer_->copyToClipboard(text);
        co_return ReplacementOutcome::copiedToClipboard();
    }
    co_return co_await replacer_->replace(std::move(text), std::move(selection));
}

// Only raises a flag. rewrite() looks at it after the capture and again after the context wait,
// and the session receives the same token for its own work. Once the session has answered, the
// flag is not read again and the text is written.
void LionCoordinator::cancelRewrite() {
    TONE_ASSERT_MAIN_THREAD();
    rewriteStop_.request_stop();
}

QCoro::Task<ApplyResult> LionCoordinator::rewrite(LionMenuRow row) {
    TONE_ASSERT_MAIN_THREAD();
    const auto* kind = row.asRewrite();
    if (kind == nullptr || isCapturing_) co_return ApplyResult::silent();
    // A stop source stays stopped once it has been used, so each rewrite needs a new one;
    // otherwise one cancel would end all later rewrites.
    rewriteStop_ = std::stop_source();
    // The token is kept locally because a later rewrite() replaces rewriteStop_ while this one may
    // still be suspended.
    const std::stop_token cancelled = rewriteStop_.get_token();

    isCapturing_ = true;
    const CaptureOutcome outcome = co_await capturer_->capture();
    // Cleared before the first return after the capture; a flag left set would make every later
    // rewrite() and studioContext() give up at its first test.
    isCapturing_ = false;
    if (cancelled.stop_requested()) co_return ApplyResult::silent();
    const auto* captured = outcome.asCaptured();
    if (captured == nullptr) co_return captureResult(outcome);
    const CapturedSelection selection = captured->selection;

    TransformRequest request;
    request.text = selection.text;
    request.tone = kind->tone;
    request.targetLanguage = kind->targetLanguage;
    request.source = selection.sourceApp;
    request.context = co_await contextWithin(ContextSession::lionWait);
    if (cancelled.stop_requested()) co_return ApplyResult::silent();

    auto result = co_await session_->rewrite(std::move(request), {}, cancelled);
    if (!result.ok()) {
        // A cancelled request ends silently, since a failure pane would report what was asked for
        // as an error.
        if (result.error().kind == TransformError::Kind::cancelled) co_return ApplyResult::silent();
        co_return ApplyResult::failed(result.error());
    }
    const Rewrite rewrite = result.value();
    // An empty answer would replace the user's selection with nothing.
    if (text::trimmed(rewrite.text).empty()) {
        co_return ApplyResult::failed(
            TransformError::providerFailed(rewrite.provider, std::string(emptyRewriteMessage)));
    }
    // Remembered before the write, so the studio can still continue this rewrite when writing it
    // back fails.
    lastRewrite_ = rewrite;
    lastSelection_ = selection;

    const ReplacementOutcome replaced = co_await writeBack(rewrite.text, selection);
    // Nothing was written and nothing is on the clipboard: not a completed rewrite.
    if (replaced.asFailed()) co_return ApplyResult::failed(TransformError::replacementFailed());
    // Reached for a clipboard copy as well as for a replacement, so both are recorded and both
    // count as completed.
    record(kind->tone.id, selection, rewrite.text);
    if (onRewriteCompleted_) onRewriteCompleted_();
    if (replaced.isCopiedToClipboard())
        co_return ApplyResult::receipt(ReceiptState::clipboardFallback);
    co_return ApplyResult::done();
}

// The old reading is dropped and the decision stored whatever the decision is, because
// studioContext() reports it even when no picture was taken.
QCoro::Task<> LionCoordinator::prepareContext(ContextDecision decision) {
    TONE_ASSERT_MAIN_THREAD();
    if (contextSession_) contextSession_->reset();
    lastContextDecision_ = decision;
    if (decision != ContextDecision::capture || !snapshotter_ || !contextSession_) co_return;

    contextSession_->markPending();
    // Whatever resets the reading while the picture is taken (the lion dismissed, Escape, a
    // new selection, another opening) changes the generation; such a picture belongs to a
    // reading nobody wants any more and is never sent to be read.
    const std::int64_t generation = contextSession_->generation();
    const auto snapshot = co_await snapshotter_->snapshot();
    if (contextSession_->generation() != generation) co_return;
    // No start() will follow without a picture, so the session must not stay as markPending() left
    // it.
    if (!snapshot) {
        contextSession_->reset();
        co_return;
    }
    contextSession_->start(ContextSnapshot{snapshot->png.toStdString(), snapshot->source});
}

QCoro::Task<std::optional<StudioContext>> LionCoordinator::studioContext() {
    TONE_ASSERT_MAIN_THREAD();
    if (isCapturing_) co_return std::nullopt;

    // Held through the context wait too, unlike in rewrite(), so a rewrite asked for in that time
    // returns silently. Each way out below has to clear it.
    isCapturing_ = true;
    const CaptureOutcome outcome = co_await capturer_->capture();
    const auto* captured = outcome.asCaptured();
    if (captured == nullptr) {
        isCapturing_ = false;
        co_return std::nullopt;
    }
    const CapturedSelection selection = captured->selection;
    // The lion's last rewrite continues in the studio only while its text is what is
    // selected, in the same application; otherwise the studio starts on this selection.
    const bool continues = lastSelection_ && lastSelection_->text == selection.text &&
                           sameApplication(lastSelection_->sourceApp, selection.sourceApp);
    // For example, the same sentence selected in a second program has equal text but another
    // source, so the old rewrite is dropped and the studio gets no seed.
    if (!continues) lastRewrite_.reset();
    // Copied before the wait below, during which forget() may clear lastRewrite_.
    const std::optional<Rewrite> seed = lastRewrite_;
    // From here on apply() writes to this selection, not to the one the lion last rewrote.
    lastSelection_ = selection;
    auto context = co_await contextWithin(ContextSession::studioWait);
    isCapturing_ = false;
    co_return StudioContext{selection, seed, std::move(context), lastContextDecision_};
}

QCoro::Task<ApplyResult> LionCoordinator::apply(std::string text, ToneID toneID) {
    TONE_ASSERT_MAIN_THREAD();
    // The studio calls this only while a selection is remembered; without one nothing happens.
    if (!lastSelection_) co_return ApplyResult::silent();
    // A copy, because lastSelection_ can be replaced or cleared while the write is suspended, and
    // the history entry must name the selection that was written to.
    const CapturedSelection selection = *lastSelection_;
    const ReplacementOutcome replaced = co_await writeBack(text, selection);
    if (replaced.asFailed()) co_return ApplyResult::failed(TransformError::replacementFailed());
    record(toneID, selection, text);
    if (onRewriteCompleted_) onRewriteCompleted_();
    if (replaced.isCopiedToClipboard())
        co_return ApplyResult::receipt(ReceiptState::clipboardFallback);
    co_return ApplyResult::done();
}

// Drops the selection, so a later apply() does nothing, but keeps the last context decision.
void LionCoordinator::forget() {
    TONE_ASSERT_MAIN_THREAD();
    lastSelection_.reset();
    lastRewrite_.reset();
    if (contextSession_) contextSession_->reset();
}

// The counterpart of forget(): it drops the reading and the decision but keeps the selection and
// rewrite, so the studio can still apply its text.
void LionCoordinator::cancelContext() {
    TONE_ASSERT_MAIN_THREAD();
    if (contextSession_) contextSession_->reset();
    lastContextDecision_.reset();
}

}  // namespace tone
