// The Anthropic provider: its event parser, and whole rewrites against a local server that
// speaks the Messages API's server-sent events.

#include "ToneEngine/AnthropicProvider.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ToneEngine/PromptBuilder.h"
#include "support/AnthropicEvents.h"
#include "support/LoopbackServer.h"
#include "support/Requests.h"
#include "support/StreamCollect.h"

using namespace tone;
using namespace tone::testing;

namespace {

using Event = std::optional<HTTPStreamEvent>;
using Answer = Collected<std::string, ProviderError>;

const std::string messageStart = sseEvent(
    R"({"type":"message_start","message":{"id":"msg_1","type":"message","role":"assistant","content":[],"model":"claude-opus-5","stop_reason":null,"usage":{"input_tokens":25,"output_tokens":1}}})",
    "message_start");
const std::string blockStart =
    sseEvent(R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})",
             "content_block_start");
const std::string ping = sseEvent(R"({"type": "ping"})", "ping");
const std::string thinking = sseEvent(
    R"({"type":"content_block_delta","index":0,"delta":{"type":"thinking_delta","thinking":"Let me"}})",
    "content_block_delta");
const std::string ending =
    sseEvent(R"({"type":"content_block_stop","index":0})", "content_block_stop") +
    sseEvent(R"({"type":"message_delta","delta":{"stop_reason":"end_turn","stop_sequence":null},"usage":{"output_tokens":15}})",
             "message_delta") +
    sseEvent(R"({"type":"message_stop"})", "message_stop");

AnthropicProvider providerFor(const LoopbackServer& server, std::string key = "sk-ant-test-key-123456") {
    return AnthropicProvider(ProviderID::anthropic, std::move(key), "claude-test", defaultHTTPTransport(),
                             server.baseURL(), 5.0);
}

}  // namespace

TEST(AnthropicEvents, ParsesEveryEventType) {
    const std::vector<std::pair<std::string, Event>> table{
        {R"(data: {"type":"content_block_delta","delta":{"type":"text_delta","text":"Hi"}})", HTTPStreamEvent::fragment("Hi")},
        {"data:\t  {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"Hi\"}} \t", HTTPStreamEvent::fragment("Hi")},
        {R"( data: {"type":"content_block_delta","delta":{"type":"text_delta","text":"Hi"}})", std::nullopt},
        {R"(data: {"type":"content_block_delta","delta":{"type":"thinking_delta","thinking":"x"}})", std::nullopt},
        {R"(data: {"type":"content_block_delta","delta":{"type":"text_delta","text":5}})", std::nullopt},
        {R"(data: {"type":"content_block_delta","delta":"text"})", std::nullopt},
        {R"(data: {"type":"message_delta","delta":{"stop_reason":"refusal"}})", HTTPStreamEvent::refusal()},
        {R"(data: {"type":"message_delta","delta":{"stop_reason":"max_tokens"}})", HTTPStreamEvent::cutShort()},
        {R"(data: {"type":"message_delta","delta":{"stop_reason":"end_turn"}})", std::nullopt},
        {R"(data: {"type":"message_delta","delta":{"stop_reason":null}})", std::nullopt},
        {R"(data: {"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})", HTTPStreamEvent::failed("Overloaded")},
        {R"(data: {"type":"error","error":"Overloaded"})", HTTPStreamEvent::failed("Unknown API error")},
        {R"(data: {"type":"error"})", HTTPStreamEvent::failed("Unknown API error")},
        {R"(data: {"type":"message_stop"})", std::nullopt},
        {R"(data: {"type":"ping"})", std::nullopt},
        {R"(data: {"delta":{"type":"text_delta","text":"Hi"}})", std::nullopt},
        {"event: content_block_delta", std::nullopt},
        {"data: [1]", std::nullopt},
        {"data: {\"type\":", std::nullopt},
        {"", std::nullopt},
        // Read like a parsed tree: the last of a repeated key counts, arrays are not objects.
        {R"(data: {"type":"error","error":{"message":"x"},"error":"flat"})", HTTPStreamEvent::failed("Unknown API error")},
        {R"(data: {"type":"ping","type":"content_block_delta","delta":{"type":"text_delta","text":"a"}})", HTTPStreamEvent::fragment("a")},
        {R"(data: {"type":"content_block_delta","delta":{"type":"text_delta","text":"a"},"delta":{"type":"text_delta"}})", std::nullopt},
        {R"(data: {"type":"content_block_delta","delta":[{"type":"text_delta","text":"a"}]})", std::nullopt},
        {R"(data: {"type":"content_block_delta","x":{"delta":{"type":"text_delta","text":"a"}}})", std::nullopt},
        {R"(data: {"type":"content_block_delta","delta":{"type":"text_delta","text":"a\u00e9\ud83d\ude00"}})", HTTPStreamEvent::fragment("a\xC3\xA9\xF0\x9F\x98\x80")},
    };
    for (const auto& [line, expected] : table) EXPECT_EQ(AnthropicProvider::parseEvent(line), expected) << line;
}

TEST(AnthropicProvider, SendsTheMessagesRequest) {
    LoopbackServer server([](const ReceivedRequest&, ServerConnection& c) {
        c.sendChunkedHead(200);
        c.chunk(messageStart + blockStart + ending);
        c.endChunks();
    });
    TransformRequest r = request("Line one\n\"quoted\" \\ back\tslash");
    const AnthropicProvider provider = providerFor(server);
    const Answer answer = collect(provider.stream(r, true));
    EXPECT_FALSE(answer.error);
    EXPECT_TRUE(answer.elements.empty());
    ASSERT_EQ(server.requests().size(), 1u);
    const ReceivedRequest sent = server.requests()[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/v1/messages");
    EXPECT_EQ(sent.headers.at("x-api-key"), "sk-ant-test-key-123456");
    EXPECT_EQ(sent.headers.at("anthropic-version"), "2023-06-01");
    EXPECT_EQ(sent.headers.at("content-type"), "application/json");
    EXPECT_EQ(sent.headers.count("authorization"), 0u);
    const PromptText prompt = PromptBuilder::build(r, true);
    const nlohmann::json expected = {
        {"model", "claude-test"},
        {"max_tokens", 4096},
        {"stream", true},
        {"system", prompt.instructions},
        {"thinking", {{"type", "adaptive"}}},
        {"output_config", {{"effort", "low"}}},
        {"messages", {{{"role", "user"}, {"content", prompt.prompt}}}},
    };
    EXPECT_EQ(nlohmann::json::parse(sent.body), expected);
}

TEST(AnthropicProvider, StreamsARewriteInManySmallPieces) {
    LoopbackServer server([](const ReceivedRequest&, ServerConnection& c) {
        c.sendChunkedHead(200);
        const std::string body = messageStart + blockStart + ping + thinking +
                                 anthropicTextDelta("Thanks ") + ping + anthropicTextDelta("for ") +
                                 anthropicTextDelta("the note.") + ending;
        for (std::size_t at = 0; at < body.size(); at += 11) c.chunk(body.substr(at, 11));
        c.endChunks();
    });
    const Answer answer = collect(providerFor(server).stream(request("thx"), false));
    EXPECT_FALSE(answer.error);
    EXPECT_EQ(answer.elements, (std::vector<std::string>{"Thanks ", "Thanks for ", "Thanks for the note."}));
}

TEST(AnthropicProvider, RefusalOutputLimitAndErrorEventsEndTheStream) {
    const std::vector<std::pair<std::string, ProviderError>> endings{
        {sseEvent(R"({"type":"message_delta","delta":{"stop_reason":"refusal"}})", "message_delta"),
         ProviderError::guardrail()},
        {sseEvent(R"({"type":"message_delta","delta":{"stop_reason":"max_tokens"}})", "message_delta"),
         ProviderError::cutShort()},
        {sseEvent(R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})", "error"),
         ProviderError::transport("Overloaded")},
    };
    for (const auto& [last, expected] : endings) {
        LoopbackServer server([&, last = last](const ReceivedRequest&, ServerConnection& c) {
            c.sendChunkedHead(200);
            c.chunk(messageStart + blockStart + anthropicTextDelta("Half"));
            c.chunk(last);
            c.endChunks();
        });
        const Answer answer = collect(providerFor(server).stream(request("x"), false));
        EXPECT_EQ(answer.elements, std::vector<std::string>{"Half"});
        ASSERT_TRUE(answer.error);
        EXPECT_EQ(*answer.error, expected);
    }
}

TEST(AnthropicProvider, AvailabilityAndEmptyKey) {
    LoopbackServer server([](const ReceivedRequest&, ServerConnection& c) { c.sendResponse(200, ""); });
    const auto missing = ProviderAvailability::unavailable(ProviderAvailability::Reason::missingAPIKey());
    EXPECT_EQ(providerFor(server, "").availability(), missing);
    EXPECT_EQ(providerFor(server, " ").availability(), ProviderAvailability::available());
    const Answer answer = collect(providerFor(server, "").stream(request("x"), false));
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(*answer.error, ProviderError::unavailable(ProviderAvailability::Reason::missingAPIKey()));
    EXPECT_EQ(server.connections(), 0);
    const AnthropicProvider provider = providerFor(server);
    EXPECT_EQ(provider.id(), ProviderID::anthropic);
    EXPECT_EQ(provider.supportedLanguages(), std::nullopt);
    EXPECT_EQ(provider.characterLimit("ja"), std::nullopt);
    EXPECT_EQ(AnthropicProvider(ProviderID::anthropic, "k", "m").baseURL(), "https://api.anthropic.com");
}
