#pragma once
// Makes the HTTP rewrite provider of an API vendor.

#include <memory>
#include <string>

#include "ToneCore/ModelSource.h"
#include "ToneEngine/HTTPTransport.h"
#include "ToneEngine/RewriteProvider.h"

namespace tone {

struct CloudProviderFactory {
    CloudProviderFactory() = delete;

    /// An OpenAIProvider for openAI, an AnthropicProvider for anthropic, each with the
    /// vendor's identity and the given key, model and session unchanged. Checks nothing: an
    /// empty key gives a provider that reports itself unavailable.
    static std::shared_ptr<const RewriteProvider> make(
        CloudVendor vendor, std::string apiKey, std::string model,
        std::shared_ptr<const HTTPTransport> session = defaultHTTPTransport());
};

}  // namespace tone
