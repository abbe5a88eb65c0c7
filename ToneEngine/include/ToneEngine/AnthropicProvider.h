#pragma once
// Rewrites through the Anthropic Messages API with the user's own key, streamed as
// server-sent events.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "ToneEngine/HTTPEventParsers.h"
#include "ToneEngine/HTTPSupport.h"
#include "ToneEngine/HTTPTransport.h"
#include "ToneEngine/RewriteProvider.h"

namespace tone {

struct PromptText;

class AnthropicProvider final : public RewriteProvider {
public:
    static constexpr std::string_view defaultModel = "claude-opus-5";
    static constexpr std::string_view vendorHost = "api.anthropic.com";
    static constexpr std::string_view defaultBaseURL = "https://api.anthropic.com";
    static constexpr std::string_view path = "/v1/messages";
    static constexpr std::string_view apiVersion = "2023-06-01";

    /// `baseURL` is the scheme and host the path is appended to; only tests change it.
    /// `inactivityTimeout` is the seconds without any received byte before the request fails.
    AnthropicProvider(ProviderID id, std::string apiKey, std::string model,
                      std::shared_ptr<const HTTPTransport> session = defaultHTTPTransport(),
                      std::string baseURL = std::string(defaultBaseURL), double inactivityTimeout = 60.0);

    ProviderID id() const override { return id_; }
    ProviderAvailability availability() const override;
    SupportedLanguages supportedLanguages() const override { return std::nullopt; }
    ProviderStream stream(const TransformRequest& request, bool reframed) const override;
    std::optional<int> characterLimit(const std::optional<std::string>&) const override {
        return std::nullopt;
    }

    const std::string& apiKey() const { return apiKey_; }
    const std::string& model() const { return model_; }
    const std::string& baseURL() const { return baseURL_; }

    /// The request for one rewrite: endpoint, headers and JSON body.
    HTTPRequest request(const PromptText& prompt) const;
    static nlohmann::json requestBody(const std::string& model, const PromptText& prompt);
    /// One body line of the streamed answer; none for a line that carries no event.
    static std::optional<HTTPStreamEvent> parseEvent(std::string_view line) { return parseAnthropicEvent(line); }

private:
    ProviderID id_;
    std::string apiKey_;
    std::string model_;
    std::shared_ptr<const HTTPTransport> session_;
    std::string baseURL_;
    double inactivityTimeout_;
};

}  // namespace tone
