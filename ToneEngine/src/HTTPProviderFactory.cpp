/*
 * Creates the rewrite provider for a cloud vendor and hands it the key, model and transport, which
 * are moved in rather than copied.
 */
#include "ToneEngine/HTTPProviderFactory.h"

#include "ToneEngine/AnthropicProvider.h"
#include "ToneEngine/OpenAIProvider.h"
#include "ToneEngine/ProviderIdentity.h"

namespace tone {

std::shared_ptr<const RewriteProvider> CloudProviderFactory::make(CloudVendor vendor, std::string apiKey,
                                                                  std::string model,
                                                                  std::shared_ptr<const HTTPTransport> session) {
    if (vendor == CloudVendor::openAI)
        return std::make_shared<const OpenAIProvider>(providerID(vendor), std::move(apiKey), std::move(model),
                                                      std::move(session));
    // Whatever vendor is not openAI ends up here, so a new vendor needs its own branch above.
    return std::make_shared<const AnthropicProvider>(providerID(vendor), std::move(apiKey), std::move(model),
                                                     std::move(session));
}

}  // namespace tone
