#include "ToneCore/MainThread.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace tone {
namespace {

std::mutex executorMutex;
std::condition_variable executorChanged;
Executor installed;
bool closed = false;
// Counts the executors installed, so work posted to an earlier one never runs for a later.
std::uint64_t session = 0;

// One wait for a piece of work to have run on the main thread.
struct Waited {
    bool ran = false;
};

}  // namespace

void setMainThreadExecutor(Executor executor) {
    std::lock_guard lock(executorMutex);
    installed = std::move(executor);
    closed = false;
    ++session;
}

void closeMainThread() {
    {
        std::lock_guard lock(executorMutex);
        closed = true;
    }
    executorChanged.notify_all();
}

Executor mainThreadExecutor() {
    return [](std::function<void()> work) { runOnMainThread(std::move(work)); };
}

void runOnMainThread(std::function<void()> work) {
    Executor executor;
    {
        std::lock_guard lock(executorMutex);
        if (closed) return;
        executor = installed;
    }
    if (executor)
        executor(std::move(work));
    else
        work();
}

bool runOnMainThreadAndWait(const std::function<void()>& work) {
    auto waited = std::make_shared<Waited>();
    std::uint64_t postedIn = 0;
    {
        std::lock_guard lock(executorMutex);
        postedIn = session;
    }
    // The work is looked at only while the main thread it was posted to is open: once the
    // waiter has given up, the work (which may refer to the waiter's stack) never runs.
    runOnMainThread([waited, &work, postedIn] {
        {
            std::lock_guard lock(executorMutex);
            if (closed || session != postedIn) return;
        }
        work();
        {
            std::lock_guard lock(executorMutex);
            waited->ran = true;
        }
        executorChanged.notify_all();
    });
    std::unique_lock lock(executorMutex);
    executorChanged.wait(lock, [&] { return waited->ran || closed; });
    return waited->ran;
}

}  // namespace tone
