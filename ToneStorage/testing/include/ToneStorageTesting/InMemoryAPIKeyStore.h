#pragma once
// Test double of the keyring: keys in process memory, with an optional status that every
// call fails with (e.g. -25308 for a locked keyring) and a count of calls.

#include "ToneStorage/APIKeyStoring.h"

#include <map>
#include <optional>
#include <string>

namespace tone::testdoubles {

class InMemoryAPIKeyStore final : public APIKeyStoring {
public:
    std::map<CloudVendor, std::string> keys;
    /// When set, every call fails with this status and changes nothing.
    std::optional<std::int32_t> failureStatus;
    mutable int reads = 0;
    /// How many saves were asked for by the user (saveInteractive), which save as save() does.
    int interactiveSaves = 0;

    APIKeyRead read(const CredentialSlot& slot) const override;
    Result<Ok, APIKeyStoreError> save(std::string_view key, const CredentialSlot& slot) override;
    Result<Ok, APIKeyStoreError> saveInteractive(std::string_view key, const CredentialSlot& slot) override;
    Result<Ok, APIKeyStoreError> remove(const CredentialSlot& slot) override;
};

}  // namespace tone::testdoubles
