#pragma once
// The user's API keys for the two model APIs. Keys live only in the Secret Service (see
// KeychainAPIKeyStore); this interface is how the rest of the program reads, saves and
// deletes them. Keys are never logged and never part of an error text.

#include "ToneCore/ModelSource.h"
#include "ToneCore/Result.h"
#include "ToneEngine/ProviderReadiness.h"
#include "ToneEngine/TransformError.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tone {

/// One stored key: the API key of a vendor.
struct CredentialSlot {
    CloudVendor vendor = CloudVendor::anthropic;

    static CredentialSlot vendorKey(CloudVendor vendor) { return CredentialSlot{vendor}; }
    /// The keyring account: "anthropic" / "openai" (lower case, unlike the vendor's raw value).
    std::string_view account() const { return tone::account(vendor); }

    bool operator==(const CredentialSlot&) const = default;
};

/// A failed keyring call, with its status number (-25308 locked, -25307 no keyring set up,
/// -25291 no Secret Service or no answer in time, -128 cancelled…).
struct APIKeyStoreError {
    static constexpr std::int32_t noKeyringStatus = -25307;

    std::int32_t status = 0;

    static APIKeyStoreError keychainFailure(std::int32_t status) { return APIKeyStoreError{status}; }
    /// "keychainFailure(-25308)"; for -25307 instead the sentence that no keyring is set up
    /// and how to create one (the settings window shows it after "Couldn't save to the
    /// keyring: ").
    std::string description() const;

    bool operator==(const APIKeyStoreError&) const = default;
};

/// What a read gives: the key, none when nothing usable is stored, or the failure.
using APIKeyRead = Result<std::optional<std::string>, APIKeyStoreError>;

/// A vendor's key read for a rewrite: the key (none when nothing is stored), or the failure
/// to show instead.
struct KeyReadResult {
    std::optional<std::string> key;
    std::optional<TransformError> failure;
};

/// Threads: every call may wait on the keyring service (up to the implementation's time
/// limit, a few seconds; a user-asked save up to its prompt limit). Never call any of these
/// on the Qt main thread: the readiness check, the engine adapter, the settings and first-run
/// windows read and save from a worker thread (QtConcurrent::run, a QCoro task on the thread
/// pool) and take the answer back to the main thread.
class APIKeyStoring {
public:
    virtual ~APIKeyStoring() = default;

    /// The stored key; none when there is no item or its bytes are empty or not UTF-8 text.
    /// Never shows a prompt: a locked keyring answers -25308 at once.
    virtual APIKeyRead read(const CredentialSlot& slot) const = 0;
    /// Stores the key exactly as given (not trimmed), replacing any earlier one; the empty
    /// text deletes the item instead. Never shows a prompt: a locked keyring answers -25308 and
    /// a missing one -25307 at once.
    virtual Result<Ok, APIKeyStoreError> save(std::string_view key, const CredentialSlot& slot) = 0;
    /// save(), for a key the user asked to save (the settings and first-run windows): the
    /// keyring service may show its own prompt to create the keyring when there is none or to
    /// unlock it, and the call waits for the user's answer up to a bounded time. A prompt that
    /// is dismissed or unanswered gives -25307 (no keyring created) or -25308 (still locked).
    /// Defaults to save() for stores that never prompt.
    virtual Result<Ok, APIKeyStoreError> saveInteractive(std::string_view key, const CredentialSlot& slot) {
        return save(key, slot);
    }
    /// Removes the item; a missing item is no error.
    virtual Result<Ok, APIKeyStoreError> remove(const CredentialSlot& slot) = 0;

    /// read(), with a failure taken as none.
    std::optional<std::string> storedKey(const CredentialSlot& slot) const;
    /// For the two API sources: whether a non-empty key is stored (not trimmed); else false.
    bool hasKey(ModelSource source) const;
    /// Reads the vendor's key and classes it with keyState(from:).
    ProviderReadiness::KeyState keyState(CloudVendor vendor) const;
    /// A failed read: unreadable; no key, or one that is blank once trimmed: absent; a key that
    /// passes the vendor's key-form check: present; any other key: malformed.
    static ProviderReadiness::KeyState keyState(const APIKeyRead& outcome, CloudVendor vendor);
    /// Reads the vendor's key once. A failed read gives no key and a provider failure that
    /// names the status and says the key is still stored.
    KeyReadResult readFailure(CloudVendor vendor) const;
};

}  // namespace tone

template <>
struct std::hash<tone::CredentialSlot> {
    std::size_t operator()(const tone::CredentialSlot& slot) const noexcept {
        return std::hash<int>{}(static_cast<int>(slot.vendor));
    }
};
