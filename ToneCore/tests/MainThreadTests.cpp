// The main thread closed when its event loop has ended: no worker reaches it any more, and a
// worker waiting for it stops waiting instead of hanging the program's end.

#include "ToneCore/MainThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

TEST(MainThread, AClosedMainThreadTakesNoWorkAndReleasesItsWaiters) {
    // An event loop that has stopped turning: work posted to it waits there.
    std::mutex mutex;
    std::deque<std::function<void()>> loop;
    auto queued = [&] {
        std::lock_guard lock(mutex);
        return loop.size();
    };
    tone::setMainThreadExecutor([&](std::function<void()> work) {
        std::lock_guard lock(mutex);
        loop.push_back(std::move(work));
    });

    bool read = false;
    auto answer = std::async(
        std::launch::async, [&] { return tone::runOnMainThreadAndWait([&read] { read = true; }); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (queued() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(queued(), 1u);

    tone::closeMainThread();
    EXPECT_FALSE(answer.get());
    tone::runOnMainThread([&read] { read = true; });
    EXPECT_EQ(queued(), 1u);
    loop.front()();  // were the loop to turn once more, the waiter's work would not run
    EXPECT_FALSE(read);

    // A new application opens it again; with no executor, work runs where it is posted.
    tone::setMainThreadExecutor({});
    EXPECT_TRUE(tone::runOnMainThreadAndWait([&read] { read = true; }));
    EXPECT_TRUE(read);
}
