// The on-device provider against a loopback server that speaks the chat-completions streaming
// format, with the JSON answer arriving in small, awkward pieces.
#include <gtest/gtest.h>

#include <thread>

#include "ToneCore/Text.h"
#include "ToneCore/TransformRequest.h"
#include "ToneEngine/LocalModelProvider.h"
#include "ToneEngine/PromptBuilder.h"
#include "ToneEngine/RewriteEngine.h"
#include "ToneEngine/TokenBudget.h"
#include "support/LoopbackServer.h"
#include "support/Requests.h"
#include "support/ScriptedProvider.h"
#include "support/StreamCollect.h"

namespace tone {
namespace {

using nlohmann::json;
using testing::LoopbackServer;
using testing::ReceivedRequest;
using testing::request;
using testing::ServerConnection;
using Reason = ProviderAvailability::Reason;

// Builds one server-sent event, with the blank line that ends it. The default nullptr becomes a
// JSON null finish reason, which marks a chunk that is not the last.
std::string chunkEvent(const json& delta, json finish = nullptr) {
    json chunk{
        {"id", "c1"},
        {"object", "chat.completion.chunk"},
        {"choices", json::array({{{"index", 0}, {"delta", delta}, {"finish_reason", finish}}})}};
    return "data: " + chunk.dump() + "\n\n";
}

// The ids keep their order, which matters because the provider takes the first one when no model
// was chosen.
std::string modelsBody(std::vector<std::string> ids) {
    json data = json::array();
    for (const auto& id : ids) data.push_back({{"id", id}, {"object", "model"}});
    return json{{"object", "list"}, {"data", data}}.dump();
}

// Serves GET /models and streams `fragments` of the model's JSON as chat-completion chunks,
// writing the body to the socket `bodySlice` bytes at a time.
LoopbackServer::Script runtime(std::vector<std::string> models, std::vector<std::string> fragments,
                               json finish = "stop", std::size_t bodySlice = 3) {
    // Everything is captured by value, since the script runs on the server's side after runtime
    // has returned and its parameters are gone.
    return [=](const ReceivedRequest& r, ServerConnection& c) {
        if (r.method == "GET" && r.path == "/v1/models")
            return c.sendResponse(200, modelsBody(models));
        // The opening chunk brings only the role and no text, so the provider must not produce an
        // element for it.
        std::string body = chunkEvent({{"role", "assistant"}, {"content", ""}});
        for (const auto& f : fragments) body += chunkEvent({{"content", f}});
        // The finish reason comes in a chunk of its own with an empty delta, followed by the
        // [DONE] line.
        body += chunkEvent(json::object(), finish) + "data: [DONE]\n\n";
        c.sendChunkedHead(200);
        // Slices of 3 bytes ignore line, event and character borders, so one "data:" prefix or a
        // two-byte Cyrillic letter can be spread over two writes.
        for (std::size_t at = 0; at < body.size(); at += bodySlice)
            c.chunk(body.substr(at, bodySlice));
        c.endChunks();
    };
}

// Leaving `model` unset lets the provider pick from the runtime's list. The rig owns the server,
// so it has to outlive the providers that talk to it.
struct LocalRig {
    LoopbackServer server;
    std::optional<std::string> model;

    explicit LocalRig(LoopbackServer::Script script, std::optional<std::string> chosen = {})
        : server(std::move(script)), model(std::move(chosen)) {}

    // Each call makes a new provider with its own model listing, so nothing learned by one
    // provider is reused by the next. A given `base` replaces the loopback server's address.
    LocalModelProvider provider(std::string base = {}) const {
        return LocalModelProvider(ProviderID::foundationModels, model, defaultHTTPTransport(),
                                  std::make_shared<CurlModelListing>(),
                                  base.empty() ? server.baseURL() + "/v1" : base);
    }
};

TEST(LocalModelProviderTests, StreamsTheGrowingRewrittenTextFromAwkwardChunks) {
    // Escapes split between fragments, a surrogate pair split in two, raw multi-byte text cut
    // by the socket writes, and a chatty first line that stays as the model wrote it.
    const std::vector<std::string> fragments{"{\"rewr",
                                             "itten\"",
                                             ": \"",
                                             "Here's the rewritten text:\\n",
                                             "Caf\\u00",
                                             "e9 \\ud83d",
                                             "\\ude00 Привіт ",
                                             "\\\"друже\\\"",
                                             "\\\\ ok",
                                             "\"",
                                             "}"};
    // No model is chosen although two are listed, so the request further down must name the first,
    // llama3.2.
    LocalRig rig(runtime({"llama3.2", "qwen2.5"}, fragments));
    auto collected = testing::collect(rig.provider().stream(request("hey you"), false));
    ASSERT_FALSE(collected.error) << int(collected.error->kind) << collected.error->message;
    const std::string expected = "Here's the rewritten text:\nCafé 😀 Привіт \"друже\"\\ ok";
    ASSERT_FALSE(collected.elements.empty());
    EXPECT_EQ(collected.elements.back(), expected);
    std::string previous;
    // Each element is the whole text so far, not an addition. It must extend the one before it and
    // differ from it, so a fragment that completes no new character yields no element. validUtf8
    // giving the element back unchanged shows that it does not end inside a character.
    for (const auto& element : collected.elements) {
        EXPECT_EQ(text::validUtf8(element), element);
        EXPECT_TRUE(element.starts_with(previous)) << element;
        EXPECT_NE(element, previous);
        previous = element;
    }
    EXPECT_TRUE(collected.elements.front().starts_with("Here"));

    auto requests = rig.server.requests();
    // The order is fixed: the list has to come first because the chat request names a model from
    // it.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/v1/models");
    EXPECT_EQ(requests[1].path, "/v1/chat/completions");
    json body = json::parse(requests[1].body);
    PromptText prompt = PromptBuilder::build(request("hey you"), false);
    EXPECT_EQ(body["model"], "llama3.2");
    EXPECT_EQ(body["stream"], true);
    EXPECT_EQ(body["max_tokens"], TokenBudget::maxOutputTokens);
    // The system message only has to begin with the built instructions, so the provider may add to
    // them. The user message is compared in full.
    EXPECT_TRUE(body["messages"][0]["content"].get<std::string>().starts_with(prompt.instructions));
    EXPECT_EQ(body["messages"][1], (json{{"role", "user"}, {"content", prompt.prompt}}));
    EXPECT_EQ(body["response_format"]["json_schema"]["schema"], LocalModelRuntime::draftSchema());
    // The local runtime is called without a key, so no authorization header may be sent.
    EXPECT_EQ(requests[1].headers.count("authorization"), 0u);
}

TEST(LocalModelProviderTests, TheChosenModelIsUsedWhenInstalled) {
    // The chosen model is second in the list, so a provider that simply took the first one would
    // fail here.
    LocalRig rig(runtime({"llama3.2", "qwen2.5"}, {"{\"rewritten\":\"ok\"}"}), "qwen2.5");
    auto collected = testing::collect(rig.provider().stream(request("x"), true));
    EXPECT_EQ(collected.elements, std::vector<std::string>{"ok"});
    EXPECT_EQ(json::parse(rig.server.requests().at(1).body)["model"], "qwen2.5");
    // The flag given to stream is passed to the prompt builder here too, and the instructions must
    // match the variant built with true.
    EXPECT_TRUE(json::parse(rig.server.requests().at(1).body)["messages"][0]["content"]
                    .get<std::string>()
                    .starts_with(PromptBuilder::build(request("x"), true).instructions));
}

TEST(LocalModelProviderTests, AvailabilityFollowsTheRuntime) {
    LocalRig two(runtime({"llama3.2", "qwen2.5"}, {}));
    EXPECT_EQ(two.provider().availability(), ProviderAvailability::available());

    // The runtime answers but lists nothing, which counts as a model that is not ready and not as
    // a runtime that is absent.
    LocalRig none(runtime({}, {}));
    EXPECT_EQ(none.provider().availability(),
              ProviderAvailability::unavailable(Reason::modelNotReady()));

    // A chosen model that is not installed is not replaced by llama3.2. The reason carries the
    // missing name.
    LocalRig missingChoice(runtime({"llama3.2"}, {}), "mistral");
    EXPECT_EQ(missingChoice.provider().availability(),
              ProviderAvailability::unavailable(Reason::modelNotReady("mistral")));

    // The body is valid JSON but an array where an object with the list is expected, so the reason
    // says the list cannot be read and names the address.
    LocalRig broken([](const ReceivedRequest&, ServerConnection& c) { c.sendResponse(200, "[]"); });
    EXPECT_EQ(broken.provider().availability(),
              ProviderAvailability::unavailable(
                  Reason::unknown("the runtime at " + broken.server.baseURL() +
                                  "/v1 sent a list of models that cannot be read.")));

    // The inner block starts a server to get a port and destroys it again, leaving an address
    // where the connection should be refused.
    std::string closedPort;
    {
        LoopbackServer gone(runtime({}, {}));
        closedPort = gone.baseURL() + "/v1";
    }
    EXPECT_EQ(two.provider(closedPort).availability(),
              ProviderAvailability::unavailable(Reason::deviceNotEligible(closedPort)));
    // Streaming without asking for availability first must fail with the same reason that
    // availability gives.
    auto stream = testing::collect(two.provider(closedPort).stream(request("x"), false));
    EXPECT_EQ(stream.error, ProviderError::unavailable(Reason::deviceNotEligible(closedPort)));

    // An address on another host gets the kind unknown, unlike the closed local port, which is
    // reported as an ineligible device.
    auto remote = two.provider("https://models.example.com/v1").availability();
    ASSERT_FALSE(remote.isAvailable());
    EXPECT_EQ(remote.unavailableReason->kind, Reason::Kind::unknown);
}

TEST(LocalModelProviderTests, RuntimeFailuresMapToProviderErrors) {
    // The model list still succeeds, so each status and body applies to the chat request that
    // follows it.
    auto failing = [](int status, std::string body) -> LoopbackServer::Script {
        return [=](const ReceivedRequest& r, ServerConnection& c) {
            if (r.method == "GET") return c.sendResponse(200, modelsBody({"m"}));
            c.sendResponse(status, body);
        };
    };
    // A plain 400 is recognised as a full context window by its message. The last two answers both
    // break off inside the value, and the finish reason decides: "length" means cut short and
    // "content_filter" means a guardrail stop.
    const std::vector<std::pair<LoopbackServer::Script, ProviderError>> cases{
        {failing(400, R"({"error":{"message":"the request exceeds the available context size"}})"),
         ProviderError::contextWindowExceeded()},
        {failing(429, "{}"), ProviderError::rateLimited()},
        {failing(500, R"({"error":{"message":"boom"}})"),
         ProviderError::transport("The local model returned HTTP 500: boom")},
        {failing(404, ""), ProviderError::transport("The local model returned HTTP 404.")},
        {runtime({"m"}, {"{\"rewritten\":\"a b"}, "length"), ProviderError::cutShort()},
        {runtime({"m"}, {"{\"rewritten\":\"a"}, "content_filter"), ProviderError::guardrail()},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        LocalRig rig(cases[i].first);
        auto collected = testing::collect(rig.provider().stream(request("x"), false));
        EXPECT_EQ(collected.error, cases[i].second);
    }
}

// A normal end inside the "rewritten" value is a rewrite cut short, and what streamed stays;
// an answer that never began the value is no rewrite at all, and says so.
TEST(LocalModelProviderTests, AnAnswerWithoutAWholeRewrittenValueFails) {
    // Whether the value ever began separates the two errors. Plain prose, another member or a
    // number in place of the string all lead to this one, even though some of those answers are
    // valid JSON.
    const auto noJSON = ProviderError::transport(
        "The local model did not answer with the JSON object it was asked for.");
    const struct {
        std::vector<std::string> fragments;
        // Compared with the last element received, where nullopt means that none may arrive. In
        // the case ending in a lone backslash the last element is "Hello", because half an escape
        // is held back until it can be decoded.
        std::optional<std::string> lastElement;
        // nullopt stands for a normal end. Closing the string is enough for that, as the "Whole"
        // case without its final brace shows.
        std::optional<ProviderError> error;
    } cases[] = {
        {{"{\"rewritten\": \"Hello, ", "wor"}, "Hello, wor", ProviderError::cutShort()},
        {{"{\"rewritten\": \"Hello\\"}, "Hello", ProviderError::cutShort()},
        {{"Hello there, this is plain text."}, std::nullopt, noJSON},
        {{"{\"other\": \"x\"}"}, std::nullopt, noJSON},
        {{"{\"rewritten\": 5}"}, std::nullopt, noJSON},
        {{}, std::nullopt, noJSON},
        {{"{\"rewritten\": \"Whole\""}, "Whole", std::nullopt},  // the value closed, the object not
        {{"{\"rewritten\": \"Whole\"}"}, "Whole", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fragments.empty() ? "(nothing)" : c.fragments.front());
        LocalRig rig(runtime({"m"}, c.fragments));
        auto collected = testing::collect(rig.provider().stream(request("x"), false));
        EXPECT_EQ(
            collected.elements.empty() ? std::nullopt : std::optional(collected.elements.back()),
            c.lastElement);
        EXPECT_EQ(collected.error, c.error);
    }
}

// A body that is not a stream of chat-completion chunks names the runtime, not the selection.
TEST(LocalModelProviderTests, AGarbageBodyNamesTheRuntime) {
    // The list is good and the chat request gets status 200, so only the form of the body can
    // reveal that this is no chat-completions stream.
    LocalRig rig([](const ReceivedRequest& r, ServerConnection& c) {
        if (r.method == "GET") return c.sendResponse(200, modelsBody({"m"}));
        c.sendResponse(200, "<html><body>It works!</body></html>\n");
    });
    auto collected = testing::collect(rig.provider().stream(request("x"), false));
    EXPECT_TRUE(collected.elements.empty());
    EXPECT_EQ(collected.error, ProviderError::transport(
                                   "The local model runtime at " + rig.server.baseURL() +
                                   "/v1 sent something that is not a chat-completions stream."));
}

TEST(LocalModelProviderTests, ErrorEventsAndRefusalsMidStream) {
    LocalRig rig([](const ReceivedRequest& r, ServerConnection& c) {
        if (r.method == "GET") return c.sendResponse(200, modelsBody({"m"}));
        c.sendChunkedHead(200);
        // The text "Hel" is sent before the error event, and the test expects it to stay among the
        // elements after the stream has failed.
        c.chunk(chunkEvent({{"content", "{\"rewritten\":\"Hel"}}));
        // The message of an error event becomes the transport error as it is, without the "The
        // local model returned HTTP" wording used for a failed status.
        c.chunk("data: {\"error\":{\"message\":\"model crashed\"}}\n\n");
        c.endChunks();
    });
    auto collected = testing::collect(rig.provider().stream(request("x"), false));
    EXPECT_EQ(collected.elements, std::vector<std::string>{"Hel"});
    EXPECT_EQ(collected.error, ProviderError::transport("model crashed"));

    LocalRig refusal([](const ReceivedRequest& r, ServerConnection& c) {
        if (r.method == "GET") return c.sendResponse(200, modelsBody({"m"}));
        c.sendChunkedHead(200);
        // The refusal arrives in its own delta field, with no finish reason and no [DONE] after
        // it, and must still be reported as a guardrail stop.
        c.chunk(chunkEvent({{"refusal", "I can't help with that."}}));
        c.endChunks();
    });
    EXPECT_EQ(testing::collect(refusal.provider().stream(request("x"), false)).error,
              ProviderError::guardrail());
}

TEST(LocalModelProviderTests, DroppingTheStreamClosesTheTransfer) {
    // Declared before the rig because the server's script writes to it by reference until the rig
    // is destroyed.
    std::atomic<bool> closed{false};
    LocalRig rig([&](const ReceivedRequest& r, ServerConnection& c) {
        if (r.method == "GET") return c.sendResponse(200, modelsBody({"m"}));
        c.sendChunkedHead(200);
        c.chunk(chunkEvent({{"content", "{\"rewritten\":\"first"}}));
        // After the first piece the script sends nothing more and waits, so the transfer is still
        // open when the client lets go of the stream.
        closed = c.waitForClientClose(10);
    });
    {
        // The stream lives only in this inner block, and its destruction at the closing brace is
        // the event under test. Reading one element first makes sure that the transfer has really
        // begun.
        auto stream = rig.provider().stream(request("x"), false);
        auto first = stream.next();
        ASSERT_EQ(std::get<0>(first), "first");
    }
    // The server notices the close on its own thread, so the flag is polled up to 1000 times and
    // not read just once.
    for (int i = 0; i < 1000 && !closed; ++i) ServerConnection::pause(0.01);
    EXPECT_TRUE(closed);
}

TEST(LocalModelProviderTests, DeclaredLanguagesAndLimits) {
    LocalRig rig(runtime({"m"}, {}));
    auto provider = rig.provider();
    EXPECT_EQ(provider.id(), ProviderID::foundationModels);
    ASSERT_TRUE(provider.supportedLanguages());
    EXPECT_TRUE(provider.supportedLanguages()->contains("en"));
    EXPECT_TRUE(provider.supportedLanguages()->contains("uk"));
    // The set holds plain language codes, so a caller with a regional tag such as "en-us" has to
    // reduce it before looking it up.
    EXPECT_FALSE(provider.supportedLanguages()->contains("en-us"));
    EXPECT_EQ(provider.characterLimit(std::string("ja")),
              TokenBudget::characterLimit(std::string("ja")));
    // With no language known there is still a fixed limit, pinned here as a number so that a
    // change to the token budget shows up.
    EXPECT_EQ(provider.characterLimit(std::nullopt), 1848);
    // The id, the languages and the limits are all answered without contacting the runtime.
    EXPECT_EQ(rig.server.connections(), 0);
}

// The engine asks for availability and then for the stream: the runtime is asked for its
// models once per rewrite.
TEST(LocalModelProviderTests, ARewriteListsTheModelsOnce) {
    LocalRig rig(runtime({"m"}, {"{\"rewritten\":\"ok\"}"}));
    // The engine gets one shared provider, so the list fetched for the availability check is at
    // hand when the same object starts the stream.
    auto provider = std::make_shared<LocalModelProvider>(rig.provider());
    const RewriteEngine engine(provider, nullptr, std::nullopt,
                               std::make_shared<testing::FixedDetector>("en"));
    auto result = testing::collect(engine.rewrite(request("hey")));
    ASSERT_FALSE(result.error) << result.error->message();
    std::vector<std::string> paths;
    for (const auto& r : rig.server.requests()) paths.push_back(r.path);
    // Comparing the full list of paths checks the order and the count at once: a second listing
    // anywhere in the rewrite would add an entry.
    EXPECT_EQ(paths, (std::vector<std::string>{"/v1/models", "/v1/chat/completions"}));
}

// The runtime's answer reaches the consumer as the only handle on its text, so taking the
// completed text hands it over instead of holding a long answer twice.
TEST(LocalModelProviderTests, TheCompletedAnswerIsHandedOverWhole) {
    LocalRig rig(runtime({"m"}, {"{\"rewritten\":\"Hello", " there", "\"}"}));
    auto provider = std::make_shared<LocalModelProvider>(rig.provider());
    const RewriteEngine engine(provider, nullptr, std::nullopt,
                               std::make_shared<testing::FixedDetector>("en"));
    RewriteStream stream = engine.rewrite(request("hey"));
    std::optional<std::string> taken;
    for (;;) {
        auto event = stream.next();
        auto* element = std::get_if<RewriteEvent>(&event);
        // An event of another type means the stream has ended or failed. After a failure `taken`
        // stays empty and the comparison at the end reports it.
        if (!element) break;
        if (element->kind != RewriteEvent::Kind::completed) continue;
        // This has to be checked before the take below, which moves the text out of the event. A
        // second handle kept elsewhere would mean the text could not simply be handed over.
        EXPECT_TRUE(element->text.isOnlyHandle());
        taken = std::move(element->text).take();
    }
    EXPECT_EQ(taken, "Hello there");
}

// The readiness checks around a rewrite reuse the runtime's list for a while; a failure or an
// answer cut short by a stop is not kept.
TEST(LocalModelProviderTests, TheListingIsReusedForAWhile) {
    // Each call answers with its own number, so "m3" in a result tells that it came from the third
    // real request. Failed calls count as well. The members are mutable because models is const.
    struct Counting final : LocalModelListing {
        mutable int calls = 0;
        mutable bool down = false;
        Result<std::vector<std::string>, ModelListingFailure> models(
            const std::string&, std::stop_token) const override {
            ++calls;
            if (down) return Failure{ModelListingFailure{}};
            return std::vector<std::string>{"m" + std::to_string(calls)};
        }
    };
    auto inner = std::make_shared<Counting>();
    auto now = std::chrono::steady_clock::time_point{};
    // The clock is a callback that reads `now` by reference, so the test ages the entries by
    // adding to `now` and never has to wait.
    const CachedModelListing cached(inner, std::chrono::seconds(5), [&] { return now; });
    const std::string base = "http://127.0.0.1:1/v1";
    EXPECT_EQ(cached.models(base, {}).value(), std::vector<std::string>{"m1"});
    // At 4 seconds the entry is younger than the limit of 5, so "m1" is served again without a
    // call.
    now += std::chrono::seconds(4);
    EXPECT_EQ(cached.models(base, {}).value(), std::vector<std::string>{"m1"});
    EXPECT_EQ(cached.models("http://localhost:1/v1", {}).value(), std::vector<std::string>{"m2"});
    // The first entry is now 10 seconds old and has expired, so the next request has to go through
    // to the inner listing.
    now += std::chrono::seconds(6);
    std::stop_source stopped;
    stopped.request_stop();
    // The caller whose token is already stopped still receives "m3", but the answer is not stored.
    // The next call therefore fetches "m4", and that one is kept and served twice.
    EXPECT_EQ(cached.models(base, stopped.get_token()).value(), std::vector<std::string>{"m3"});
    EXPECT_EQ(cached.models(base, {}).value(), std::vector<std::string>{"m4"});
    EXPECT_EQ(cached.models(base, {}).value(), std::vector<std::string>{"m4"});
    // "m4" has aged 6 seconds and expired, so the failure below is a real fifth call and not an
    // old answer.
    now += std::chrono::seconds(6);
    inner->down = true;
    EXPECT_FALSE(cached.models(base, {}));
    inner->down = false;
    // The failure was not stored, so the runtime is asked again at once. The answer is "m6"
    // because the failed call used up number 5.
    EXPECT_EQ(cached.models(base, {}).value(), std::vector<std::string>{"m6"});
    EXPECT_EQ(inner->calls, 6);
}

TEST(LocalModelProviderTests, BaseURLComesFromTheEnvironment) {
    ::setenv("QUORVEL_LOCAL_MODEL_URL", "http://localhost:8080/v1/", 1);
    // The trailing slash is removed, so that paths such as "/models" can be appended without
    // doubling it.
    EXPECT_EQ(LocalModelRuntime::baseURL(), "http://localhost:8080/v1");
    ::setenv("QUORVEL_LOCAL_MODEL_URL", "", 1);
    EXPECT_EQ(LocalModelRuntime::baseURL(), "http://127.0.0.1:11434/v1");
    ::unsetenv("QUORVEL_LOCAL_MODEL_URL");
    // With the variable removed the address falls back to port 11434 on this machine.
    EXPECT_EQ(LocalModelRuntime::baseURL(), "http://127.0.0.1:11434/v1");
}

}  // namespace
}  // namespace tone
