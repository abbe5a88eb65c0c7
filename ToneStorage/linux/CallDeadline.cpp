/*
 * Runs one watchdog thread per call, which sleeps until the limit passes or the destructor wakes
 * it, and enters each live call in a process-wide set so that cancelAll() can reach it.
 */
#include "CallDeadline.h"

#include <set>

namespace tone::secretservice {
namespace {

std::mutex registryLock;
std::set<CallDeadline*>& inFlight() {
    static std::set<CallDeadline*> calls;
    return calls;
}

}  // namespace

CallDeadline::CallDeadline(std::chrono::milliseconds limit) : cancellable_(g_cancellable_new()) {
    {
        std::lock_guard registry(registryLock);
        inFlight().insert(this);
    }
    watchdog_ = std::thread([this, limit] {
        std::unique_lock guard(lock_);
        // The predicate covers a call that finishes before this wait begins, whose wake-up would
        // otherwise be missed.
        if (wake_.wait_for(guard, limit, [this] { return finished_; })) return;
        expired_ = true;
        g_cancellable_cancel(cancellable_);  // thread-safe; the call's own loop sees it
    });
}

CallDeadline::~CallDeadline() {
    {
        // Leaves the set first: cancelAll() holds this lock while it walks, so it cannot touch a
        // half-destroyed call.
        std::lock_guard registry(registryLock);
        inFlight().erase(this);
    }
    {
        std::lock_guard guard(lock_);
        finished_ = true;
    }
    wake_.notify_all();
    // The watchdog may still be using the cancellable, so it must end before the reference is
    // dropped.
    watchdog_.join();
    g_object_unref(cancellable_);
}

void CallDeadline::cancelForCaller() {
    cancelledByCaller_ = true;
    g_cancellable_cancel(cancellable_);
}

void CallDeadline::cancelAll() {
    std::lock_guard registry(registryLock);
    for (CallDeadline* call : inFlight()) call->cancelForCaller();
}

}  // namespace tone::secretservice
