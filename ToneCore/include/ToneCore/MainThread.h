#pragma once
// Hopping to the main thread. ToneCore has no event loop of its own: the application
// registers an executor that posts work to the Qt main thread; tests register their own.

#include <functional>

namespace tone {

/// Runs a piece of work somewhere (a thread, an event loop). Must not run it inline while
/// the caller holds locks; posting to a queue is the expected behaviour.
using Executor = std::function<void(std::function<void()>)>;

/// Installs the executor that runs work on the main thread. Called once at start-up.
void setMainThreadExecutor(Executor executor);

/// Posts work to the main thread. Before an executor is installed the work runs inline.
void runOnMainThread(std::function<void()> work);

/// The installed main-thread executor as a value, for APIs that take an Executor.
Executor mainThreadExecutor();

}  // namespace tone
