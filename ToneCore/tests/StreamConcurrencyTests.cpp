// Races between producer and consumer. Run under ThreadSanitizer by scripts/tsan.sh.
#include "ToneCore/Sleep.h"
#include "ToneCore/Stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {
struct TestError {
    int code = 0;
};
using IntStream = tone::Stream<int, TestError>;
}  // namespace

TEST(StreamConcurrency, ManyProducersEndExactlyOnce) {
    // Which thread ends the stream first depends on scheduling, so the race is repeated many
    // times.
    for (int round = 0; round < 200; ++round) {
        auto [stream, producer] = IntStream::make();
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // Each thread owns a copy while the outer producer lives on through the round, so the
            // end comes from finish() or fail(), not from the last copy being dropped.
            threads.emplace_back([producer = producer, t]() mutable {
                producer.yield(t);
                if (t % 2) producer.finish();
                else producer.fail(TestError{t});
            });
        }
        int ends = 0, elements = 0;
        for (;;) {
            auto event = stream.next();
            if (std::holds_alternative<int>(event)) {
                ++elements;
                continue;
            }
            ++ends;
            break;
        }
        for (auto& thread : threads) thread.join();
        // Once ended, nothing else arrives.
        EXPECT_TRUE(std::holds_alternative<tone::StreamFinished>(stream.next()));
        EXPECT_EQ(ends, 1);
        // The count varies: the thread that ends the stream has yielded first, but a thread
        // arriving after that end has its element refused.
        EXPECT_LE(elements, 4);
    }
}

TEST(StreamConcurrency, CancelRacingFinishNeitherDeadlocksNorDoubleEnds) {
    for (int round = 0; round < 300; ++round) {
        auto [stream, producer] = IntStream::make();
        // Shared so a late delivery thread never touches a finished round's stack.
        auto handlerEnds = std::make_shared<std::atomic<int>>(0);
        // Each piece of work gets its own detached thread, so deliveries may run beside the
        // producer and the cancel.
        stream.onEvent([](std::function<void()> work) { std::thread(std::move(work)).detach(); },
                       [handlerEnds](IntStream::Event event) {
                           if (!std::holds_alternative<int>(event)) ++*handlerEnds;
                       });
        std::thread a([p = producer]() mutable {
            for (int i = 0; i < 5; ++i) p.yield(i);
            p.finish();
        });
        // Cancels while the other thread is yielding or finishing; both are joined before the
        // stream leaves scope.
        std::thread b([&stream = stream] { stream.cancel(); });
        a.join();
        b.join();
        // Leaves the detached delivery threads a moment to run, so that a second end would be
        // counted.
        std::this_thread::sleep_for(1ms);
        // Zero is allowed too, because a cancel that comes first suppresses the end event.
        EXPECT_LE(handlerEnds->load(), 1);
        // Must hold whichever side won, even if finish() came before the cancel.
        EXPECT_TRUE(producer.isCancelled());
    }
}

TEST(StreamConcurrency, WaitingConsumerWakesForEveryElement) {
    // The consumer is often already asleep in next() when an element arrives (the producer
    // pauses), and sometimes not (bursts); either way nothing may be missed or stall.
    for (int round = 0; round < 20; ++round) {
        // The worker returns without calling finish(), so the reading loop below ends because the
        // last producer copy is dropped.
        auto stream = IntStream::run([](IntStream::Producer producer) {
            for (int i = 0; i < 200; ++i) {
                producer.yield(i);
                if (i % 10 == 0) std::this_thread::sleep_for(100us);
            }
        });
        std::vector<int> seen;
        for (auto event = stream.next(); std::holds_alternative<int>(event); event = stream.next())
            seen.push_back(std::get<int>(event));
        // Stops the test on a short list, before the loop below would index past its end.
        ASSERT_EQ(seen.size(), 200u);
        for (int i = 0; i < 200; ++i) ASSERT_EQ(seen[std::size_t(i)], i);
    }
}

TEST(StreamConcurrency, CancelFromAnotherThreadWakesAWaitingConsumer) {
    auto [stream, producer] = IntStream::make();
    // The pause makes it likely that next() is already waiting. The outer producer stays alive and
    // sends nothing, so the cancel alone can end the wait.
    std::thread canceller([&stream = stream] {
        std::this_thread::sleep_for(5ms);
        stream.cancel();
    });
    EXPECT_TRUE(std::holds_alternative<tone::StreamFinished>(stream.next()));
    canceller.join();
    EXPECT_TRUE(producer.isCancelled());
    EXPECT_FALSE(producer.yield(1));
}

TEST(StreamConcurrency, PushModeSeesEveryElementInOrder) {
    std::mutex seenMutex;
    std::vector<int> seen;
    std::atomic<bool> ended{false};
    auto stream = IntStream::run([](IntStream::Producer producer) {
        for (int i = 0; i < 1000; ++i) producer.yield(i);
    });
    // Work posted here may run on different threads, so the order checked below must come from the
    // stream itself, not from the executor.
    stream.onEvent([](std::function<void()> work) { std::thread(std::move(work)).detach(); },
                   [&](IntStream::Event event) {
                       std::lock_guard lock(seenMutex);
                       if (auto* value = std::get_if<int>(&event)) seen.push_back(*value);
                       else ended = true;
                   });
    // Waits a bounded number of turns, so a lost end fails the test instead of hanging it.
    for (int i = 0; i < 5000 && !ended; ++i) std::this_thread::sleep_for(1ms);
    // The handler sets ended while holding this mutex, so locking it here waits for that call to
    // finish with the list.
    std::lock_guard lock(seenMutex);
    ASSERT_TRUE(ended);
    ASSERT_EQ(seen.size(), 1000u);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(seen[std::size_t(i)], i);
}

TEST(StreamConcurrency, ProducerStopTokenWakesASleepingProducer) {
    std::atomic<bool> returned{false};
    std::chrono::steady_clock::time_point woke;
    const auto start = std::chrono::steady_clock::now();
    {
        auto stream = IntStream::run([&](IntStream::Producer producer) {
            tone::monotonicSleep(30.0, producer.stopToken());
            // Written before the atomic flag, which publishes it: the test thread reads the time
            // just after seeing the flag set.
            woke = std::chrono::steady_clock::now();
            returned = true;
        });
        // Gives the worker time to fall asleep before the end of the block drops the stream and
        // requests the stop.
        std::this_thread::sleep_for(10ms);
    }
    for (int i = 0; i < 5000 && !returned; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(returned);
    // Far below the 30 seconds asked for, with room for a slow machine.
    EXPECT_LT(woke - start, 5s);
}

TEST(Sleep, ReturnsEarlyWithoutErrorWhenStopped) {
    std::stop_source stop;
    stop.request_stop();
    const auto start = std::chrono::steady_clock::now();
    // The stop was requested beforehand, so this returns at once, as does the negative duration
    // below; both share the one-second limit.
    tone::monotonicSleep(10.0, stop.get_token());
    tone::monotonicSleep(-1.0, {});
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    const auto before = std::chrono::steady_clock::now();
    // A default token can never be stopped, so the full time must pass.
    tone::monotonicSleep(0.02, {});
    EXPECT_GE(std::chrono::steady_clock::now() - before, 20ms);
}
