#include "ToneStorage/KeychainAPIKeyStore.h"

#include "SecretService.h"
#include "StorageLog.h"

#include <QCoreApplication>
#include <QThread>

#include <glib.h>

#include <atomic>

namespace tone {
namespace {

Failure<APIKeyStoreError> failed(std::int32_t status) { return Failure{APIKeyStoreError::keychainFailure(status)}; }

std::string label(const CredentialSlot& slot) {
    return "Quorvel: " + std::string(displayName(slot.vendor)) + " API key";
}

/// True on the Qt main thread, where a keyring call would freeze every window while it waits.
/// The first such call leaves a line in the journal, so a caller that breaks the rule shows.
bool onMainThread() {
    const auto* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) return false;
    static std::atomic<bool> reported = false;
    if (!reported.exchange(true)) {
        storagelog::problem("A keyring call ran on the main thread; windows freeze while it waits");
    }
    return true;
}

}  // namespace

APIKeyRead KeychainAPIKeyStore::read(const CredentialSlot& slot) const {
    (void)onMainThread();
    auto found = secretservice::lookup(service, slot.account(), timeout);
    if (!found) return failed(found.error());
    auto& bytes = found.value();
    if (!bytes || bytes->empty() || !g_utf8_validate(bytes->data(), static_cast<gssize>(bytes->size()), nullptr)) {
        return std::optional<std::string>{};
    }
    return std::move(bytes);
}

Result<Ok, APIKeyStoreError> KeychainAPIKeyStore::save(std::string_view key, const CredentialSlot& slot) {
    if (key.empty()) return remove(slot);
    (void)onMainThread();
    auto stored = secretservice::store(service, slot.account(), key, label(slot), secretservice::Prompting::never,
                                       {timeout, promptTimeout});
    if (!stored) return failed(stored.error());
    return Ok{};
}

Result<Ok, APIKeyStoreError> KeychainAPIKeyStore::saveInteractive(std::string_view key, const CredentialSlot& slot) {
    if (key.empty()) return remove(slot);
    // A prompt waits for the user; on the main thread it would freeze the window showing it.
    const auto prompting = onMainThread() ? secretservice::Prompting::never : secretservice::Prompting::allowed;
    auto stored = secretservice::store(service, slot.account(), key, label(slot), prompting, {timeout, promptTimeout});
    if (!stored) return failed(stored.error());
    return Ok{};
}

Result<Ok, APIKeyStoreError> KeychainAPIKeyStore::remove(const CredentialSlot& slot) {
    (void)onMainThread();
    auto removed = secretservice::remove(service, slot.account(), timeout);
    if (!removed) return failed(removed.error());
    return Ok{};
}

void KeychainAPIKeyStore::cancelPendingCalls() { secretservice::cancelPendingCalls(); }

}  // namespace tone
