#pragma once
// API keys in the Secret Service (the desktop's keyring) through libsecret: generic secrets
// under the schema "com.vq.Quorvel" with the attributes "service" (this store's service name)
// and "account" (the slot's account). New items go to the default collection.
//
// Status numbers: -25300 no such item (a read gives none, a delete succeeds), -25308 locked
// (the store never shows an unlock prompt: a locked keyring answers at once), -25291 no
// Secret Service on the session bus, -2070 any other failure of the service.
//
// A plain value without state besides the service name; callable from any thread.

#include "ToneStorage/APIKeyStoring.h"

#include <string>

namespace tone {

struct KeychainAPIKeyStore final : APIKeyStoring {
    std::string service = "com.vq.Quorvel";

    KeychainAPIKeyStore() = default;
    explicit KeychainAPIKeyStore(std::string serviceName) : service(std::move(serviceName)) {}

    APIKeyRead read(const CredentialSlot& slot) const override;
    Result<Ok, APIKeyStoreError> save(std::string_view key, const CredentialSlot& slot) override;
    Result<Ok, APIKeyStoreError> remove(const CredentialSlot& slot) override;
};

}  // namespace tone
