#pragma once
// A time limit for one Secret Service call, as a GCancellable that a watchdog thread cancels
// when the limit passes. libsecret's blocking calls otherwise wait for D-Bus's default 25 s
// (or, for a prompt, for ever) on a service that owns the name but never answers.
// cancelAll() cancels every call in flight in the process, e.g. when the program quits.

#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tone::secretservice {

class CallDeadline {
public:
    explicit CallDeadline(std::chrono::milliseconds limit);
    ~CallDeadline();
    CallDeadline(const CallDeadline&) = delete;
    CallDeadline& operator=(const CallDeadline&) = delete;

    GCancellable* cancellable() const { return cancellable_; }
    /// The limit passed and the call was cancelled for it.
    bool expired() const { return expired_; }
    /// cancelAll() ended the call.
    bool cancelledByCaller() const { return cancelledByCaller_; }

    /// Cancels every call in flight now.
    static void cancelAll();

private:
    void cancelForCaller();

    GCancellable* cancellable_;
    std::atomic<bool> expired_ = false;
    std::atomic<bool> cancelledByCaller_ = false;
    std::mutex lock_;
    std::condition_variable wake_;
    bool finished_ = false;
    std::thread watchdog_;
};

}  // namespace tone::secretservice
