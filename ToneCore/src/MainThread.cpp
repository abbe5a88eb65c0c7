#include "ToneCore/MainThread.h"

#include <mutex>

namespace tone {
namespace {
std::mutex executorMutex;
Executor installed;
}  // namespace

void setMainThreadExecutor(Executor executor) {
    std::lock_guard lock(executorMutex);
    installed = std::move(executor);
}

Executor mainThreadExecutor() {
    return [](std::function<void()> work) { runOnMainThread(std::move(work)); };
}

void runOnMainThread(std::function<void()> work) {
    Executor executor;
    {
        std::lock_guard lock(executorMutex);
        executor = installed;
    }
    if (executor)
        executor(std::move(work));
    else
        work();
}

}  // namespace tone
