// When the chosen engine's readiness is evaluated again: after a change of the engine or of an
// agent's path (the agents probed again, one probe at a time), and after a key is written (the
// key's state read again, also when a read was already under way).

#include "Readiness.h"

#include "ToneStorageTesting/InMemoryAPIKeyStore.h"
#include "ToneStorageTesting/MemoryDefaults.h"
#include "ToneUITesting/CoroutineTesting.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace tone {
namespace {

using KeyState = ProviderReadiness::KeyState;

// These tests drive the watch and the key cache by hand, so every step of an evaluation is seen at
// a fixed moment. The fixture's probe is a coroutine that counts its start and then stays
// suspended until the test replies, and a signal connection counts each evaluation asked for. The
// key test blocks a read behind a gate instead, which works only because the cache reads away from
// the test's thread. A test therefore makes a change, checks what happened at once, and only then
// lets the probe or the read finish.
struct WatchFixture {
    WatchFixture() {
        testing::ensureApplication();
        settings.setPrimarySource(ModelSource::onDevice);
        agents.byVendor[CLIVendor::claudeCode] =
            CLISignInStatus::signedIn(std::nullopt, std::nullopt);
    }

    // Members are built in this order and destroyed in reverse, so the settings, the agents and
    // the replies must stand above the watch that uses them.
    testdoubles::MemoryDefaults defaults;
    SettingsStore settings{defaults, {LanguageCode("en")}, AppFilter::defaultFilter()};
    CLIStatusCache agents;
    int probes = 0;
    testing::PendingReplies<bool> probeReplies;
    // The probe captures this, so a fixture must stay where it was built and never be copied or
    // moved.
    ReadinessWatch watch{settings, agents, [this]() -> QCoro::Task<> {
                             ++probes;
                             co_await probeReplies.wait();
                         }};
    // The constructor's body runs after this connection is made, so its own settings change may
    // already be counted here.
    int changes = 0;
    QMetaObject::Connection counting =
        QObject::connect(&watch, &ReadinessWatch::changed, [this] { ++changes; });
};

// The steps share one fixture, and each starts from the settings the one before left. Removing the
// fallback asks for no probe because the engine is then an API one and no agent is left in use.
TEST(ReadinessWatch, EngineAndAgentPathChangesAskForAnotherEvaluation) {
    WatchFixture f;
    struct Step {
        const char* what;
        std::function<void(SettingsStore&)> change;
        bool probes;  // the agents in use are probed, and answer with one more evaluation
    };
    const Step steps[] = {
        {"the API engine", [](SettingsStore& s) { s.setPrimarySource(ModelSource::openAI); },
         false},
        {"an agent as the fallback",
         [](SettingsStore& s) { s.setFallbackSource(ModelSource::codex); }, true},
        {"no fallback", [](SettingsStore& s) { s.setFallbackSource(std::nullopt); }, false},
        {"an agent as the engine",
         [](SettingsStore& s) { s.setPrimarySource(ModelSource::claudeCode); }, true},
        {"the agent's path",
         [](SettingsStore& s) {
             s.updateCLIPaths([](CLIPaths& paths) { paths.set(CLIVendor::claudeCode, "/opt/c"); });
         },
         true},
    };
    for (const Step& step : steps) {
        // The changes are counted afresh for each step, while the probes run on as a total and are
        // compared by difference.
        f.changes = 0;
        const int probesBefore = f.probes;
        step.change(f.settings);
        EXPECT_EQ(f.changes, 1) << step.what;
        // No event loop has run since the change, so the probe must start inside the setter's
        // call.
        EXPECT_EQ(f.probes - probesBefore, step.probes ? 1 : 0) << step.what;
        while (f.probeReplies.waiting() > 0) f.probeReplies.reply(true);
        // A step with a probe ends at 2: one evaluation for the change itself and one for the
        // probe's answer.
        EXPECT_EQ(f.changes, step.probes ? 2 : 1) << step.what;
    }
}

TEST(ReadinessWatch, AnAgentsStateProbedAtAnotherPathIsDropped) {
    WatchFixture f;
    // The engine is codex, so the entry dropped below belongs to an agent that is not in use.
    f.settings.setPrimarySource(ModelSource::codex);
    ASSERT_TRUE(f.agents.byVendor.count(CLIVendor::claudeCode));
    f.settings.updateCLIPaths([](CLIPaths& paths) { paths.set(CLIVendor::codex, "/opt/codex"); });
    EXPECT_TRUE(f.agents.byVendor.count(CLIVendor::claudeCode)) << "its path did not change";
    f.settings.updateCLIPaths(
        [](CLIPaths& paths) { paths.set(CLIVendor::claudeCode, "/opt/claude"); });
    // The fixture's probe never writes to the agents, so the entry can't have gone through a
    // probe's answer.
    EXPECT_FALSE(f.agents.byVendor.count(CLIVendor::claudeCode));
}

TEST(ReadinessWatch, ChangesDuringAProbeProbeOnceMoreAfterIt) {
    WatchFixture f;
    f.settings.setPrimarySource(ModelSource::claudeCode);
    ASSERT_EQ(f.probes, 1);
    for (const char* path : {"/a", "/ab", "/abc"})
        f.settings.updateCLIPaths([&](CLIPaths& paths) { paths.set(CLIVendor::claudeCode, path); });
    // The three paths arrive while the first probe waits, so they only mark that another is due.
    // The first reply starts that one, making 2, and the second reply starts none.
    EXPECT_EQ(f.probes, 1);
    f.probeReplies.reply(true);
    EXPECT_EQ(f.probes, 2);
    f.probeReplies.reply(true);
    EXPECT_EQ(f.probes, 2);
    EXPECT_EQ(f.probeReplies.waiting(), 0u);
}

// A keyring whose reads take their answer when they start and return it only once the test
// opens the gate: a read that began before a write answers with the old state.
class GatedKeyring final : public APIKeyStoring {
public:
    testdoubles::InMemoryAPIKeyStore keys;

    APIKeyRead read(const CredentialSlot& slot) const override {
        std::unique_lock lock(mutex_);
        // The answer is taken before the count goes up, so a test that has seen the read start
        // knows the old state is already in it.
        APIKeyRead answer = keys.read(slot);
        ++started_;
        changed_.notify_all();
        // Waiting gives up the mutex, which lets a save go through while this read is held. Once
        // the gate is open, later reads pass straight on.
        changed_.wait(lock, [this] { return open_; });
        return answer;
    }
    Result<Ok, APIKeyStoreError> save(std::string_view key, const CredentialSlot& slot) override {
        std::lock_guard lock(mutex_);
        return keys.save(key, slot);
    }
    Result<Ok, APIKeyStoreError> remove(const CredentialSlot& slot) override {
        std::lock_guard lock(mutex_);
        return keys.remove(slot);
    }
    void waitForReads(int count) const {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return started_ >= count; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    mutable std::mutex mutex_;
    // One condition serves both the readers at the gate and the test counting them, so each change
    // wakes all waiters.
    mutable std::condition_variable changed_;
    mutable int started_ = 0;
    bool open_ = false;
};

TEST(KeyStateCache, AKeyWrittenDuringARunningReadIsReadAgain) {
    testing::ensureApplication();
    auto keyring = std::make_shared<GatedKeyring>();
    KeyStateCache cache(keyring);
    // Writes must go through this store, as the keyring itself tells the cache nothing.
    KeyWriteReportingStore store(keyring, cache.writeObserver());

    cache.refresh(CloudVendor::openAI);
    // Without this wait the key could be saved before the read takes its answer, and the test
    // would pass without a stale read.
    keyring->waitForReads(1);
    ASSERT_TRUE(store.saveInteractive("sk-proj-" + std::string(40, 'b'),
                                      CredentialSlot::vendorKey(CloudVendor::openAI)));
    testing::pump();  // the write's report reaches the cache while the first read runs
    keyring->open();
    EXPECT_TRUE(testing::pumpUntil([&] {
        return cache.state(CloudVendor::openAI) == KeyState::present;
    })) << "the state stayed as read before the key was written";

    // The gate is still open, so this removal tests a plain read after a write.
    ASSERT_TRUE(store.remove(CredentialSlot::vendorKey(CloudVendor::openAI)));
    EXPECT_TRUE(
        testing::pumpUntil([&] { return cache.state(CloudVendor::openAI) == KeyState::absent; }));
}

}  // namespace
}  // namespace tone
