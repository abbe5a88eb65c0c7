#include "TestSupport.h"
#include "ToneStorage/KeychainAPIKeyStore.h"
#include "ToneStorageTesting/InMemoryAPIKeyStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

using namespace tone;

namespace {

const auto anthropic = CredentialSlot::vendorKey(CloudVendor::anthropic);
const auto openAI = CredentialSlot::vendorKey(CloudVendor::openAI);

/// True inside scripts/keyring-tests.sh, which provides a private unlocked gnome-keyring.
bool inKeyringSession() { return std::getenv("QUORVEL_SECRET_SERVICE_TEST") != nullptr; }

#define REQUIRE_KEYRING_SESSION() \
    if (!inKeyringSession()) GTEST_SKIP() << "runs inside scripts/keyring-tests.sh"

std::optional<std::string> readOrFail(const APIKeyStoring& store, const CredentialSlot& slot) {
    auto outcome = store.read(slot);
    EXPECT_TRUE(outcome.ok()) << (outcome.ok() ? "" : outcome.error().description());
    return outcome.ok() ? outcome.value() : std::nullopt;
}

}  // namespace

TEST(APIKeyStoring, SlotsNameTheirKeyringAccounts) {
    EXPECT_EQ(anthropic.account(), "anthropic");
    EXPECT_EQ(openAI.account(), "openai");
    EXPECT_EQ(APIKeyStoreError::keychainFailure(-25308).description(), "keychainFailure(-25308)");
}

TEST(APIKeyStoring, DerivedQuestionsOverTheDouble) {
    testdoubles::InMemoryAPIKeyStore store;
    store.keys[CloudVendor::anthropic] = "   ";
    EXPECT_TRUE(store.hasKey(ModelSource::anthropic));  // spaces count: no trimming here
    EXPECT_FALSE(store.hasKey(ModelSource::openAI));
    EXPECT_FALSE(store.hasKey(ModelSource::claudeCode));
    EXPECT_FALSE(store.hasKey(ModelSource::onDevice));
    EXPECT_EQ(store.storedKey(anthropic), "   ");
    store.failureStatus = -25308;
    EXPECT_EQ(store.storedKey(anthropic), std::nullopt);
    EXPECT_FALSE(store.hasKey(ModelSource::anthropic));
}

TEST(APIKeyStoring, KeyStates) {
    using KeyState = ProviderReadiness::KeyState;
    const std::string anthropicKey = "sk-ant-api03-" + std::string(40, 'a');
    const std::string openAIKey = "sk-proj-" + std::string(40, 'b');
    struct Case {
        APIKeyRead outcome;
        CloudVendor vendor;
        KeyState state;
    };
    const std::vector<Case> cases = {
        {Failure{APIKeyStoreError::keychainFailure(-25308)}, CloudVendor::anthropic, KeyState::unreadable},
        {std::optional<std::string>{}, CloudVendor::anthropic, KeyState::absent},
        {std::optional<std::string>{"  \n\t"}, CloudVendor::openAI, KeyState::absent},
        {std::optional<std::string>{anthropicKey}, CloudVendor::anthropic, KeyState::present},
        {std::optional<std::string>{"\n" + anthropicKey + " "}, CloudVendor::anthropic, KeyState::present},
        {std::optional<std::string>{anthropicKey}, CloudVendor::openAI, KeyState::malformed},  // the other vendor's key
        {std::optional<std::string>{openAIKey}, CloudVendor::openAI, KeyState::present},
        {std::optional<std::string>{"sk-short"}, CloudVendor::openAI, KeyState::malformed},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(APIKeyStoring::keyState(c.outcome, c.vendor), c.state);
    }

    testdoubles::InMemoryAPIKeyStore store;
    store.keys[CloudVendor::anthropic] = "   ";
    EXPECT_TRUE(store.hasKey(ModelSource::anthropic));
    EXPECT_EQ(store.keyState(CloudVendor::anthropic), KeyState::absent);
    EXPECT_EQ(store.keyState(CloudVendor::openAI), KeyState::absent);
    store.failureStatus = -25308;
    EXPECT_EQ(store.keyState(CloudVendor::anthropic), KeyState::unreadable);
}

TEST(APIKeyStoring, ReadFailureGivesTheKeyOrTheFailureNeverBoth) {
    testdoubles::InMemoryAPIKeyStore store;
    auto none = store.readFailure(CloudVendor::openAI);
    EXPECT_EQ(none.key, std::nullopt);
    EXPECT_EQ(none.failure, std::nullopt);
    store.keys[CloudVendor::openAI] = "sk-stored";
    auto stored = store.readFailure(CloudVendor::openAI);
    EXPECT_EQ(stored.key, "sk-stored");
    EXPECT_EQ(stored.failure, std::nullopt);
    store.failureStatus = -25308;
    auto locked = store.readFailure(CloudVendor::openAI);
    EXPECT_EQ(locked.key, std::nullopt);
    ASSERT_TRUE(locked.failure.has_value());
    EXPECT_EQ(*locked.failure,
              TransformError::providerFailed(ProviderID::openAI, "Couldn't read your saved API key from the keyring "
                                                                 "(status -25308). It hasn't been lost."));
    EXPECT_EQ(store.readFailure(CloudVendor::anthropic).failure->provider, ProviderID::anthropic);
    EXPECT_EQ(store.reads, 4);  // one read per question
}

// No session bus at all: every call reports that no Secret Service is available.
TEST(SecretServiceAbsent, EveryCallReportsNoService) {
    if (inKeyringSession()) GTEST_SKIP() << "needs a process without a session bus";
    testsupport::ScopedEnvironment noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvel-test-bus");
    testsupport::ScopedEnvironment noDisplay("DISPLAY", "");
    KeychainAPIKeyStore store("com.vq.Quorvel.test");
    const auto notAvailable = APIKeyStoreError::keychainFailure(-25291);
    auto read = store.read(anthropic);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), notAvailable);
    auto saved = store.save("sk-ant-key", anthropic);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), notAvailable);
    EXPECT_EQ(store.remove(anthropic).error(), notAvailable);
    EXPECT_FALSE(store.hasKey(ModelSource::anthropic));
}

TEST(SecretServiceIntegration, StoreReadReplaceDelete) {
    REQUIRE_KEYRING_SESSION();
    KeychainAPIKeyStore store("com.vq.Quorvel.test");
    EXPECT_EQ(readOrFail(store, anthropic), std::nullopt);
    ASSERT_TRUE(store.save("sk-ant-first", anthropic));
    EXPECT_EQ(readOrFail(store, anthropic), "sk-ant-first");
    EXPECT_EQ(readOrFail(store, openAI), std::nullopt);  // accounts are separate
    ASSERT_TRUE(store.save("\nsk-ant-second ", anthropic));
    EXPECT_EQ(readOrFail(store, anthropic), "\nsk-ant-second ");  // stored exactly as given
    ASSERT_TRUE(store.save("", anthropic));
    EXPECT_EQ(readOrFail(store, anthropic), std::nullopt);
    ASSERT_TRUE(store.save("", anthropic));  // deleting nothing is fine
    ASSERT_TRUE(store.remove(anthropic));
}

TEST(SecretServiceIntegration, ServicesAndAccountsAreSeparateItems) {
    REQUIRE_KEYRING_SESSION();
    KeychainAPIKeyStore store("com.vq.Quorvel.test");
    KeychainAPIKeyStore other("com.vq.Quorvel.other");
    ASSERT_TRUE(store.save("sk-openai-key", openAI));
    ASSERT_TRUE(other.save("sk-other", openAI));
    EXPECT_EQ(readOrFail(store, openAI), "sk-openai-key");
    EXPECT_EQ(readOrFail(other, openAI), "sk-other");
    ASSERT_TRUE(store.remove(openAI));
    EXPECT_EQ(readOrFail(store, openAI), std::nullopt);
    EXPECT_EQ(readOrFail(other, openAI), "sk-other");
    ASSERT_TRUE(other.remove(openAI));
}

TEST(SecretServiceIntegration, ReadsFromWorkerThreads) {
    REQUIRE_KEYRING_SESSION();
    KeychainAPIKeyStore store("com.vq.Quorvel.test");
    ASSERT_TRUE(store.save("sk-ant-threaded", anthropic));
    std::vector<std::thread> readers;
    std::atomic<int> matches = 0;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            for (int k = 0; k < 10; ++k) {
                if (store.storedKey(anthropic) == "sk-ant-threaded") ++matches;
            }
        });
    }
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(matches, 40);
    ASSERT_TRUE(store.remove(anthropic));
}

// Runs last and alone (the script's second run): locking cannot be undone without a prompt.
TEST(SecretServiceIntegration, LockedCollectionAnswersLockedWithoutPrompting) {
    REQUIRE_KEYRING_SESSION();
    KeychainAPIKeyStore store("com.vq.Quorvel.test");
    ASSERT_TRUE(store.save("sk-ant-locked", anthropic));
    ASSERT_EQ(std::system("dbus-send --session --print-reply --dest=org.freedesktop.secrets "
                          "/org/freedesktop/secrets org.freedesktop.Secret.Service.Lock "
                          "array:objpath:/org/freedesktop/secrets/aliases/default >/dev/null"),
              0);
    const auto locked = APIKeyStoreError::keychainFailure(-25308);
    auto read = store.read(anthropic);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), locked);
    EXPECT_EQ(store.save("sk-ant-new", anthropic).error(), locked);
    EXPECT_EQ(store.save("sk-openai-new", openAI).error(), locked);  // a new item needs the collection
    EXPECT_EQ(store.remove(anthropic).error(), locked);
    EXPECT_EQ(store.storedKey(anthropic), std::nullopt);
    EXPECT_FALSE(store.hasKey(ModelSource::anthropic));
}
