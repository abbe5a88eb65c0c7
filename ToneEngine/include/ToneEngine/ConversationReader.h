#pragma once
// The conversation reader: sends a picture of the frontmost window to the Anthropic Messages
// API and turns the answer into the last messages of the conversation, each marked as the
// user's or someone else's, with a confidence for that attribution.

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "ToneCore/ConversationContext.h"
#include "ToneCore/ModelSource.h"
#include "ToneCore/TransformRequest.h"
#include "ToneEngine/HTTPTransport.h"
#include "ToneEngine/RewriteProvider.h"

namespace tone {

/// One window picture as the engine takes it.
struct ContextSnapshot {
    std::string png;                       // PNG-encoded bytes
    std::optional<CaptureContext> source;  // the application that owns the window

    bool operator==(const ContextSnapshot&) const = default;
};

class ContextExtracting {
public:
    virtual ~ContextExtracting() = default;
    /// Blocks the calling (worker) thread; `stop` cancels the request.
    virtual Result<ConversationContext, ProviderError> extract(const ContextSnapshot& snapshot,
                                                               std::stop_token stop) const = 0;
};

struct ContextExtractionPrompt {
    /// The number of messages asked for and kept.
    static constexpr int maxTurns = 6;
    /// The system text: seven lines, or eight with the application's name.
    static std::string instructions(const std::optional<CaptureContext>& source);
    static nlohmann::json schema();
};

/// Whose key and which model to read with. The vendor travels with the key so that a key is
/// only ever sent to its own vendor.
struct VisionCredentials {
    CloudVendor vendor = CloudVendor::anthropic;
    std::string apiKey;
    std::string model;
};

class VisionContextExtractor final : public ContextExtracting {
public:
    using Credentials = std::function<VisionCredentials()>;

    static constexpr double timeoutSeconds = 60.0;
    static constexpr int maxTokens = 1024;
    static constexpr std::string_view anthropicMessagesURL = "https://api.anthropic.com/v1/messages";

    /// `credentials` is asked anew for every picture and may be called from any thread;
    /// `endpoint` is the Anthropic Messages endpoint except in tests.
    VisionContextExtractor(Credentials credentials, std::shared_ptr<const HTTPTransport> transport,
                           std::string endpoint = std::string(anthropicMessagesURL));

    /// Refuses without a request when the key is not an Anthropic key, is empty, or no model is
    /// named. A successful answer that cannot be read gives an empty conversation.
    Result<ConversationContext, ProviderError> extract(const ContextSnapshot& snapshot,
                                                       std::stop_token stop) const override;

    /// The compact JSON body of one request.
    static std::string requestBody(const ContextSnapshot& snapshot, std::string_view model);
    /// The conversation in a 2xx response body; empty when the body cannot be read.
    static ConversationContext conversation(std::string_view responseBody);

private:
    Credentials credentials_;
    std::shared_ptr<const HTTPTransport> transport_;
    std::string endpoint_;
};


}  // namespace tone
