/*
 * Keeps keys in a map that tests can fill and inspect directly. Only the slot's vendor is used, so
 * slots of one vendor share a key.
 */
#include "ToneStorageTesting/InMemoryAPIKeyStore.h"

namespace tone::testdoubles {

APIKeyRead InMemoryAPIKeyStore::read(const CredentialSlot& slot) const {
    // Counted before the failure check, so failed reads count as well.
    ++reads;
    if (failureStatus) return Failure{APIKeyStoreError::keychainFailure(*failureStatus)};
    auto found = keys.find(slot.vendor);
    // A missing or empty key is a success holding none, not an error.
    if (found == keys.end() || found->second.empty()) return std::optional<std::string>{};
    return std::optional<std::string>(found->second);
}

Result<Ok, APIKeyStoreError> InMemoryAPIKeyStore::save(std::string_view key, const CredentialSlot& slot) {
    // Saving an empty key removes the stored one.
    if (key.empty()) return remove(slot);
    if (failureStatus) return Failure{APIKeyStoreError::keychainFailure(*failureStatus)};
    keys[slot.vendor] = std::string(key);
    return Ok{};
}

Result<Ok, APIKeyStoreError> InMemoryAPIKeyStore::saveInteractive(std::string_view key, const CredentialSlot& slot) {
    ++interactiveSaves;
    return save(key, slot);
}

Result<Ok, APIKeyStoreError> InMemoryAPIKeyStore::remove(const CredentialSlot& slot) {
    if (failureStatus) return Failure{APIKeyStoreError::keychainFailure(*failureStatus)};
    keys.erase(slot.vendor);
    return Ok{};
}

}  // namespace tone::testdoubles
