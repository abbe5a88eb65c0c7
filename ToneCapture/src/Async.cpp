/*
 * Timing and thread helpers for the coroutines: a sleep that leaves the event loop running, a
 * monotonic clock, and the awaiter that continues a coroutine on the application's thread.
 */
#include "ToneCapture/Async.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QCoroTimer>

#include <chrono>
#include <cmath>

namespace tone {

QCoro::Task<> eventLoopSleep(double seconds) {
    // The negated comparison also catches NaN, which would pass a plain "seconds <= 0" test.
    if (!(seconds > 0) || !std::isfinite(seconds)) {
        co_return;
    }
    const auto duration = std::chrono::duration<double>(seconds);
    // The cast truncates, so 0.0125 s waits 12 ms.
    co_await QCoro::sleepFor(std::chrono::duration_cast<std::chrono::milliseconds>(duration));
}

double monotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool MainThreadHop::await_ready() const noexcept {
    auto* app = QCoreApplication::instance();
    // Without an application there is no event loop to post to, so the coroutine simply goes on;
    // this also keeps await_suspend from posting to a null object.
    return app == nullptr || QThread::currentThread() == app->thread();
}

void MainThreadHop::await_suspend(std::coroutine_handle<> handle) const {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
}

}  // namespace tone
