#pragma once
// The one stream type of the program: a producer on a worker thread yields whole-text
// elements into an unbounded buffer and ends exactly once, normally or with one typed error.
// The consumer either pulls (next) on a worker thread or is pushed events through an
// executor (the main thread). A consumer that cancels, or drops its Stream, requests stop on
// the producer's stop token so the producer's work (a transfer, a child process) ends.
// A consumer that only needs the newest whole text may ask the stream to keep just the newest
// of its waiting elements (keepNewest), so a fast producer never piles texts up behind it.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <variant>

#include "ToneCore/MainThread.h"

namespace tone {

/// The normal end of a stream.
struct StreamFinished {
    bool operator==(const StreamFinished&) const = default;
};

/// One event seen by the consumer: an element, the normal end, or the failure that ended it.
template <class T, class E>
using StreamEvent = std::variant<T, StreamFinished, E>;

/// The bytes a waiting element holds, for a stream's accounting: the element itself and what
/// it owns alone (a handle on shared text counts as its own size). Overload it, in the
/// element's namespace, for elements that own more.
template <class T>
std::size_t heldBytes(const T&) {
    return sizeof(T);
}

inline std::size_t heldBytes(const std::string& text) {
    return sizeof(text) + text.capacity();
}

namespace detail {

template <class T, class E>
struct StreamState {
    using Event = StreamEvent<T, E>;
    using Handler = std::function<void(Event)>;

    std::mutex mutex;
    std::condition_variable_any changed;
    std::deque<T> buffer;
    std::optional<std::variant<StreamFinished, E>> end;
    bool endDelivered = false;
    bool cancelled = false;
    bool drainScheduled = false;
    // Consumers blocked in next(); the producer notifies only when one waits, so a stream that
    // is drained in push mode, or read faster than it is fed, costs no wake-up per element.
    int waiting = 0;
    std::stop_source stop;
    Handler handler;
    Executor executor;
    // Set by a consumer that needs only the newest of the waiting elements it matches.
    std::function<bool(const T&)> replaceable;
    std::size_t heldBytesNow = 0;
    std::size_t heldBytesPeak = 0;

    // Adds an element under the lock: it takes the place of the last waiting one when the
    // consumer asked for only the newest of such elements.
    void pushLocked(T element) {
        const std::size_t bytes = heldBytes(element);
        if (replaceable && !buffer.empty() && replaceable(buffer.back()) && replaceable(element)) {
            heldBytesNow -= heldBytes(buffer.back());
            buffer.back() = std::move(element);
        } else {
            buffer.push_back(std::move(element));
        }
        heldBytesNow += bytes;
        heldBytesPeak = std::max(heldBytesPeak, heldBytesNow);
    }

    // Takes the next event under the lock; nullopt when nothing is ready.
    std::optional<Event> popLocked() {
        if (!buffer.empty()) {
            heldBytesNow -= heldBytes(buffer.front());
            Event e{std::in_place_index<0>, std::move(buffer.front())};
            buffer.pop_front();
            return e;
        }
        if (end && !endDelivered) {
            endDelivered = true;
            if (std::holds_alternative<StreamFinished>(*end)) return Event{StreamFinished{}};
            return Event{std::in_place_index<2>, std::get<E>(*end)};
        }
        return std::nullopt;
    }
};

template <class T, class E>
void scheduleDrain(const std::shared_ptr<StreamState<T, E>>& state, const Executor& executor);

// Runs on the executor: hands the events that were ready when it started to the handler,
// outside the lock. Events that arrive meanwhile get a drain of their own, posted behind
// whatever else waits on the executor, so a producer faster than the consumer's thread never
// keeps that thread (an event loop) from its other work.
template <class T, class E>
void drain(const std::shared_ptr<StreamState<T, E>>& state) {
    std::size_t budget = 0;
    {
        std::lock_guard lock(state->mutex);
        budget = state->buffer.size() + 1;
    }
    for (;;) {
        std::optional<StreamEvent<T, E>> event;
        typename StreamState<T, E>::Handler handler;
        Executor again;
        {
            std::lock_guard lock(state->mutex);
            if (state->cancelled) return;
            if (budget == 0) {
                if (state->buffer.empty() && !(state->end && !state->endDelivered)) {
                    state->drainScheduled = false;
                    return;
                }
                again = state->executor;  // drainScheduled stays set: this one is it
            } else {
                --budget;
                event = state->popLocked();
                if (!event) {
                    state->drainScheduled = false;
                    return;
                }
                handler = state->handler;
            }
        }
        if (again) return scheduleDrain(state, again);
        handler(std::move(*event));
    }
}

// Called with the lock held after something was added. Answers the executor to post a
// drain to, which the caller must call only after releasing the lock (an executor may run
// work inline).
template <class T, class E>
Executor notifyLocked(const std::shared_ptr<StreamState<T, E>>& state) {
    if (state->waiting > 0) state->changed.notify_all();
    if (!state->handler || state->drainScheduled || state->cancelled) return nullptr;
    state->drainScheduled = true;
    return state->executor;
}

template <class T, class E>
void scheduleDrain(const std::shared_ptr<StreamState<T, E>>& state, const Executor& executor) {
    if (!executor) return;
    std::weak_ptr<StreamState<T, E>> weak = state;
    executor([weak] {
        if (auto strong = weak.lock()) drain(strong);
    });
}

// Ends the stream unless it has already ended or been cancelled; only the first end counts.
template <class T, class E>
void endStream(const std::shared_ptr<StreamState<T, E>>& state,
               std::variant<StreamFinished, E> value) {
    Executor post;
    {
        std::lock_guard lock(state->mutex);
        if (state->end || state->cancelled) return;
        state->end = std::move(value);
        post = notifyLocked(state);
    }
    scheduleDrain(state, post);
}

// Shared by every copy of one producer. When the last copy goes without having ended the
// stream, nothing can end it any more, so it ends normally (as a run() body that returns
// does) instead of leaving the consumer waiting for good.
template <class T, class E>
struct ProducerLife {
    explicit ProducerLife(std::shared_ptr<StreamState<T, E>> s) : state(std::move(s)) {}
    std::shared_ptr<StreamState<T, E>> state;
    ~ProducerLife() { endStream<T, E>(state, StreamFinished{}); }
};

}  // namespace detail

/// The producing side. Copyable; every copy feeds the same stream. When the last copy is
/// destroyed without finish() or fail(), the stream ends normally.
template <class T, class E>
class StreamProducer {
public:
    explicit StreamProducer(std::shared_ptr<detail::StreamState<T, E>> state)
        : state_(state), life_(std::make_shared<detail::ProducerLife<T, E>>(std::move(state))) {}

    /// Adds an element. False once the stream has ended or the consumer cancelled.
    bool yield(T element) {
        Executor post;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->end || state_->cancelled) return false;
            state_->pushLocked(std::move(element));
            post = detail::notifyLocked(state_);
        }
        detail::scheduleDrain(state_, post);
        return true;
    }

    /// Ends normally. Only the first end counts; later ones are ignored.
    void finish() { end(StreamFinished{}); }

    /// Ends with an error. Only the first end counts.
    void fail(E error) { end(std::move(error)); }

    /// Stop is requested when the consumer cancels or drops the stream.
    std::stop_token stopToken() const { return state_->stop.get_token(); }
    bool isCancelled() const { return state_->stop.stop_requested(); }

    /// Whether the stream has already ended (by finish, fail or cancellation).
    bool hasEnded() const {
        std::lock_guard lock(state_->mutex);
        return state_->end.has_value() || state_->cancelled;
    }

private:
    void end(std::variant<StreamFinished, E> value) {
        detail::endStream<T, E>(state_, std::move(value));
    }

    std::shared_ptr<detail::StreamState<T, E>> state_;
    std::shared_ptr<detail::ProducerLife<T, E>> life_;
};

/// The consuming side. Move-only; dropping it cancels the producer.
template <class T, class E>
class Stream {
public:
    using Event = StreamEvent<T, E>;
    using Producer = StreamProducer<T, E>;

    /// A connected pair: hand the producer to the worker, keep the stream.
    static std::pair<Stream, Producer> make() {
        auto state = std::make_shared<detail::StreamState<T, E>>();
        return {Stream(state), Producer(state)};
    }

    /// Runs body(producer) on a new background thread and returns the stream it feeds.
    /// A body that returns without ending the stream ends it normally.
    template <class Body>
    static Stream run(Body body) {
        auto pair = make();  // not a structured binding: clang 14 cannot capture one
        std::thread([producer = std::move(pair.second), body = std::move(body)]() mutable {
            body(producer);
            producer.finish();
        }).detach();
        return std::move(pair.first);
    }

    Stream(Stream&&) noexcept = default;
    Stream& operator=(Stream&& other) noexcept {
        if (this != &other) {
            cancel();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream() { cancel(); }

    /// Blocks until the next event. After the end has been delivered (or after cancel) it
    /// answers StreamFinished. Stop on `waiter` cancels the stream and returns StreamFinished.
    Event next(std::stop_token waiter = {}) {
        std::unique_lock lock(state_->mutex);
        for (;;) {
            if (state_->cancelled) return StreamFinished{};
            if (auto event = state_->popLocked()) return std::move(*event);
            if (state_->endDelivered) return StreamFinished{};
            if (!waitLocked(lock, waiter)) {
                lock.unlock();
                cancel();
                return StreamFinished{};
            }
        }
    }

    /// Push mode: every event is handed to `handler` on `executor`, in order, the end last.
    /// No call starts after cancel(); cancel (or drop the stream) on the executor's thread for
    /// the guarantee that none is under way either. Use either next() or onEvent(), not both.
    void onEvent(Executor executor, std::function<void(Event)> handler) {
        Executor post;
        {
            std::lock_guard lock(state_->mutex);
            state_->executor = std::move(executor);
            state_->handler = std::move(handler);
            if (!state_->buffer.empty() || (state_->end && !state_->endDelivered))
                post = detail::notifyLocked(state_);
        }
        detail::scheduleDrain(state_, post);
    }

    /// From now on an element that arrives while the last waiting element is `replaceable`,
    /// and is so itself, takes that element's place: for a consumer of whole texts so far that
    /// only shows the newest. Elements already waiting stay. The predicate runs under the
    /// stream's lock on the producer's thread: keep it a plain test of the element.
    void keepNewest(std::function<bool(const T&)> replaceable) {
        std::lock_guard lock(state_->mutex);
        state_->replaceable = std::move(replaceable);
    }

    /// The most bytes (heldBytes) that elements waiting in the buffer held at one time.
    std::size_t peakHeldBytes() const {
        std::lock_guard lock(state_->mutex);
        return state_->heldBytesPeak;
    }

    /// Stops listening: the producer's stop token is requested and no further event arrives.
    void cancel() {
        if (!state_) return;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->cancelled) return;
            state_->cancelled = true;
            state_->buffer.clear();
            state_->heldBytesNow = 0;
            state_->handler = nullptr;
            state_->changed.notify_all();
        }
        state_->stop.request_stop();
    }

private:
    explicit Stream(std::shared_ptr<detail::StreamState<T, E>> state) : state_(std::move(state)) {}

    // Waits for an event with `waiting` counted, so producers know to notify. False when
    // `waiter` was stopped first. The count changes only under the lock, as does every read.
    bool waitLocked(std::unique_lock<std::mutex>& lock, const std::stop_token& waiter) {
        ++state_->waiting;
        const bool woke = state_->changed.wait(lock, waiter, [&] { return ready(); });
        --state_->waiting;
        return woke;
    }

    bool ready() const {
        return state_->cancelled || !state_->buffer.empty() ||
               (state_->end && !state_->endDelivered);
    }

    std::shared_ptr<detail::StreamState<T, E>> state_;
};

}  // namespace tone
