#pragma once
// Awaiting blocking work (keyring writes, agent probes) from a main-thread coroutine: the work
// runs on Qt's global thread pool and the coroutine resumes on the main thread with its result.

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <QCoroTask>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

namespace tone {

namespace detail {

template <class R>
struct WorkerState {
    std::optional<R> value;
    std::coroutine_handle<> waiting;
};

// QCoro copies awaiters: this one only points at the state the coroutine frame keeps.
template <class R>
struct WorkerAwaiter {
    WorkerState<R>* state;
    bool await_ready() const noexcept { return state->value.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiting = handle; }
    void await_resume() const noexcept {}
};

}  // namespace detail

/// Runs `work` on a worker thread; the result is handed back on the main thread.
template <class R>
QCoro::Task<R> onWorkerThread(std::function<R()> work) {
    auto state = std::make_shared<detail::WorkerState<R>>();
    QThreadPool::globalInstance()->start([state, work = std::move(work)] {
        auto result = std::make_shared<R>(work());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state, result] {
                state->value.emplace(std::move(*result));
                if (auto handle = std::exchange(state->waiting, {})) handle.resume();
            },
            Qt::QueuedConnection);
    });
    co_await detail::WorkerAwaiter<R>{state.get()};
    R value = std::move(*state->value);
    co_return value;
}

}  // namespace tone
