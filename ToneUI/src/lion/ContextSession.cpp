#include "ToneUI/lion/ContextSession.h"

#include "ToneCore/MainThread.h"
#include "ToneUI/lion/MainThread.h"

#include <exception>
#include <thread>

namespace tone {

ContextSession::ContextSession(std::shared_ptr<const ContextExtracting> extractor, AsyncSleep sleep)
    : extractor_(std::move(extractor)),
      sleep_(std::move(sleep)),
      self_(std::make_shared<ContextSession*>(this)) {}

ContextSession::~ContextSession() {
    if (running_) running_->request_stop();
}

ContextSession::Phase ContextSession::phase() const {
    if (isPending_) return Phase::pending;
    if (!running_) return Phase::idle;
    return outcome_ ? Phase::done : Phase::extracting;
}

void ContextSession::cancel() {
    TONE_ASSERT_MAIN_THREAD();
    ++generation_;
    if (running_) running_->request_stop();  // a courtesy: the generation check is the guard
    running_.reset();
    isPending_ = false;
    outcome_.reset();
}

void ContextSession::reset() {
    cancel();
    resumeWaiters(std::nullopt);
}

void ContextSession::markPending() {
    reset();
    isPending_ = true;
}

void ContextSession::start(ContextSnapshot snapshot) {
    cancel();
    const std::int64_t generation = generation_;
    std::stop_source stop;
    running_ = stop;
    std::weak_ptr<ContextSession*> weak = self_;
    std::thread([extractor = extractor_, snapshot = std::move(snapshot), token = stop.get_token(),
                 weak, generation] {
        std::optional<ConversationContext> context;
        try {
            auto result = extractor->extract(snapshot, token);
            if (result.ok()) context = std::move(result).value();
        } catch (const std::exception&) {
            // A failed read only means the rewrite runs without context.
        }
        runOnMainThread([weak, generation, context = std::move(context)]() mutable {
            if (auto self = weak.lock()) (*self)->finishExtraction(generation, std::move(context));
        });
    }).detach();
}

void ContextSession::finishExtraction(std::int64_t generation,
                                      std::optional<ConversationContext> context) {
    TONE_ASSERT_MAIN_THREAD();
    if (generation != generation_) return;  // superseded: dropped silently
    outcome_ = context;
    resumeWaiters(context);
}

void ContextSession::resumeWaiters(const std::optional<ConversationContext>& value) {
    auto waiters = std::exchange(waiters_, {});
    for (auto& [id, waiter] : waiters) deliver(waiter, value);
}

std::optional<ContextSession::Waiter> ContextSession::removeWaiter(const Uuid& id) {
    auto found = waiters_.find(id);
    if (found == waiters_.end()) return std::nullopt;
    Waiter waiter = found->second;
    waiters_.erase(found);
    return waiter;
}

void ContextSession::deliver(Waiter waiter, const std::optional<ConversationContext>& value) {
    *waiter.slot = value;
    // A waiter whose time limit ran out before it suspended has no handle: it reads the slot.
    if (waiter.handle) waiter.handle.resume();
}

QCoro::Task<> ContextSession::expireAfter(double seconds, Uuid id) {
    std::weak_ptr<ContextSession*> weak = self_;
    co_await sleep_(seconds);
    auto self = weak.lock();
    if (!self) co_return;
    if (auto waiter = (*self)->removeWaiter(id)) deliver(*waiter, std::nullopt);
}

// Registers the caller under a fresh id and starts its time limit. When the limit runs out
// at once (a zero limit, a test's sleep), the caller does not suspend at all. QCoro copies
// awaiters, so this one only points to the result slot in the caller's frame.
struct ContextSession::WaitAwaiter {
    ContextSession* session;
    double limit;
    std::optional<ConversationContext>* slot;
    Uuid id;

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> handle) {
        session->waiters_[id] = Waiter{slot, {}};
        session->expireAfter(limit, id);
        auto found = session->waiters_.find(id);
        if (found == session->waiters_.end()) return false;
        found->second.handle = handle;
        return true;
    }
    void await_resume() const noexcept {}
};

QCoro::Task<std::optional<ConversationContext>> ContextSession::value(double limitSeconds) {
    TONE_ASSERT_MAIN_THREAD();
    if (!running_ && !isPending_) co_return std::nullopt;
    // QCoro's return_value moves from an lvalue it is given, so the stored outcome is copied.
    std::optional<ConversationContext> result;
    if (outcome_) {
        result = *outcome_;
        co_return result;
    }
    co_await WaitAwaiter{this, limitSeconds, &result, Uuid::random()};
    co_return result;
}

}  // namespace tone
