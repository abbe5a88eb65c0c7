/*
 * Answers questions about saved API keys, each from one call to read(). A failed read and an
 * absent key stay distinct in keyState and readFailure, while storedKey and hasKey treat both as
 * having no key.
 */
#include "ToneStorage/APIKeyStoring.h"

#include "ToneCore/Text.h"
#include "ToneEngine/ProviderIdentity.h"

namespace tone {

std::string APIKeyStoreError::description() const {
    if (status == noKeyringStatus) {
        return "no keyring is set up. Create one in your desktop's password manager (in Passwords and "
               "Keys: + › Password Keyring, and make it the default), then save the key again.";
    }
    return "keychainFailure(" + std::to_string(status) + ")";
}

std::optional<std::string> APIKeyStoring::storedKey(const CredentialSlot& slot) const {
    auto outcome = read(slot);
    if (!outcome) return std::nullopt;
    return outcome.value();
}

bool APIKeyStoring::hasKey(ModelSource source) const {
    const auto vendor = cloudVendor(source);
    if (!vendor) return false;
    const auto key = storedKey(CredentialSlot::vendorKey(*vendor));
    // Only an empty string is ruled out here: a key of blanks counts as present, though keyState
    // reports it as absent.
    return key && !key->empty();
}

ProviderReadiness::KeyState APIKeyStoring::keyState(CloudVendor vendor) const {
    return keyState(read(CredentialSlot::vendorKey(vendor)), vendor);
}

ProviderReadiness::KeyState APIKeyStoring::keyState(const APIKeyRead& outcome, CloudVendor vendor) {
    using KeyState = ProviderReadiness::KeyState;
    // The order decides the state: a failed read has no value to inspect, and a blank key must be
    // called absent before the plausibility check could call it malformed.
    if (!outcome) return KeyState::unreadable;
    const auto& key = outcome.value();
    if (!key || text::trimmed(*key).empty()) return KeyState::absent;
    return isPlausibleKey(vendor, *key) ? KeyState::present : KeyState::malformed;
}

KeyReadResult APIKeyStoring::readFailure(CloudVendor vendor) const {
    auto outcome = read(CredentialSlot::vendorKey(vendor));
    // After a successful read there is no error, and the key itself may still be missing.
    if (outcome) return KeyReadResult{outcome.value(), std::nullopt};
    auto message = "Couldn't read your saved API key from the keyring (status " +
                   std::to_string(outcome.error().status) + "). It hasn't been lost.";
    return KeyReadResult{std::nullopt, TransformError::providerFailed(providerID(vendor), std::move(message))};
}

}  // namespace tone
