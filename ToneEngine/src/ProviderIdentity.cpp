#include "ToneEngine/ProviderIdentity.h"

#include "ToneEngine/AnthropicProvider.h"
#include "ToneEngine/HTTPProviderFactory.h"
#include "ToneEngine/OpenAIProvider.h"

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
    return ProviderID::foundationModels;
}

std::shared_ptr<const RewriteProvider> CloudProviderFactory::make(CloudVendor vendor, std::string apiKey,
                                                                  std::string model,
                                                                  std::shared_ptr<const HTTPTransport> session) {
    if (vendor == CloudVendor::openAI)
        return std::make_shared<const OpenAIProvider>(providerID(vendor), std::move(apiKey), std::move(model),
                                                      std::move(session));
    return std::make_shared<const AnthropicProvider>(providerID(vendor), std::move(apiKey), std::move(model),
                                                     std::move(session));
}

}  // namespace tone
