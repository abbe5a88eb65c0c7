/*
 * Turns a prompt into a streaming POST body for OpenAI and leaves the sending to
 * HTTPRewriteProvider, which gets the host and parseEvent from the constructor. request()
 * serializes what requestBody() builds and adds the key.
 */
#include "ToneEngine/OpenAIProvider.h"

#include "JsonAccess.h"
#include "ToneEngine/HTTPEventParsers.h"
#include "ToneEngine/PromptBuilder.h"
#include "ToneEngine/TokenBudget.h"

namespace tone {

OpenAIProvider::OpenAIProvider(ProviderID id, std::string apiKey, std::string model,
                               std::shared_ptr<const HTTPTransport> session, std::string baseURL,
                               double inactivityTimeout)
    : HTTPRewriteProvider({vendorHost, &OpenAIProvider::parseEvent}, id, std::move(apiKey), std::move(model),
                          std::move(session), std::move(baseURL), inactivityTimeout) {}

// The header list is assigned whole, replacing whatever requestTo() put there.
HTTPRequest OpenAIProvider::request(const PromptText& prompt) const {
    HTTPRequest out = requestTo(path, json::serialized(requestBody(model(), prompt)));
    out.headers = {{"authorization", "Bearer " + apiKey()}, {"content-type", "application/json"}};
    return out;
}

// Streaming must stay on because the answer is read event by event. Reasoning tokens count against
// max_output_tokens, so low effort leaves more of it for the text.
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
