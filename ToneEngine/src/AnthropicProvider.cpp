/*
 * Turns a prompt into a streaming request for Anthropic's Messages API. The constructor hands
 * parseEvent and the connection details to the HTTP base class; request() then joins the key
 * headers with the JSON that requestBody() builds.
 */
#include "ToneEngine/AnthropicProvider.h"

#include "JsonAccess.h"
#include "ToneEngine/HTTPEventParsers.h"
#include "ToneEngine/PromptBuilder.h"
#include "ToneEngine/TokenBudget.h"

namespace tone {

AnthropicProvider::AnthropicProvider(ProviderID id, std::string apiKey, std::string model,
                                     std::shared_ptr<const HTTPTransport> session, std::string baseURL,
                                     double inactivityTimeout)
    : HTTPRewriteProvider({vendorHost, &AnthropicProvider::parseEvent}, id, std::move(apiKey), std::move(model),
                          std::move(session), std::move(baseURL), inactivityTimeout) {}

HTTPRequest AnthropicProvider::request(const PromptText& prompt) const {
    HTTPRequest out = requestTo(path, json::serialized(requestBody(model(), prompt)));
    out.headers = {{"x-api-key", apiKey()},
                   {"anthropic-version", std::string(apiVersion)},
                   {"content-type", "application/json"}};
    return out;
}

nlohmann::json AnthropicProvider::requestBody(const std::string& model, const PromptText& prompt) {
    // max_tokens caps thinking and visible text together, so adaptive thinking draws on the same
    // budget as the answer. json::array keeps messages a list even with one turn, where nested
    // braces alone could collapse into the object itself.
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
