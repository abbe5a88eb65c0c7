#pragma once
// Scriptable fakes of the lion's interfaces: every request waits until the test decides how
// it goes (a partial, the end, a failure), unless the fake was told to answer at once.

#include "ToneCapture/WindowSnapshot.h"
#include "ToneEngine/ConversationReader.h"
#include "ToneUI/lion/RewriteSession.h"
#include "ToneUI/lion/SelectionAccess.h"
#include "ToneUITesting/CoroutineTesting.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tone::testing {

/// The engine's side of a rewrite: each call opens a stream the test feeds.
class ScriptedRewriter final : public PanelRewriting {
public:
    struct Call {
        TransformRequest request;
        RewriteStream::Producer producer;
    };

    RewriteStream rewrite(const TransformRequest& request) override;

    std::size_t callCount() const { return calls_.size(); }
    const TransformRequest& request(std::size_t call) const { return calls_.at(call).request; }
    void provider(std::size_t call, ProviderID id);
    void partial(std::size_t call, std::string text);
    void complete(std::size_t call, std::string text);
    /// Ends normally without a `completed` event.
    void finish(std::size_t call);
    void fail(std::size_t call, TransformError error);
    /// Whether the consumer dropped the call's stream (which stops the engine's work).
    bool isCancelled(std::size_t call) const { return calls_.at(call).producer.isCancelled(); }

    /// When set, the next calls throw this text from rewrite() itself.
    std::optional<std::string> throwOnCall;
    /// When set, every call is answered with this text at once (completed, then the end).
    std::optional<std::string> answerAtOnce;

private:
    std::vector<Call> calls_;
};

class ScriptedCapturer final : public SelectionCapturing {
public:
    QCoro::Task<CaptureOutcome> capture() override;
    /// Answers the oldest waiting capture.
    void reply(CaptureOutcome outcome) { pending_.reply(std::move(outcome)); }
    std::size_t waiting() const { return pending_.waiting(); }
    int calls = 0;
    /// When set, captures answer this at once.
    std::optional<CaptureOutcome> answerAtOnce;

private:
    PendingReplies<CaptureOutcome> pending_;
};

class ScriptedReplacer final : public SelectionReplacing {
public:
    QCoro::Task<ReplacementOutcome> replace(std::string text, CapturedSelection selection) override;
    SelectionCheck stillSelected(const CapturedSelection& selection) override;
    void copyToClipboard(const std::string& text) override { copied.push_back(text); }
    void reply(ReplacementOutcome outcome) { pending_.reply(std::move(outcome)); }
    std::size_t waiting() const { return pending_.waiting(); }
    /// The texts asked to be written, with the selection text they were to replace.
    std::vector<std::pair<std::string, std::string>> written;
    std::optional<ReplacementOutcome> answerAtOnce;
    /// What `stillSelected` answers; the texts of the selections it was asked about.
    SelectionCheck selectionCheck = SelectionCheck::unchanged;
    std::vector<std::string> checked;
    /// The texts left on the clipboard through `copyToClipboard`.
    std::vector<std::string> copied;

private:
    PendingReplies<ReplacementOutcome> pending_;
};

class ScriptedSnapshotter final : public WindowSnapshotting {
public:
    QCoro::Task<std::optional<WindowSnapshot>> snapshot() override;
    void reply(std::optional<WindowSnapshot> picture) { pending_.reply(std::move(picture)); }
    std::size_t waiting() const { return pending_.waiting(); }
    int calls = 0;

private:
    PendingReplies<std::optional<WindowSnapshot>> pending_;
};

/// The conversation reader. It runs on worker threads: each call blocks until the test
/// answers it, or until its stop token asks it to stop (then it fails as cancelled).
class ScriptedExtractor final : public ContextExtracting {
public:
    Result<ConversationContext, ProviderError> extract(const ContextSnapshot& snapshot,
                                                       std::stop_token stop) const override;

    /// Calls that have started, including finished ones.
    std::size_t callCount() const;
    ContextSnapshot snapshot(std::size_t call) const;
    /// Waits (pumping the main thread) until at least `count` calls have started.
    bool waitForCalls(std::size_t count) const;
    void succeed(std::size_t call, ConversationContext context) const;
    void fail(std::size_t call) const;
    bool wasStopped(std::size_t call) const;

private:
    struct Call {
        ContextSnapshot snapshot;
        std::optional<Result<ConversationContext, ProviderError>> answer;
        bool stopped = false;
    };
    void answer(std::size_t call, Result<ConversationContext, ProviderError> result) const;

    mutable std::mutex mutex_;
    mutable std::condition_variable_any changed_;
    mutable std::vector<std::shared_ptr<Call>> calls_;
};

}  // namespace tone::testing
