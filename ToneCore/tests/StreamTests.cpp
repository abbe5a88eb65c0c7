/*
 * Checks the contract of a stream between one consumer and its producer handles. Elements wait in
 * the stream until they are pulled with next() or pushed to a handler through an executor, and the
 * first end given is the one delivered. Cancelling or dropping the stream shows up on the producer
 * side as isCancelled() and a refused yield(). Most push tests use a hand-turned queue as
 * executor, so the test decides when deliveries run.
 */
#include "ToneCore/Stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

struct TestError {
    std::string text;
    bool operator==(const TestError&) const = default;
};
using TextStream = tone::Stream<std::string, TestError>;

// A queue standing in for the main thread's event loop.
struct ManualExecutor {
    // No lock guards the queue, so posting and running must stay on one thread.
    std::deque<std::function<void()>> queue;
    tone::Executor executor() {
        // Captures this, so the executor must not be used after its ManualExecutor is gone.
        return [this](std::function<void()> work) { queue.push_back(std::move(work)); };
    }
    // Runs until the queue is empty, including work posted by the work it runs. Each item is taken
    // off before it is called, so anything it posts lands behind what already waits.
    void runAll() {
        while (!queue.empty()) {
            auto work = std::move(queue.front());
            queue.pop_front();
            work();
        }
    }
};

// Reads until the first event that is not an element and stores that event in last, which must not
// be null. It blocks in next(), so the stream has to be ended by someone.
std::vector<std::string> drainElements(TextStream& stream, TextStream::Event* last) {
    std::vector<std::string> elements;
    for (;;) {
        auto event = stream.next();
        if (auto* text = std::get_if<std::string>(&event)) {
            elements.push_back(*text);
            continue;
        }
        *last = event;
        return elements;
    }
}

}  // namespace

TEST(Stream, DeliversElementsThenTheNormalEnd) {
    auto [stream, producer] = TextStream::make();
    // Nobody is reading yet: the elements wait in the stream and still arrive after finish().
    EXPECT_TRUE(producer.yield("He"));
    EXPECT_TRUE(producer.yield("Hello"));
    producer.finish();
    TextStream::Event last;
    EXPECT_EQ(drainElements(stream, &last), (std::vector<std::string>{"He", "Hello"}));
    EXPECT_TRUE(std::holds_alternative<tone::StreamFinished>(last));
}

TEST(Stream, EndsExactlyOnceAndTheFirstEndWins) {
    auto [stream, producer] = TextStream::make();
    producer.yield("a");
    // This is the end that counts: the later finish() and fail() change nothing and the next
    // yield() is refused. The "a" sent before it is still delivered ahead of the error.
    producer.fail(TestError{"boom"});
    producer.finish();
    producer.fail(TestError{"later"});
    EXPECT_FALSE(producer.yield("b"));
    TextStream::Event last;
    EXPECT_EQ(drainElements(stream, &last), std::vector<std::string>{"a"});
    ASSERT_TRUE(std::holds_alternative<TestError>(last));
    EXPECT_EQ(std::get<TestError>(last).text, "boom");
    // Asking again after the end answers the plain end, never a second error.
    EXPECT_TRUE(std::holds_alternative<tone::StreamFinished>(stream.next()));
}

TEST(Stream, DroppingEveryProducerCopyEndsTheStream) {
    // A worker that forgets to end its stream would otherwise leave the consumer blocked in
    // next() for good.
    auto [stream, producer] = TextStream::make();
    // The detached copy and the moved handle below may go in either order; the end must wait for
    // both, so "only" is never lost.
    std::thread([copy = producer]() mutable { copy.yield("only"); }).detach();
    { auto dropped = std::move(producer); }
    TextStream::Event last;
    EXPECT_EQ(drainElements(stream, &last), (std::vector<std::string>{"only"}));
    EXPECT_TRUE(std::holds_alternative<tone::StreamFinished>(last));

    // An end that was given stays the end.
    auto [failed, failing] = TextStream::make();
    // Dropping the last handle must not replace this error with a plain end.
    failing.fail(TestError{"first"});
    { auto dropped = std::move(failing); }
    EXPECT_EQ(std::get<TestError>(failed.next()), TestError{"first"});
}

TEST(Stream, DroppingTheStreamStopsTheProducer) {
    std::atomic<bool> producerSawStop{false};
    {
        auto stream = TextStream::run([&](TextStream::Producer producer) {
            while (!producer.isCancelled()) {
                producer.yield("tick");
                std::this_thread::sleep_for(1ms);
            }
            producerSawStop = true;
        });
        // Waiting for one element proves that the worker is running before the stream is dropped.
        EXPECT_TRUE(std::holds_alternative<std::string>(stream.next()));
    }
    // The worker notices the stop on its own thread, so the flag is polled for a limited time
    // instead of being read straight after the drop.
    for (int i = 0; i < 2000 && !producerSawStop; ++i) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(producerSawStop);
}

TEST(Stream, StoppingTheWaiterCancelsTheStream) {
    auto [stream, producer] = TextStream::make();
    std::stop_source waiter;
    std::thread stopper([&] {
        std::this_thread::sleep_for(20ms);
        waiter.request_stop();
    });
    // The producer stays alive and sends nothing, so the stop token alone can wake this call.
    // Stopping the wait cancels the whole stream, as the checks on the producer show.
    auto event = stream.next(waiter.get_token());
    stopper.join();
    EXPECT_TRUE(std::holds_alternative<tone::StreamFinished>(event));
    EXPECT_TRUE(producer.isCancelled());
    EXPECT_FALSE(producer.yield("late"));
}

TEST(Stream, PushModeDeliversInOrderOnTheExecutor) {
    ManualExecutor loop;
    auto [stream, producer] = TextStream::make();
    // Sent before a handler exists; it must be kept and delivered first.
    producer.yield("one");
    std::vector<std::string> seen;
    stream.onEvent(loop.executor(), [&](TextStream::Event event) {
        if (auto* text = std::get_if<std::string>(&event))
            seen.push_back(*text);
        else if (std::holds_alternative<TestError>(event))
            seen.push_back("error");
        else
            seen.push_back("end");
    });
    EXPECT_TRUE(seen.empty());  // nothing runs until the loop turns
    producer.yield("two");
    producer.fail(TestError{"x"});
    loop.runAll();
    // The failure is delivered as the single last event, with no "end" after it.
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "two", "error"}));
}

TEST(Stream, NoPushAfterCancel) {
    ManualExecutor loop;
    auto [stream, producer] = TextStream::make();
    int calls = 0;
    stream.onEvent(loop.executor(), [&](TextStream::Event) { ++calls; });
    producer.yield("queued before cancel");
    // The delivery may already sit in the loop at this point; when it runs, it must notice the
    // cancel and leave the handler uncalled.
    stream.cancel();
    loop.runAll();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(producer.isCancelled());
}

TEST(Stream, HandlerThatDropsItsStreamGetsNoFurtherCall) {
    // The usual owner pattern: the object holding the stream is torn down from inside the
    // handler (e.g. a window closed on the first error) while more events are queued.
    for (const bool inlineExecutor : {false, true}) {
        ManualExecutor loop;
        auto [stream, producer] = TextStream::make();
        // Held by pointer so that the handler can destroy the stream in the middle of a delivery.
        auto holder = std::make_unique<TextStream>(std::move(stream));
        int calls = 0;
        // With the inline executor the handler runs inside yield(), so the stream is destroyed
        // while its producer is still in that call. With the queue this happens later, in
        // runAll().
        const tone::Executor executor =
            inlineExecutor ? tone::Executor([](std::function<void()> work) { work(); })
                           : loop.executor();
        holder->onEvent(executor, [&calls, &holder](TextStream::Event) {
            ++calls;
            holder.reset();
        });
        producer.yield("a");
        producer.yield("b");
        producer.finish();
        loop.runAll();
        // "a" makes the one call; "b" and the end must not reach the handler in either mode.
        EXPECT_EQ(calls, 1) << inlineExecutor;
        EXPECT_TRUE(producer.isCancelled()) << inlineExecutor;
    }
}

TEST(Stream, InlineExecutorDoesNotDeadlock) {
    auto [stream, producer] = TextStream::make();
    std::vector<std::string> seen;
    // The handler runs inside yield() on the same thread, so a lock kept while calling the
    // executor and needed again for delivery would hang here.
    stream.onEvent([](std::function<void()> work) { work(); },
                   [&](TextStream::Event event) {
                       if (auto* text = std::get_if<std::string>(&event)) seen.push_back(*text);
                   });
    producer.yield("a");
    producer.yield("b");
    producer.finish();
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
}

TEST(Stream, KeepNewestHoldsOnlyTheNewestWaitingText) {
    // Partials ("p:" texts) arrive faster than the consumer reads; the other elements mark
    // points that must all arrive, in order. Every element is padded to the same size.
    const std::vector<std::string> sent{"start", "p:1",    "p:12",    "p:123",
                                        "mark",  "p:1234", "p:12345", "p:123456"};
    auto padded = [](std::string text) {
        // Equal sizes make the peak an exact multiple of one element's size. The dots also mark
        // where the padding is cut off again below.
        text.resize(120, '.');
        return text;
    };
    const std::size_t each = tone::heldBytes(padded("x"));
    auto isPartial = [](const std::string& text) { return text.starts_with("p:"); };
    for (const bool newestOnly : {true, false}) {
        auto [stream, producer] = TextStream::make();
        // Set before the first yield, so the rule covers every element sent.
        if (newestOnly) stream.keepNewest(isPartial);
        for (const auto& text : sent) producer.yield(padded(text));
        producer.finish();
        TextStream::Event last;
        std::vector<std::string> seen;
        for (auto& text : drainElements(stream, &last))
            seen.push_back(text.substr(0, text.find('.')));
        if (newestOnly) {
            // "p:12" and then "p:123" replace the partial waiting at the end. "mark" is not a
            // partial, so "p:1234" queues behind it and leaves "p:123" alone. That leaves four
            // elements held.
            EXPECT_EQ(seen, (std::vector<std::string>{"start", "p:123", "mark", "p:123456"}));
            EXPECT_EQ(stream.peakHeldBytes(), 4 * each);
        } else {
            EXPECT_EQ(seen, sent);
            // Nothing is read until all eight have been sent, so without the rule they are all
            // held at once.
            EXPECT_EQ(stream.peakHeldBytes(), 8 * each);
        }
    }
}

TEST(Stream, PushModeLetsOtherWorkRunWhileTheProducerKeepsUp) {
    // Each element handled brings the next one, as a producer faster than the main thread
    // does; work queued on the loop meanwhile still gets its turn.
    ManualExecutor loop;
    auto pair = TextStream::make();
    TextStream& stream = pair.first;
    TextStream::Producer& producer = pair.second;
    std::vector<std::string> order;
    stream.onEvent(loop.executor(), [&](TextStream::Event event) {
        if (!std::holds_alternative<std::string>(event)) return;
        order.push_back(std::get<std::string>(event));
        // The limit counts entries in the list, "other" included, so the chain stops after four
        // "next" elements.
        if (order.size() < 6) producer.yield("next");
    });
    producer.yield("first");
    // Queued behind the delivery already posted for "first".
    loop.queue.push_back([&] { order.push_back("other"); });
    loop.runAll();
    // The third element is already waiting when "other" runs, so delivery gives the loop back
    // after two elements instead of draining the stream in one turn.
    EXPECT_EQ(order, (std::vector<std::string>{"first", "next", "other", "next", "next", "next"}));
}
