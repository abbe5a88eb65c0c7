/*
 * Maps a cloud vendor or a model source to the provider identity that serves it.
 */
#include "ToneEngine/ProviderIdentity.h"

namespace tone {

ProviderID providerID(CloudVendor vendor) {
    return vendor == CloudVendor::anthropic ? ProviderID::anthropic : ProviderID::openAI;
}

ProviderID providerID(ModelSource source) {
    switch (source) {
        case ModelSource::onDevice: return ProviderID::foundationModels;
        case ModelSource::anthropic: return ProviderID::anthropic;
        case ModelSource::openAI: return ProviderID::openAI;
        case ModelSource::claudeCode: return ProviderID::claudeCodeCLI;
        case ModelSource::codex: return ProviderID::codexCLI;
    }
    // The switch returns for each source it names; a value outside them falls back to the
    // on-device provider.
    return ProviderID::foundationModels;
}

}  // namespace tone
