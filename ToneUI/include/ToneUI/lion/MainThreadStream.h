#pragma once
// Reads a ToneCore stream from a coroutine on the Qt main thread: the stream pushes its
// events through the main-thread executor and `next()` suspends until one is there.

#include "ToneCore/MainThread.h"
#include "ToneCore/Stream.h"

#include <coroutine>
#include <deque>
#include <memory>
#include <utility>

namespace tone {

template <class T, class E>
class MainThreadStreamReader {
public:
    using Event = StreamEvent<T, E>;

    explicit MainThreadStreamReader(Stream<T, E> stream, Executor executor = mainThreadExecutor())
        : stream_(std::move(stream)), executor_(executor), state_(std::make_shared<State>()) {
        std::weak_ptr<State> weak = state_;
        stream_.onEvent(std::move(executor), [weak](Event event) {
            auto state = weak.lock();
            if (!state) return;
            state->events.push_back(std::move(event));
            if (auto waiting = std::exchange(state->waiting, {})) waiting.resume();
        });
    }

    MainThreadStreamReader(const MainThreadStreamReader&) = delete;
    MainThreadStreamReader& operator=(const MainThreadStreamReader&) = delete;

    /// Awaits the next event; the end (finished or failed) comes once, last.
    auto next() {
        struct Awaiter {
            State* state;
            bool await_ready() const noexcept { return !state->events.empty(); }
            void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiting = handle; }
            Event await_resume() {
                Event event = std::move(state->events.front());
                state->events.pop_front();
                return event;
            }
        };
        return Awaiter{state_.get()};
    }

    /// Cancels the stream, which asks its producer to stop, and ends the reading: events not
    /// yet taken are dropped and `next()` answers StreamFinished. A waiting `next()` resumes
    /// from the executor, not from inside this call.
    void cancel() {
        stream_.cancel();
        state_->events.clear();
        state_->events.push_back(StreamFinished{});
        if (auto waiting = std::exchange(state_->waiting, {})) {
            std::weak_ptr<State> weak = state_;
            executor_([weak, waiting] {
                if (weak.lock()) waiting.resume();
            });
        }
    }

private:
    struct State {
        std::deque<Event> events;
        std::coroutine_handle<> waiting;
    };

    Stream<T, E> stream_;
    Executor executor_;
    std::shared_ptr<State> state_;
};

}  // namespace tone
