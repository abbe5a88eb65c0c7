/*
 * Plays back test-written answers to rewrite, capture, replacement, snapshot and
 * conversation-reading requests. The main-thread fakes record or count a request, then answer it
 * from a preset or leave it open until the test replies. The extractor instead blocks its calling
 * thread, with one mutex guarding the call list and each record in it. Rewrites and extractions
 * are addressed by arrival order from 0, and an index not yet reached throws std::out_of_range.
 */
#include "ToneUITesting/ScriptedLionServices.h"

#include <stdexcept>

namespace tone::testing {

RewriteStream ScriptedRewriter::rewrite(const TransformRequest& request) {
    // Thrown before the call is recorded, so it neither raises callCount() nor uses up an index.
    if (throwOnCall) throw std::runtime_error(*throwOnCall);
    auto [stream, producer] = RewriteStream::make();
    calls_.push_back({request, producer});
    if (answerAtOnce) complete(calls_.size() - 1, *answerAtOnce);
    // A return statement does not implicitly move a structured binding, hence the explicit move.
    return std::move(stream);
}

void ScriptedRewriter::provider(std::size_t call, ProviderID id) {
    calls_.at(call).producer.yield(RewriteEvent::providerStarted(id));
}

void ScriptedRewriter::partial(std::size_t call, std::string text) {
    calls_.at(call).producer.yield(RewriteEvent::partial(std::move(text)));
}

void ScriptedRewriter::complete(std::size_t call, std::string text) {
    calls_.at(call).producer.yield(RewriteEvent::completed(std::move(text)));
    calls_.at(call).producer.finish();
}

void ScriptedRewriter::finish(std::size_t call) {
    calls_.at(call).producer.finish();
}

void ScriptedRewriter::fail(std::size_t call, TransformError error) {
    calls_.at(call).producer.fail(std::move(error));
}

QCoro::Task<CaptureOutcome> ScriptedCapturer::capture() {
    ++calls;
    if (answerAtOnce) {
        CaptureOutcome answer = *answerAtOnce;  // QCoro's co_return moves from an lvalue
        co_return answer;
    }
    // Setting `answerAtOnce` later does not release a capture already waiting here; it still needs
    // reply().
    co_return co_await pending_.wait();
}

QCoro::Task<ReplacementOutcome> ScriptedReplacer::replace(std::string text,
                                                          CapturedSelection selection) {
    written.emplace_back(text, selection.text);
    if (answerAtOnce) {
        ReplacementOutcome answer = *answerAtOnce;  // QCoro's co_return moves from an lvalue
        co_return answer;
    }
    co_return co_await pending_.wait();
}

SelectionCheck ScriptedReplacer::stillSelected(const CapturedSelection& selection) {
    checked.push_back(selection.text);
    return selectionCheck;
}

QCoro::Task<std::optional<WindowSnapshot>> ScriptedSnapshotter::snapshot() {
    ++calls;
    co_return co_await pending_.wait();
}

Result<ConversationContext, ProviderError> ScriptedExtractor::extract(
    const ContextSnapshot& snapshot, std::stop_token stop) const {
    auto call = std::make_shared<Call>();
    call->snapshot = snapshot;
    std::unique_lock lock(mutex_);
    calls_.push_back(call);
    changed_.notify_all();
    // The wait releases the mutex, so more calls can arrive and answer() can get in. The condition
    // is tested once more after a stop request, so an answer already present wins over
    // cancellation.
    if (!changed_.wait(lock, stop, [&] { return call->answer.has_value(); })) {
        call->stopped = true;
        return Failure{ProviderError::cancelled()};
    }
    return *call->answer;
}

std::size_t ScriptedExtractor::callCount() const {
    std::lock_guard lock(mutex_);
    return calls_.size();
}

ContextSnapshot ScriptedExtractor::snapshot(std::size_t call) const {
    std::lock_guard lock(mutex_);
    return calls_.at(call)->snapshot;
}

bool ScriptedExtractor::waitForCalls(std::size_t count) const {
    // callCount() takes the mutex for each check only, so workers can register their calls between
    // checks.
    return pumpUntil([&] { return callCount() >= count; });
}

void ScriptedExtractor::answer(std::size_t call,
                               Result<ConversationContext, ProviderError> result) const {
    std::lock_guard lock(mutex_);
    calls_.at(call)->answer = std::move(result);
    // The calls share one condition variable: notify_one could wake a different call, which would
    // sleep again and leave the answered one blocked.
    changed_.notify_all();
}

void ScriptedExtractor::succeed(std::size_t call, ConversationContext context) const {
    answer(call, std::move(context));
}

void ScriptedExtractor::fail(std::size_t call) const {
    answer(call, Failure{ProviderError::transport("unreadable")});
}

bool ScriptedExtractor::wasStopped(std::size_t call) const {
    std::lock_guard lock(mutex_);
    return calls_.at(call)->stopped;
}

}  // namespace tone::testing
