#include "TestSupport.h"
#include "ToneStorage/KeychainAPIKeyStore.h"
#include "ToneStorageTesting/InMemoryAPIKeyStore.h"

#include <QCoreApplication>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <thread>

using namespace tone;

namespace {

const auto anthropic = CredentialSlot::vendorKey(CloudVendor::anthropic);
const auto openAI = CredentialSlot::vendorKey(CloudVendor::openAI);

/// The keyring session scripts/keyring-tests.sh runs this process in: "unlocked" (a
/// gnome-keyring with an unlocked default keyring), "nokeyring" (a gnome-keyring without any
/// default keyring) or "silent" (no keyring daemon: the test owns the name itself).
std::string keyringSession() {
    const char* mode = std::getenv("QUORVEL_SECRET_SERVICE_TEST");
    return mode ? mode : "";
}
bool inKeyringSession() { return !keyringSession().empty(); }

#define REQUIRE_KEYRING_SESSION(mode) \
    if (keyringSession() != (mode)) GTEST_SKIP() << "runs inside scripts/keyring-tests.sh (" mode ")"

/// Owns a bus name on its own connection and never answers a call to it: a service that hangs.
class SilentBusName {
public:
    explicit SilentBusName(const char* name) {
        GError* error = nullptr;
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        connection_ = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        g_free(address);
        if (!connection_) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
            return;
        }
        g_dbus_connection_add_filter(connection_, dropCalls, nullptr, nullptr);
        GVariant* reply = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", name, 4u),
                                                      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        guint32 answer = 0;
        if (reply) {
            g_variant_get(reply, "(u)", &answer);
            g_variant_unref(reply);
        }
        if (error) g_error_free(error);
        EXPECT_EQ(answer, 1u) << "could not own " << name;
    }
    ~SilentBusName() {
        if (!connection_) return;
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
    }
    SilentBusName(const SilentBusName&) = delete;
    SilentBusName& operator=(const SilentBusName&) = delete;

private:
    static GDBusMessage* dropCalls(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) {
        if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
            g_object_unref(message);
            return nullptr;
        }
        return message;
    }
    GDBusConnection* connection_ = nullptr;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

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
    REQUIRE_KEYRING_SESSION("unlocked");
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
    // A user-asked save on an unlocked keyring needs no prompt.
    ASSERT_TRUE(store.saveInteractive("sk-ant-asked", anthropic));
    EXPECT_EQ(readOrFail(store, anthropic), "sk-ant-asked");
    ASSERT_TRUE(store.remove(anthropic));
}

TEST(SecretServiceIntegration, ServicesAndAccountsAreSeparateItems) {
    REQUIRE_KEYRING_SESSION("unlocked");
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
    REQUIRE_KEYRING_SESSION("unlocked");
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

/// The transfer sessions the keyring daemon holds open for this process.
int openSessions() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.secrets", "/org/freedesktop/secrets/session",
                                                  "org.freedesktop.DBus.Introspectable", "Introspect", nullptr,
                                                  G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    g_object_unref(bus);
    if (!reply) return -1;
    const gchar* xml = nullptr;
    g_variant_get(reply, "(&s)", &xml);
    int sessions = 0;
    for (const char* at = xml; (at = std::strstr(at, "<node name=")); ++at) ++sessions;
    g_variant_unref(reply);
    return sessions;
}

TEST(SecretServiceIntegration, CallsCloseTheSessionsTheyOpen) {
    REQUIRE_KEYRING_SESSION("unlocked");
    KeychainAPIKeyStore store("com.vq.Quorvel.test");
    ASSERT_TRUE(store.save("sk-ant-session", anthropic));
    const int before = openSessions();
    ASSERT_GE(before, 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(readOrFail(store, anthropic), "sk-ant-session");
    EXPECT_LE(openSessions(), before + 1);  // not one more per read; the last close may be in flight
    ASSERT_TRUE(store.remove(anthropic));
}

// Runs last and alone (the script's second run): locking cannot be undone without a prompt.
TEST(SecretServiceIntegration, LockedCollectionAnswersLockedWithoutPrompting) {
    REQUIRE_KEYRING_SESSION("unlocked");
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
    // A user-asked save lets the keyring prompt to unlock; with no prompter in this headless
    // session the prompt is dismissed and the keyring stays locked.
    store.promptTimeout = std::chrono::seconds(10);
    EXPECT_EQ(store.saveInteractive("sk-ant-new", anthropic).error(), locked);
}

// A keyring service without any keyring, as on a fresh account or an auto-login desktop.
TEST(SecretServiceNoKeyring, SavesSayNoKeyringIsSetUpAndReadsFindNothing) {
    REQUIRE_KEYRING_SESSION("nokeyring");
    KeychainAPIKeyStore store("com.vq.Quorvel.test");
    store.promptTimeout = std::chrono::seconds(10);
    const auto noKeyring = APIKeyStoreError::keychainFailure(-25307);
    EXPECT_EQ(readOrFail(store, anthropic), std::nullopt);  // never prompts
    EXPECT_EQ(store.keyState(CloudVendor::anthropic), ProviderReadiness::KeyState::absent);
    EXPECT_TRUE(store.remove(anthropic));
    EXPECT_EQ(store.save("sk-ant-key", anthropic).error(), noKeyring);
    // Asked by the user, the service may prompt to create one; with no prompter in this
    // headless session none is created.
    auto asked = store.saveInteractive("sk-ant-key", anthropic);
    ASSERT_FALSE(asked);
    EXPECT_EQ(asked.error(), noKeyring);
    EXPECT_EQ(asked.error().description(),
              "no keyring is set up. Create one in your desktop's password manager (in Passwords and Keys: + › "
              "Password Keyring, and make it the default), then save the key again.");
}

// On the Qt main thread a prompt would freeze the windows: there the save never prompts.
TEST(SecretServiceNoKeyring, OnTheMainThreadAUserAskedSaveDoesNotPrompt) {
    REQUIRE_KEYRING_SESSION("nokeyring");
    char name[] = "ToneStorageTests";
    char* argv[] = {name, nullptr};
    int argc = 1;
    QCoreApplication application(argc, argv);
    SilentBusName prompter("org.gnome.keyring.SystemPrompter");  // a prompt would hang here
    KeychainAPIKeyStore store("com.vq.Quorvel.test");
    store.promptTimeout = std::chrono::seconds(20);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(store.saveInteractive("sk-ant-key", anthropic).error(), APIKeyStoreError::keychainFailure(-25307));
    EXPECT_LT(secondsSince(start), 10.0);
}

// Runs last in its session: the prompt it leaves unanswered is dismissed at the limit.
TEST(SecretServiceNoKeyring, AnUnansweredPromptEndsAtItsLimit) {
    REQUIRE_KEYRING_SESSION("nokeyring");
    SilentBusName prompter("org.gnome.keyring.SystemPrompter");
    KeychainAPIKeyStore store("com.vq.Quorvel.test");
    store.promptTimeout = std::chrono::seconds(1);
    const auto start = std::chrono::steady_clock::now();
    auto asked = store.saveInteractive("sk-ant-key", anthropic);
    ASSERT_FALSE(asked);
    EXPECT_EQ(asked.error(), APIKeyStoreError::keychainFailure(-25307));
    EXPECT_LT(secondsSince(start), 10.0);  // the prompter's own D-Bus wait would be 25 s
}

// A service that owns the bus name and never answers.
TEST(SecretServiceSilent, EveryCallFailsWithinItsLimitAsUnreadable) {
    REQUIRE_KEYRING_SESSION("silent");
    SilentBusName secrets("org.freedesktop.secrets");
    KeychainAPIKeyStore store("com.vq.Quorvel.test");
    store.timeout = std::chrono::seconds(1);
    const auto notAvailable = APIKeyStoreError::keychainFailure(-25291);
    auto start = std::chrono::steady_clock::now();
    auto read = store.read(anthropic);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), notAvailable);
    EXPECT_LT(secondsSince(start), 10.0);  // D-Bus's default would be 25 s
    EXPECT_EQ(APIKeyStoring::keyState(read, CloudVendor::anthropic), ProviderReadiness::KeyState::unreadable);
    EXPECT_EQ(store.readFailure(CloudVendor::openAI).failure->message(),
              "Couldn't read your saved API key from the keyring (status -25291). It hasn't been lost.");
    EXPECT_EQ(store.save("sk-ant-key", anthropic).error(), notAvailable);
    EXPECT_EQ(store.remove(anthropic).error(), notAvailable);

    // Readers on several threads wait side by side, not one behind the other.
    start = std::chrono::steady_clock::now();
    std::vector<std::future<APIKeyRead>> readers;
    for (int i = 0; i < 4; ++i) readers.push_back(std::async(std::launch::async, [&] { return store.read(openAI); }));
    for (auto& reader : readers) EXPECT_EQ(reader.get().error(), notAvailable);
    EXPECT_LT(secondsSince(start), 3.5);  // queued, four reads would take 4 s
}

TEST(SecretServiceSilent, PendingCallsCanBeCancelled) {
    REQUIRE_KEYRING_SESSION("silent");
    SilentBusName secrets("org.freedesktop.secrets");
    KeychainAPIKeyStore store("com.vq.Quorvel.test");
    store.timeout = std::chrono::seconds(20);
    const auto start = std::chrono::steady_clock::now();
    auto reader = std::async(std::launch::async, [&] { return store.read(anthropic); });
    // Cancel until the read has started and ended.
    while (reader.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        KeychainAPIKeyStore::cancelPendingCalls();
    }
    EXPECT_EQ(reader.get().error(), APIKeyStoreError::keychainFailure(-128));
    EXPECT_LT(secondsSince(start), 10.0);
}
