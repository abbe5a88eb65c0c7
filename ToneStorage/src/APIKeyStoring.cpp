#include "ToneStorage/APIKeyStoring.h"

namespace tone {

std::string APIKeyStoreError::description() const {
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
    return key && !key->empty();
}

}  // namespace tone
