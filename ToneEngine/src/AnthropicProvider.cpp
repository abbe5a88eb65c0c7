#include "ToneEngine/AnthropicProvider.h"

#include "JsonAccess.h"
#include "ToneEngine/HTTPEventParsers.h"
#include "ToneEngine/HTTPExchange.h"
#include "ToneEngine/PromptBuilder.h"
#include "ToneEngine/TokenBudget.h"

namespace tone {

AnthropicProvider::AnthropicProvider(ProviderID id, std::string apiKey, std::string model,
                                     std::shared_ptr<const HTTPTransport> session, std::string baseURL,
                                     double inactivityTimeout)
    : id_(id),
      apiKey_(std::move(apiKey)),
      model_(std::move(model)),
      session_(std::move(session)),
      baseURL_(std::move(baseURL)),
      inactivityTimeout_(inactivityTimeout) {}

ProviderAvailability AnthropicProvider::availability() const {
    if (apiKey_.empty()) return ProviderAvailability::unavailable(ProviderAvailability::Reason::missingAPIKey());
    return ProviderAvailability::available();
}

ProviderStream AnthropicProvider::stream(const TransformRequest& request, bool reframed) const {
    HTTPExchange exchange;
    exchange.transport = session_;
    exchange.request = this->request(PromptBuilder::build(request, reframed));
    exchange.parseEvent = &AnthropicProvider::parseEvent;
    exchange.apiKey = apiKey_;
    exchange.vendorHost = std::string(vendorHost);
    return runHTTPExchange(std::move(exchange));
}

HTTPRequest AnthropicProvider::request(const PromptText& prompt) const {
    HTTPRequest out;
    out.url = baseURL_ + std::string(path);
    out.headers = {{"x-api-key", apiKey_},
                   {"anthropic-version", std::string(apiVersion)},
                   {"content-type", "application/json"}};
    out.body = json::serialized(requestBody(model_, prompt));
    out.inactivityTimeout = inactivityTimeout_;
    return out;
}

nlohmann::json AnthropicProvider::requestBody(const std::string& model, const PromptText& prompt) {
    return {
        {"model", model},
        {"max_tokens", TokenBudget::maxOutputTokens},
        {"stream", true},
        {"system", prompt.instructions},
        {"thinking", {{"type", "adaptive"}}},
        {"output_config", {{"effort", "low"}}},
        {"messages", nlohmann::json::array({{{"role", "user"}, {"content", prompt.prompt}}})},
    };
}

}  // namespace tone
