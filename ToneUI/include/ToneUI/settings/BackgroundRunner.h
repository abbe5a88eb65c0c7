#pragma once
// Runs blocking work (keyring calls, agent probes) off the main thread and hands each result
// back on the thread of a context object, dropping it when that object is gone. The serial
// form runs jobs one after another, so keyring writes land in the order they were asked for.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <functional>
#include <memory>

namespace tone {

class BackgroundRunner {
public:
    enum class Mode { threads, inlineForTests };

    /// `maxThreads` 1 makes the runner serial.
    explicit BackgroundRunner(int maxThreads, Mode mode = Mode::threads) : mode_(mode) {
        pool_.setMaxThreadCount(maxThreads);
        pool_.setExpiryTimeout(5'000);
    }
    BackgroundRunner(const BackgroundRunner&) = delete;
    BackgroundRunner& operator=(const BackgroundRunner&) = delete;
    /// Waits for running jobs; callers cancel long ones before.
    ~BackgroundRunner() { pool_.waitForDone(); }

    Mode mode() const { return mode_; }

    /// `work` runs on a worker thread; `done` runs later on `context`'s thread with its result,
    /// unless `context` was destroyed meanwhile.
    template <class R>
    void run(QObject* context, std::function<R()> work, std::function<void(R)> done) {
        if (mode_ == Mode::inlineForTests) {
            done(work());
            return;
        }
        QPointer<QObject> guard(context);
        pool_.start([guard, work = std::move(work), done = std::move(done)]() mutable {
            auto result = std::make_shared<R>(work());
            if (!guard) return;
            QMetaObject::invokeMethod(
                guard.data(), [done = std::move(done), result] { done(std::move(*result)); },
                Qt::QueuedConnection);
        });
    }

    /// Blocks until every started job has ended (tests, shutdown).
    void waitForDone() { pool_.waitForDone(); }

private:
    Mode mode_;
    QThreadPool pool_;
};

}  // namespace tone
