// The analyzer built on first use: nothing is built before a text is measured, and callers
// racing on the first text build it once and all get its verdict.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ToneCore/Sleep.h"
#include "ToneEngine/LazyToneAnalyzer.h"
#include "ToneMeterFakes.h"

namespace tone {
namespace {

TEST(LazyToneAnalyzerTests, BuildsOnceOnTheFirstTextAndForwards) {
    ToneVerdict heated;
    heated.score = 0.8;
    heated.level = ToneVerdict::Level::heated;
    std::atomic<int> builds = 0;
    const LazyToneAnalyzer lazy([&] {
        ++builds;
        return std::make_shared<testing::FixedLocalAnalyzer>(heated);
    });
    EXPECT_EQ(builds, 0);

    std::vector<std::thread> callers;
    std::atomic<int> matching = 0;
    for (int i = 0; i < 8; ++i)
        callers.emplace_back(
            [&] { matching += lazy.analyze("you again", std::nullopt) == heated; });
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(matching, 8);
}

}  // namespace
}  // namespace tone
