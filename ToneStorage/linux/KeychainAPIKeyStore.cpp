#include "ToneStorage/KeychainAPIKeyStore.h"

#include "SecretService.h"

#include <glib.h>

namespace tone {
namespace {

Failure<APIKeyStoreError> failed(std::int32_t status) { return Failure{APIKeyStoreError::keychainFailure(status)}; }

std::string label(const CredentialSlot& slot) {
    return "Quorvel: " + std::string(displayName(slot.vendor)) + " API key";
}

}  // namespace

APIKeyRead KeychainAPIKeyStore::read(const CredentialSlot& slot) const {
    auto found = secretservice::lookup(service, slot.account());
    if (!found) return failed(found.error());
    auto& bytes = found.value();
    if (!bytes || bytes->empty() || !g_utf8_validate(bytes->data(), static_cast<gssize>(bytes->size()), nullptr)) {
        return std::optional<std::string>{};
    }
    return std::move(bytes);
}

Result<Ok, APIKeyStoreError> KeychainAPIKeyStore::save(std::string_view key, const CredentialSlot& slot) {
    if (key.empty()) return remove(slot);
    auto stored = secretservice::store(service, slot.account(), key, label(slot));
    if (!stored) return failed(stored.error());
    return Ok{};
}

Result<Ok, APIKeyStoreError> KeychainAPIKeyStore::remove(const CredentialSlot& slot) {
    auto removed = secretservice::remove(service, slot.account());
    if (!removed) return failed(removed.error());
    return Ok{};
}

}  // namespace tone
