#pragma once
// Main-thread asynchrony for the capture services: coroutines on the Qt event loop.
// Every wait goes through an injected AsyncSleep so tests can shorten or observe it.

#include <QCoroTask>

#include <coroutine>
#include <functional>

namespace tone {

/// Suspends the calling coroutine for `seconds` without blocking the event loop; never fails.
using AsyncSleep = std::function<QCoro::Task<>(double seconds)>;

/// The real sleep: a single-shot timer on the Qt event loop (negative or NaN return at once).
QCoro::Task<> eventLoopSleep(double seconds);

/// Seconds on a monotonic clock, for limits of wall time; injected so that tests control it.
using MonotonicClock = std::function<double()>;

/// The real clock: std::chrono::steady_clock in seconds.
double monotonicSeconds();

/// Awaitable that continues on the Qt main thread: at once when already there, otherwise
/// through a queued call on the application object.
struct MainThreadHop {
    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> handle) const;
    void await_resume() const noexcept {}
};

inline MainThreadHop resumeOnMainThread() { return {}; }

}  // namespace tone
