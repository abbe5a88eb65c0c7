#pragma once
// API keys in the Secret Service (the desktop's keyring) through libsecret: generic secrets
// under the schema "com.vq.Quorvel" with the attributes "service" (this store's service name)
// and "account" (the slot's account). New items go to the default collection.
//
// Status numbers: -25300 no such item (a read gives none, a delete succeeds), -25308 locked
// or a prompt dismissed, -25307 no keyring set up (no default collection), -25291 no Secret
// Service on the session bus or no answer within `timeout`, -128 cancelled by
// cancelPendingCalls(), -2070 any other failure of the service.
//
// Time limits: every call ends within `timeout` (a silent service that owns the bus name would
// otherwise hold it for D-Bus's 25 s); a failed read, a time-out included, makes the key state
// `unreadable`. saveInteractive waits up to `promptTimeout` for the user to answer the
// service's prompt. read, save and remove never prompt.
//
// Threads: callable from any thread, and calls do not queue behind each other. No call may run
// on the Qt main thread (see APIKeyStoring): saveInteractive there does not prompt (it saves
// as save() does) and a call there leaves a line in the journal.
//
// A plain value without state besides its settings.

#include "ToneStorage/APIKeyStoring.h"

#include <chrono>
#include <string>

namespace tone {

struct KeychainAPIKeyStore final : APIKeyStoring {
    static constexpr std::chrono::milliseconds defaultTimeout{3000};
    static constexpr std::chrono::milliseconds defaultPromptTimeout{120000};

    std::string service = "com.vq.Quorvel";
    /// The longest any call that needs no answer from the user may take.
    std::chrono::milliseconds timeout = defaultTimeout;
    /// The longest a user-asked save waits for the user to answer the keyring's prompt.
    std::chrono::milliseconds promptTimeout = defaultPromptTimeout;

    KeychainAPIKeyStore() = default;
    explicit KeychainAPIKeyStore(std::string serviceName) : service(std::move(serviceName)) {}

    APIKeyRead read(const CredentialSlot& slot) const override;
    Result<Ok, APIKeyStoreError> save(std::string_view key, const CredentialSlot& slot) override;
    Result<Ok, APIKeyStoreError> saveInteractive(std::string_view key, const CredentialSlot& slot) override;
    Result<Ok, APIKeyStoreError> remove(const CredentialSlot& slot) override;

    /// Ends every keyring call in flight in this process at once (each fails with -128), e.g.
    /// when the program quits while a call waits on a silent service or an open prompt.
    static void cancelPendingCalls();
};

}  // namespace tone
