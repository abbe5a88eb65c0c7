// The first-run window's calls on worker threads: the agent probe and the user-asked key save
// answer on the main thread with the worker's result. Under the address sanitizer they also
// catch the work's lambda (holding the path or the key) being destroyed twice, as GCC 12 does
// for a lambda made inside a co_await expression.

#include "ToneUI/onboarding/OnboardingModel.h"

#include "ToneStorageTesting/InMemoryAPIKeyStore.h"
#include "ToneUITesting/CoroutineTesting.h"

#include <gtest/gtest.h>

namespace tone {
namespace {

// Longer than the short-string buffer, so each copy lives on the heap.
const std::string kPath = "/home/someone/.local/bin/claude-installed-by-hand";
const std::string kKey = "sk-ant-api03-abcdefghijklmnopqrstuvwxyz";

TEST(OnboardingWorkers, ProbeAnswersWithTheAgentsStatusForItsPath) {
    testing::ensureApplication();
    auto probe = OnboardingModel::probeOnWorker(
        [](CLIVendor vendor, const std::optional<std::string>& path, std::stop_token) {
            if (vendor == CLIVendor::claudeCode && path == kPath)
                return CLISignInStatus::signedIn(std::string("someone@example.com"), std::nullopt);
            return CLISignInStatus::notFound();
        });
    auto started = testing::start(probe(CLIVendor::claudeCode, kPath, {}));
    ASSERT_TRUE(testing::pumpUntil([&] { return started.done(); }));
    EXPECT_EQ(started.value().kind, CLISignInStatus::Kind::signedIn);
}

TEST(OnboardingWorkers, KeyWriterSavesTheKeyAsTheUserAsked) {
    testing::ensureApplication();
    testdoubles::InMemoryAPIKeyStore store;
    auto write = OnboardingModel::interactiveKeyWriter(store);
    auto started = testing::start(write(kKey, CloudVendor::anthropic));
    ASSERT_TRUE(testing::pumpUntil([&] { return started.done(); }));
    EXPECT_TRUE(started.value().ok());
    EXPECT_EQ(store.interactiveSaves, 1);
    EXPECT_EQ(store.keys[CloudVendor::anthropic], kKey);
}

}  // namespace
}  // namespace tone
