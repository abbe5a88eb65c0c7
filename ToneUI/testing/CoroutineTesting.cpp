/*
 * Lets tests drive coroutines step by step, by running the Qt event loop by hand and by replacing
 * real waiting with a clock that moves only on advance().
 */
#include "ToneUITesting/CoroutineTesting.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

namespace tone::testing {

// Handling one event can post another, so several rounds are run; longer chains need pumpUntil().
void pump() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

bool pumpUntil(const std::function<bool()>& condition, double limitSeconds) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > static_cast<qint64>(limitSeconds * 1000)) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

struct ManualClock::Awaiter {
    ManualClock* clock;
    double deadline;
    // A deadline already reached does not suspend, so a sleep of zero goes straight on.
    bool await_ready() const noexcept { return deadline <= clock->now_; }
    void await_suspend(std::coroutine_handle<> handle) {
        clock->sleepers_.emplace(deadline, std::make_shared<Sleeper>(Sleeper{handle}));
    }
    void await_resume() const noexcept {}
};

QCoro::Task<> ManualClock::sleepFor(ManualClock* clock, double seconds) {
    // Negative, infinite and NaN lengths count as zero.
    const double length = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
    co_await Awaiter{clock, clock->now_ + length};
}

AsyncSleep ManualClock::sleep() {
    return [this](double seconds) { return sleepFor(this, seconds); };
}

// Time stops at each deadline on the way, so a resumed coroutine sleeps from there. With two
// sleeps of 1 in a row, advance(3) from 0 resumes at 1 and 2.
void ManualClock::advance(double seconds) {
    const double target = now_ + seconds;
    while (!sleepers_.empty() && sleepers_.begin()->first <= target) {
        auto first = sleepers_.begin();
        now_ = first->first;
        auto sleeper = first->second;
        // Removed before resuming, because the coroutine may add a new sleeper.
        sleepers_.erase(first);
        sleeper->handle.resume();
    }
    now_ = target;
}

}  // namespace tone::testing

#include "ToneUI/lion/MainThread.h"

#include <QApplication>

namespace tone::testing {

void ensureApplication() {
    static bool installed = false;
    if (QCoreApplication::instance() == nullptr) {
        // QApplication keeps references to these, so they must outlive it.
        static int argc = 1;
        static char name[] = "ToneUITests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);  // lives for the whole test run
    }
    if (!installed) {
        installQtMainThreadExecutor();
        installed = true;
    }
}

}  // namespace tone::testing
