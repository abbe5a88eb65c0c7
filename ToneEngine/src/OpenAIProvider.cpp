#include "ToneEngine/OpenAIProvider.h"

#include "JsonAccess.h"
#include "ToneEngine/HTTPEventParsers.h"
#include "ToneEngine/HTTPExchange.h"
#include "ToneEngine/PromptBuilder.h"
#include "ToneEngine/TokenBudget.h"

namespace tone {

OpenAIProvider::OpenAIProvider(ProviderID id, std::string apiKey, std::string model,
                               std::shared_ptr<const HTTPTransport> session, std::string baseURL,
                               double inactivityTimeout)
    : id_(id),
      apiKey_(std::move(apiKey)),
      model_(std::move(model)),
      session_(std::move(session)),
      baseURL_(std::move(baseURL)),
      inactivityTimeout_(inactivityTimeout) {}

ProviderAvailability OpenAIProvider::availability() const {
    if (apiKey_.empty()) return ProviderAvailability::unavailable(ProviderAvailability::Reason::missingAPIKey());
    return ProviderAvailability::available();
}

ProviderStream OpenAIProvider::stream(const TransformRequest& request, bool reframed) const {
    HTTPExchange exchange;
    exchange.transport = session_;
    exchange.request = this->request(PromptBuilder::build(request, reframed));
    exchange.parseEvent = &OpenAIProvider::parseEvent;
    exchange.apiKey = apiKey_;
    exchange.vendorHost = std::string(vendorHost);
    return runHTTPExchange(std::move(exchange));
}

HTTPRequest OpenAIProvider::request(const PromptText& prompt) const {
    HTTPRequest out;
    out.url = baseURL_ + std::string(path);
    out.headers = {{"authorization", "Bearer " + apiKey_}, {"content-type", "application/json"}};
    out.body = json::serialized(requestBody(model_, prompt));
    out.inactivityTimeout = inactivityTimeout_;
    return out;
}

nlohmann::json OpenAIProvider::requestBody(const std::string& model, const PromptText& prompt) {
    return {
        {"model", model},
        {"instructions", prompt.instructions},
        {"input", prompt.prompt},
        {"stream", true},
        {"max_output_tokens", TokenBudget::maxOutputTokens},
        {"reasoning", {{"effort", "low"}}},
        {"store", false},
    };
}

}  // namespace tone
