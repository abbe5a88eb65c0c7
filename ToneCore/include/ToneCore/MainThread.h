#pragma once
// Hopping to the main thread. ToneCore has no event loop of its own: the application
// registers an executor that posts work to the Qt main thread; tests register their own.
// When the event loop has ended the application closes the main thread: from then on no
// worker reaches it, and a worker waiting for it stops waiting.

#include <functional>

namespace tone {

/// Runs a piece of work somewhere (a thread, an event loop). Must not run it inline while
/// the caller holds locks; posting to a queue is the expected behaviour.
using Executor = std::function<void(std::function<void()>)>;

/// Installs the executor that runs work on the main thread, and opens the main thread to
/// workers. Called once at start-up (tests call it for every application they start).
void setMainThreadExecutor(Executor executor);

/// Closes the main thread to workers, for good until an executor is installed again: later
/// work is dropped and runOnMainThreadAndWait answers false. Called on the main thread when
/// its event loop has ended.
void closeMainThread();

/// Posts work to the main thread. Before an executor is installed the work runs inline; once
/// the main thread is closed it is dropped.
void runOnMainThread(std::function<void()> work);

/// Runs work on the main thread and waits until it has run: true then. False, without the
/// work having run, when the main thread is or becomes closed first. Called off the main
/// thread (on it, the work would wait for itself).
bool runOnMainThreadAndWait(const std::function<void()>& work);

/// The installed main-thread executor as a value, for APIs that take an Executor.
Executor mainThreadExecutor();

}  // namespace tone
