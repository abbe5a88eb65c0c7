#pragma once
// Reads the conversation on screen in the background while the user picks a tone. The
// newest extraction wins by a generation counter; callers of value(within) wait for the
// current extraction at most their own time limit.

#include "ToneCapture/Async.h"
#include "ToneCore/ConversationContext.h"
#include "ToneCore/Uuid.h"
#include "ToneEngine/ConversationReader.h"

#include <QCoroTask>

#include <coroutine>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>

namespace tone {

/// Bound to the main thread.
class ContextSession {
public:
    /// `sleep` measures the callers' time limits (the event loop's timer in the product).
    explicit ContextSession(std::shared_ptr<const ContextExtracting> extractor,
                            AsyncSleep sleep = eventLoopSleep);
    ~ContextSession();
    ContextSession(const ContextSession&) = delete;
    ContextSession& operator=(const ContextSession&) = delete;

    /// The time limits of the two kinds of waiting caller, in seconds.
    static constexpr double lionWait = 1.5;
    static constexpr double studioWait = 5.0;

    enum class Phase { idle, pending, extracting, done };

    /// Grows by one on every cancel(), and so on every start, reset and mark.
    std::int64_t generation() const { return generation_; }
    bool isPending() const { return isPending_; }
    bool isRunning() const { return running_.has_value(); }
    Phase phase() const;
    std::size_t waiterCount() const { return waiters_.size(); }

    /// Drops the current extraction; waiting callers stay suspended until their time limits.
    void cancel();
    /// cancel(), then resumes every waiting caller with nothing.
    void reset();
    /// reset(), then marks a picture as being taken, so callers wait for it.
    void markPending();
    /// cancel() (waiting callers are kept and get this extraction's result), then reads the
    /// picture on a worker thread.
    void start(ContextSnapshot snapshot);
    /// The current extraction's conversation, or nothing; never waits longer than `limit`
    /// seconds, and not at all when nothing is running or pending.
    QCoro::Task<std::optional<ConversationContext>> value(double limitSeconds);

private:
    struct Waiter {
        std::optional<ConversationContext>* slot = nullptr;
        std::coroutine_handle<> handle;
    };
    struct WaitAwaiter;

    void finishExtraction(std::int64_t generation, std::optional<ConversationContext> context);
    void resumeWaiters(const std::optional<ConversationContext>& value);
    std::optional<Waiter> removeWaiter(const Uuid& id);
    static void deliver(Waiter waiter, const std::optional<ConversationContext>& value);
    QCoro::Task<> expireAfter(double seconds, Uuid id);

    std::shared_ptr<const ContextExtracting> extractor_;
    AsyncSleep sleep_;
    std::int64_t generation_ = 0;
    std::optional<std::stop_source> running_;
    bool isPending_ = false;
    std::optional<std::optional<ConversationContext>> outcome_;  // outer: produced or not
    std::map<Uuid, Waiter> waiters_;
    // Work posted back to the main thread holds this weakly and does nothing once it is gone.
    std::shared_ptr<ContextSession*> self_;
};

}  // namespace tone
