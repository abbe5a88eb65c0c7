#pragma once
// Rewrites through the OpenAI Responses API with the user's own key, streamed as
// server-sent events.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "ToneEngine/HTTPEventParsers.h"
#include "ToneEngine/HTTPRewriteProvider.h"
#include "ToneEngine/HTTPSupport.h"
#include "ToneEngine/HTTPTransport.h"

namespace tone {

struct PromptText;

class OpenAIProvider final : public HTTPRewriteProvider {
public:
    static constexpr std::string_view defaultModel = "gpt-5.5";
    static constexpr std::string_view vendorHost = "api.openai.com";
    static constexpr std::string_view defaultBaseURL = "https://api.openai.com";
    static constexpr std::string_view path = "/v1/responses";

    /// `baseURL` is the scheme and host the path is appended to; only tests change it.
    /// `inactivityTimeout` is the seconds without any received byte before the request fails.
    OpenAIProvider(ProviderID id, std::string apiKey, std::string model,
                   std::shared_ptr<const HTTPTransport> session = defaultHTTPTransport(),
                   std::string baseURL = std::string(defaultBaseURL), double inactivityTimeout = 60.0);

    /// The request for one rewrite: endpoint, headers and JSON body.
    HTTPRequest request(const PromptText& prompt) const override;
    static nlohmann::json requestBody(const std::string& model, const PromptText& prompt);
    /// One body line of the streamed answer; none for a line that carries no event.
    static std::optional<HTTPStreamEvent> parseEvent(std::string_view line) { return parseOpenAIEvent(line); }
};

}  // namespace tone
