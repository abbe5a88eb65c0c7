#pragma once
// Driving main-thread coroutines from tests: start a task and look at its result later, pump
// the Qt event loop until something holds, answer scripted requests, and a manual clock whose
// sleeps end only when the test moves it on.

#include "ToneCapture/Async.h"

#include <QCoroTask>

#include <coroutine>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace tone::testing {

/// A started coroutine's result, present once it has finished.
template <class T>
class Started {
public:
    bool done() const { return result_->has_value(); }
    const T& value() const { return **result_; }

    static Started start(QCoro::Task<T> task) {
        Started started;
        run(std::move(task), started.result_);
        return started;
    }

private:
    static QCoro::Task<> run(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> out) {
        out->emplace(co_await std::move(task));
    }
    std::shared_ptr<std::optional<T>> result_ = std::make_shared<std::optional<T>>();
};

class StartedVoid {
public:
    bool done() const { return *done_; }
    static StartedVoid start(QCoro::Task<> task) {
        StartedVoid started;
        run(std::move(task), started.done_);
        return started;
    }

private:
    static QCoro::Task<> run(QCoro::Task<> task, std::shared_ptr<bool> done) {
        co_await std::move(task);
        *done = true;
    }
    std::shared_ptr<bool> done_ = std::make_shared<bool>(false);
};

template <class T>
Started<T> start(QCoro::Task<T> task) {
    return Started<T>::start(std::move(task));
}
inline StartedVoid start(QCoro::Task<> task) {
    return StartedVoid::start(std::move(task));
}

/// Runs the events already posted to the main thread (and those they post in turn).
void pump();
/// Pumps until `condition` holds; false when it still does not after `limitSeconds` (a guard
/// against a hanging test, not a delay: it returns as soon as the condition holds).
bool pumpUntil(const std::function<bool()>& condition, double limitSeconds = 5.0);

/// Requests that wait until the test answers them, oldest first.
template <class T>
class PendingReplies {
public:
    QCoro::Task<T> wait() {
        auto slot = std::make_shared<Slot>();
        open_.push_back(slot);
        // QCoro copies awaiters: this one only points to the slot.
        co_await Awaiter{slot.get()};
        co_return std::move(*slot->value);
    }

    std::size_t waiting() const { return open_.size(); }

    /// Answers the oldest waiting request; it resumes at once, inside this call.
    void reply(T value) {
        auto slot = open_.front();
        open_.pop_front();
        slot->value = std::move(value);
        if (auto handle = std::exchange(slot->handle, {})) handle.resume();
    }

private:
    struct Slot {
        std::optional<T> value;
        std::coroutine_handle<> handle;
    };
    struct Awaiter {
        Slot* slot;
        bool await_ready() const noexcept { return slot->value.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) noexcept { slot->handle = handle; }
        void await_resume() const noexcept {}
    };
    std::deque<std::shared_ptr<Slot>> open_;
};

/// A clock that moves only when the test says so.
class ManualClock {
public:
    /// An injectable sleep on this clock; it must not outlive the clock.
    AsyncSleep sleep();
    /// Moves the clock on, waking every sleep that ends on the way, in order.
    void advance(double seconds);
    double now() const { return now_; }
    std::size_t sleeping() const { return sleepers_.size(); }

private:
    struct Sleeper {
        std::coroutine_handle<> handle;
    };
    struct Awaiter;
    static QCoro::Task<> sleepFor(ManualClock* clock, double seconds);

    double now_ = 0;
    std::multimap<double, std::shared_ptr<Sleeper>> sleepers_;
};

}  // namespace tone::testing

namespace tone::testing {

/// The Qt application every ToneUI test shares (offscreen), with ToneCore's main-thread
/// executor posting to it. Creates it on first use only when none exists yet.
void ensureApplication();

}  // namespace tone::testing
