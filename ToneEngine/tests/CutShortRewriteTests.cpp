// A rewrite cut short (the vendor's output limit, a local answer without a whole "rewritten"
// value) fails through the engine instead of completing with the partial text; the partials
// the user saw while it streamed stay. Real providers against a loopback server.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

#include "ToneEngine/AnthropicProvider.h"
#include "ToneEngine/LocalModelProvider.h"
#include "ToneEngine/OpenAIProvider.h"
#include "ToneEngine/RewriteEngine.h"
#include "support/AnthropicEvents.h"
#include "support/LoopbackServer.h"
#include "support/Requests.h"
#include "support/ScriptedProvider.h"
#include "support/StreamCollect.h"

using namespace tone;
using namespace tone::testing;
using nlohmann::json;

namespace {

using Events = std::vector<RewriteEvent>;
using ProviderPtr = std::shared_ptr<const RewriteProvider>;

constexpr ProviderID local = ProviderID::foundationModels;
constexpr ProviderID anthropic = ProviderID::anthropic;
constexpr ProviderID openAI = ProviderID::openAI;

RewriteEvent started(ProviderID id) {
    return RewriteEvent::providerStarted(id);
}
RewriteEvent partial(std::string text) {
    return RewriteEvent::partial(std::move(text));
}
RewriteEvent done(std::string text) {
    return RewriteEvent::completed(std::move(text));
}

std::string anthropicStop(const json& reason) {
    return sseEvent(json{{"type", "message_delta"}, {"delta", {{"stop_reason", reason}}}}.dump(),
                    "message_delta") +
           sseEvent(R"({"type":"message_stop"})", "message_stop");
}

std::string openAIText(std::string_view text) {
    return sseEvent(json{{"type", "response.output_text.delta"}, {"delta", text}}.dump(),
                    "response.output_text.delta");
}

std::string openAIEnd(const json& incompleteReason) {
    if (incompleteReason.is_null())
        return sseEvent(R"({"type":"response.completed","response":{"status":"completed"}})",
                        "response.completed");
    return sseEvent(
        json{{"type", "response.incomplete"},
             {"response",
              {{"status", "incomplete"}, {"incomplete_details", {{"reason", incompleteReason}}}}}}
            .dump(),
        "response.incomplete");
}

// One chat-completion chunk of the local runtime carrying `content`, or a final chunk.
std::string localChunk(const json& content, const json& finish = nullptr) {
    json delta = content.is_null() ? json::object() : json{{"content", content}};
    return "data: " +
           json{{"choices",
                 json::array({{{"index", 0}, {"delta", delta}, {"finish_reason", finish}}})}}
               .dump() +
           "\n\n";
}

std::string localAnswer(const std::vector<std::string>& contents,
                        std::string_view finish = "stop") {
    std::string body;
    for (const auto& content : contents) body += localChunk(content);
    return body + localChunk(nullptr, finish) + "data: [DONE]\n\n";
}

// Answers every rewrite with `body` as a chunked event stream (and the local runtime's model list).
LoopbackServer::Script streaming(std::string body) {
    return [body](const ReceivedRequest& r, ServerConnection& c) {
        if (r.method == "GET")
            return c.sendResponse(200, R"({"object":"list","data":[{"id":"m"}]})");
        c.sendChunkedHead(200);
        for (std::size_t at = 0; at < body.size(); at += 17) c.chunk(body.substr(at, 17));
        c.endChunks();
    };
}

using Factory = std::function<ProviderPtr(const LoopbackServer&)>;

const Factory anthropicAt = [](const LoopbackServer& server) -> ProviderPtr {
    return std::make_shared<AnthropicProvider>(anthropic, "sk-ant-test-key-123456", "m",
                                               defaultHTTPTransport(), server.baseURL(), 5.0);
};
const Factory openAIAt = [](const LoopbackServer& server) -> ProviderPtr {
    return std::make_shared<OpenAIProvider>(openAI, "sk-proj-test-key-123456", "m",
                                            defaultHTTPTransport(), server.baseURL(), 5.0);
};
const Factory localAt = [](const LoopbackServer& server) -> ProviderPtr {
    return std::make_shared<LocalModelProvider>(local, std::nullopt, defaultHTTPTransport(),
                                                std::make_shared<CurlModelListing>(),
                                                server.baseURL() + "/v1");
};

struct Form {
    std::string name;
    Factory provider;
    std::string body;
    Events events;
    std::optional<TransformError> error;
};

}  // namespace

TEST(CutShortRewrite, EachFormFailsAndKeepsItsPartials) {
    const std::string a = "Dear team, ", b = "the launch";
    const std::vector<Form> forms{
        {"anthropic max_tokens",
         anthropicAt,
         anthropicTextDelta(a) + anthropicTextDelta(b) + anthropicStop("max_tokens"),
         {started(anthropic), partial(a), partial(a + b)},
         TransformError::rewriteCutShort(anthropic)},
        {"anthropic end_turn",
         anthropicAt,
         anthropicTextDelta(a) + anthropicTextDelta(b) + anthropicStop("end_turn"),
         {started(anthropic), partial(a), partial(a + b), done(a + b)},
         {}},
        {"anthropic body ends without a stop reason",
         anthropicAt,
         anthropicTextDelta(a),
         {started(anthropic), partial(a), done(a)},
         {}},
        {"openAI max_output_tokens",
         openAIAt,
         openAIText(a) + openAIText(b) + openAIEnd("max_output_tokens"),
         {started(openAI), partial(a), partial(a + b)},
         TransformError::rewriteCutShort(openAI)},
        {"openAI completed",
         openAIAt,
         openAIText(a) + openAIText(b) + openAIEnd(nullptr),
         {started(openAI), partial(a), partial(a + b), done(a + b)},
         {}},
        {"local JSON ends inside the value",
         localAt,
         localAnswer({"{\"rewritten\": \"" + a, b}),
         {started(local), partial(a), partial(a + b)},
         TransformError::rewriteCutShort(local)},
        {"local stopped at its length",
         localAt,
         localAnswer({"{\"rewritten\": \"" + a, b}, "length"),
         {started(local), partial(a), partial(a + b)},
         TransformError::rewriteCutShort(local)},
        {"local plain text",
         localAt,
         localAnswer({a, b}),
         {started(local)},
         TransformError::providerFailed(
             local, "The local model did not answer with the JSON object it was asked for.")},
        {"local whole value",
         localAt,
         localAnswer({"{\"rewritten\": \"" + a, b + "\"}"}),
         {started(local), partial(a), partial(a + b), done(a + b)},
         {}},
    };
    for (const Form& form : forms) {
        LoopbackServer server(streaming(form.body));
        const RewriteEngine engine(form.provider(server), nullptr, std::nullopt,
                                   std::make_shared<FixedDetector>("en"));
        const auto result =
            collect(engine.rewrite(request("Dear team, the launch moves to Friday.")));
        EXPECT_EQ(result.elements, form.events) << form.name;
        EXPECT_EQ(result.error, form.error)
            << form.name << ": " << (result.error ? result.error->message() : "none");
    }
}

TEST(CutShortRewrite, ACutShortPrimaryGoesToTheFallback) {
    LoopbackServer server(streaming(anthropicTextDelta("Half") + anthropicStop("max_tokens")));
    auto fallback =
        std::make_shared<ScriptedProvider>(openAI, std::vector<Attempt>{{{"Whole"}, {}}});
    const RewriteEngine engine(anthropicAt(server), fallback, std::nullopt,
                               std::make_shared<FixedDetector>("en"));
    const auto result = collect(engine.rewrite(request("hey")));
    EXPECT_FALSE(result.error);
    EXPECT_EQ(result.elements, (Events{started(anthropic), partial("Half"), started(openAI),
                                       partial("Whole"), done("Whole")}));
    EXPECT_EQ(fallback->calls(), std::vector<bool>{false});
}
