// The OpenAI provider: its event parser, and whole rewrites against a local server that
// speaks the Responses API's server-sent events.

#include "ToneEngine/OpenAIProvider.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ToneEngine/HTTPProviderFactory.h"
#include "ToneEngine/PromptBuilder.h"
#include "support/LoopbackServer.h"
#include "support/Requests.h"
#include "support/StreamCollect.h"

using namespace tone;
using namespace tone::testing;

namespace {

using Event = std::optional<HTTPStreamEvent>;
using Answer = Collected<std::string, ProviderError>;

std::string event(const nlohmann::json& payload) {
    return sseEvent(payload.dump(), payload["type"].get<std::string>());
}

std::string delta(std::string_view text, int sequence) {
    return event({{"type", "response.output_text.delta"},
                  {"sequence_number", sequence},
                  {"item_id", "msg_1"},
                  {"output_index", 0},
                  {"content_index", 0},
                  {"delta", text}});
}

const std::string opening =
    event({{"type", "response.created"}, {"sequence_number", 0}, {"response", {{"id", "resp_1"}, {"status", "in_progress"}}}}) +
    event({{"type", "response.in_progress"}, {"sequence_number", 1}, {"response", {{"id", "resp_1"}}}}) +
    event({{"type", "response.output_item.added"}, {"sequence_number", 2}, {"output_index", 0}, {"item", {{"type", "message"}}}});
const std::string completed =
    event({{"type", "response.output_text.done"}, {"sequence_number", 9}, {"text", "ignored"}}) +
    event({{"type", "response.completed"}, {"sequence_number", 10}, {"response", {{"id", "resp_1"}, {"status", "completed"}}}});

OpenAIProvider providerFor(const LoopbackServer& server, std::string key = "sk-proj-test-key-123456") {
    return OpenAIProvider(ProviderID::openAI, std::move(key), "gpt-test", defaultHTTPTransport(), server.baseURL(), 5.0);
}

// Records the request instead of sending it.
class RecordingTransport final : public HTTPTransport {
public:
    mutable std::vector<HTTPRequest> sent;
    Result<Ok, HTTPFailure> post(const HTTPRequest& request, HTTPResponseHandler& handler,
                                 std::stop_token) const override {
        sent.push_back(request);
        handler.onStatus(200);
        return Ok{};
    }
};

}  // namespace

TEST(OpenAIEvents, ParsesEveryEventType) {
    const std::vector<std::pair<std::string, Event>> table{
        {R"(data: {"type":"response.output_text.delta","delta":"Hi"})", HTTPStreamEvent::fragment("Hi")},
        {R"(data:{"type":"response.output_text.delta","delta":"Hi"})", HTTPStreamEvent::fragment("Hi")},
        {R"(data: {"type":"response.output_text.delta","delta":5})", std::nullopt},
        {R"(data: {"type":"response.refusal.delta","delta":"I can't"})", HTTPStreamEvent::refusal()},
        {R"(data: {"type":"response.refusal.delta"})", HTTPStreamEvent::refusal()},
        {R"(data: {"type":"response.incomplete","response":{"incomplete_details":{"reason":"content_filter"}}})", HTTPStreamEvent::refusal()},
        {R"(data: {"type":"response.incomplete","response":{"incomplete_details":{"reason":"max_output_tokens"}}})", HTTPStreamEvent::cutShort()},
        {R"(data: {"type":"response.incomplete","response":{"incomplete_details":{"reason":"other"}}})", std::nullopt},
        {R"(data: {"type":"response.incomplete","response":{"incomplete_details":null}})", std::nullopt},
        {R"(data: {"type":"response.incomplete"})", std::nullopt},
        {R"(data: {"type":"response.failed","response":{"error":{"code":"server_error","message":"Boom"}}})", HTTPStreamEvent::failed("Boom")},
        {R"(data: {"type":"response.failed","response":{}})", HTTPStreamEvent::failed("Unknown API error")},
        {R"(data: {"type":"error","message":"Bad request"})", HTTPStreamEvent::failed("Bad request")},
        {R"(data: {"type":"error","error":{"message":"Nested"}})", HTTPStreamEvent::failed("Unknown API error")},
        {R"(data: {"type":"response.completed","response":{}})", std::nullopt},
        {R"(data: {"type":"response.output_text.done","text":"all"})", std::nullopt},
        {"event: response.output_text.delta", std::nullopt},
        {"data: null", std::nullopt},
        {"data: {\"type\": 7}", std::nullopt},
    };
    for (const auto& [line, expected] : table) EXPECT_EQ(OpenAIProvider::parseEvent(line), expected) << line;
}

TEST(OpenAIProvider, StreamsARewriteAndSendsTheResponsesRequest) {
    LoopbackServer server([](const ReceivedRequest&, ServerConnection& c) {
        c.sendChunkedHead(200);
        const std::string body = opening + delta("Glad", 3) + delta(" to", 4) + delta(" help.", 5) + completed;
        for (std::size_t at = 0; at < body.size(); at += 5) c.chunk(body.substr(at, 5));
        c.endChunks();
    });
    TransformRequest r = request("ok \"fine\"\n");
    const Answer answer = collect(providerFor(server).stream(r, false));
    EXPECT_FALSE(answer.error);
    EXPECT_EQ(answer.elements, (std::vector<std::string>{"Glad", "Glad to", "Glad to help."}));
    ASSERT_EQ(server.requests().size(), 1u);
    const ReceivedRequest sent = server.requests()[0];
    EXPECT_EQ(sent.path, "/v1/responses");
    EXPECT_EQ(sent.headers.at("authorization"), "Bearer sk-proj-test-key-123456");
    EXPECT_EQ(sent.headers.at("content-type"), "application/json");
    EXPECT_EQ(sent.headers.count("x-api-key"), 0u);
    const PromptText prompt = PromptBuilder::build(r, false);
    const nlohmann::json expected = {
        {"model", "gpt-test"},       {"instructions", prompt.instructions}, {"input", prompt.prompt},
        {"stream", true},            {"max_output_tokens", 4096},           {"reasoning", {{"effort", "low"}}},
        {"store", false},
    };
    EXPECT_EQ(nlohmann::json::parse(sent.body), expected);
}

TEST(OpenAIProvider, EndingsOfAStream) {
    const std::vector<std::pair<std::string, std::optional<ProviderError>>> endings{
        {event({{"type", "response.refusal.delta"}}), ProviderError::guardrail()},
        {event({{"type", "response.incomplete"}, {"response", {{"incomplete_details", {{"reason", "content_filter"}}}}}}),
         ProviderError::guardrail()},
        {event({{"type", "response.incomplete"}, {"response", {{"incomplete_details", {{"reason", "max_output_tokens"}}}}}}),
         ProviderError::cutShort()},
        {event({{"type", "response.incomplete"}, {"response", {{"incomplete_details", nullptr}}}}), std::nullopt},
        {event({{"type", "response.failed"}, {"response", {{"error", {{"message", "Server error"}}}}}}),
         ProviderError::transport("Server error")},
        {event({{"type", "error"}, {"code", "x"}, {"message", "Bad"}}), ProviderError::transport("Bad")},
    };
    for (const auto& [last, expected] : endings) {
        LoopbackServer server([&, last = last](const ReceivedRequest&, ServerConnection& c) {
            c.sendChunkedHead(200);
            c.chunk(opening + delta("Part", 3) + last);
            c.endChunks();
        });
        const Answer answer = collect(providerFor(server).stream(request("x"), false));
        EXPECT_EQ(answer.elements, std::vector<std::string>{"Part"});
        EXPECT_EQ(answer.error, expected) << last;
    }
}

TEST(OpenAIProvider, RejectedKeyAndRateLimit) {
    for (const auto& [status, expected] : std::vector<std::pair<int, ProviderError>>{
             {401, ProviderError::unavailable(ProviderAvailability::Reason::missingAPIKey())},
             {429, ProviderError::rateLimited()}}) {
        LoopbackServer server([status = status](const ReceivedRequest&, ServerConnection& c) {
            c.sendResponse(status, R"({"error":{"message":"Incorrect API key provided","type":"invalid_request_error"}})");
        });
        const Answer answer = collect(providerFor(server).stream(request("x"), false));
        EXPECT_EQ(answer.error, expected);
    }
}

TEST(CloudProviderFactory, MakesTheVendorsProvider) {
    const auto transport = std::make_shared<RecordingTransport>();
    const auto openAI = CloudProviderFactory::make(CloudVendor::openAI, "sk-proj-k", "gpt-5.5", transport);
    const auto anthropic = CloudProviderFactory::make(CloudVendor::anthropic, "sk-ant-k", "claude-opus-5", transport);
    EXPECT_EQ(openAI->id(), ProviderID::openAI);
    EXPECT_EQ(anthropic->id(), ProviderID::anthropic);
    collect(openAI->stream(request("x"), false));
    collect(anthropic->stream(request("x"), false));
    ASSERT_EQ(transport->sent.size(), 2u);
    EXPECT_EQ(transport->sent[0].url, "https://api.openai.com/v1/responses");
    EXPECT_EQ(nlohmann::json::parse(transport->sent[0].body)["model"], "gpt-5.5");
    EXPECT_EQ(transport->sent[1].url, "https://api.anthropic.com/v1/messages");
    EXPECT_EQ(transport->sent[1].headers[0], (HTTPHeader{"x-api-key", "sk-ant-k"}));
    EXPECT_EQ(CloudProviderFactory::make(CloudVendor::openAI, "", "m", transport)->availability(),
              ProviderAvailability::unavailable(ProviderAvailability::Reason::missingAPIKey()));
}
