// The HTTP tone judge against a loopback server: requests per vendor, every answer shape,
// HTTP and transfer failures, cancellation, and a stalled judge overtaken in the pipeline.
#include <chrono>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ToneEngine/FallbackToneAnalyzer.h"
#include "ToneEngine/HTTPToneJudge.h"
#include "ToneMeterFakes.h"
#include "support/LoopbackServer.h"
#include "support/VendorAnswers.h"

namespace tone {
namespace {

using nlohmann::json;
using testing::answering;
using testing::anthropicAnswer;
using testing::LoopbackServer;
using testing::openAIAnswer;
using testing::ReceivedRequest;
using testing::ServerConnection;

const LanguageCode en("en");

// This is the judge's inner answer. The tests wrap it in a vendor's response envelope before the
// server sends it.
const json heatedAnswer{{"level", "heated"},
                        {"score", 0.8},
                        {"signals", json::array({{{"kind", "insult"}, {"weight", 0.8},
                                                  {"evidence", "idiot"}}})}};

// The lambdas capture `this` and read the key, vendor and server address at the time of a call, so
// a test may change `key` or `vendor` after construction. For the same reason the rig must stay at
// one address and not be copied or moved. Member order matters too: the server is built before the
// transport that refers to it, and destroyed after the transport and judge.
struct JudgeRig {
    LoopbackServer server;
    std::optional<std::string> key = "sk-test-key";
    CloudVendor vendor = CloudVendor::anthropic;
    std::shared_ptr<CurlToneJudge> transport;
    LLMToneAnalyzer judge;

    explicit JudgeRig(LoopbackServer::Script script)
        : server(std::move(script)),
          transport(std::make_shared<CurlToneJudge>(
              [this](CloudVendor) { return key; }, defaultHTTPTransport(),
              [this](CloudVendor v) {
                  return server.baseURL() +
                         (v == CloudVendor::anthropic ? "/v1/messages" : "/v1/responses");
              })),
          judge(transport, [this] { return ToneJudgeSettings{vendor, "judge-model"}; }) {}
};

TEST(HTTPToneJudgeTests, AnthropicRequestAndVerdict) {
    JudgeRig rig(answering(200, anthropicAnswer(heatedAnswer)));
    auto verdict = rig.judge.judge("you idiot", en, {});
    ASSERT_TRUE(verdict.ok()) << verdict.error().description();
    // The score, level and signal come straight from the answer, while the high confidence is not
    // in the JSON and is added for a verdict the judge gave.
    EXPECT_EQ(verdict.value(),
              (ToneVerdict{0.8, ToneVerdict::Level::heated,
                           {{ToneSignal::Kind::insult, 0.8, "idiot"}}, ToneVerdict::Confidence::high}));
    auto requests = rig.server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/v1/messages");
    EXPECT_EQ(requests[0].headers.at("x-api-key"), "sk-test-key");
    EXPECT_EQ(requests[0].headers.at("anthropic-version"), "2023-06-01");
    EXPECT_EQ(requests[0].headers.at("content-type"), "application/json");
    // The vendors take the key in different headers, and each request test also checks that the
    // other vendor's header is absent.
    EXPECT_EQ(requests[0].headers.count("authorization"), 0u);
    // Both sides are parsed before comparing, so member order and spacing in the body do not
    // matter.
    EXPECT_EQ(json::parse(requests[0].body),
              json::parse(toneJudgeRequestBody("you idiot", en, "judge-model", CloudVendor::anthropic)));
}

TEST(HTTPToneJudgeTests, OpenAIRequestAndVerdict) {
    JudgeRig rig(answering(200, openAIAnswer({{"level", "calm"}, {"score", 0.1}, {"signals", json::array()}})));
    rig.vendor = CloudVendor::openAI;
    rig.key = "   ";  // a key of only blanks is sent as stored
    auto verdict = rig.judge.judge("fine, thanks", std::nullopt, {});
    ASSERT_TRUE(verdict.ok()) << verdict.error().description();
    EXPECT_EQ(verdict.value().level, ToneVerdict::Level::calm);
    auto request = rig.server.requests().at(0);
    EXPECT_EQ(request.path, "/v1/responses");
    EXPECT_EQ(request.headers.at("authorization"), "Bearer");  // the server trims the blanks
    EXPECT_EQ(request.headers.count("x-api-key"), 0u);
    // Without a language the user message must still match what the shared message builder makes
    // for nullopt.
    EXPECT_EQ(json::parse(request.body)["input"], toneJudgeUserMessage("fine, thanks", std::nullopt));
}

TEST(HTTPToneJudgeTests, MissingOrUnusableKeysSendNothing) {
    // The last key contains a line break that would end its header line and start another one. It
    // is treated like a key that is not there, and the connection count of zero shows the check
    // comes before any network use.
    for (std::optional<std::string> key : {std::optional<std::string>(), std::optional<std::string>(""),
                                          std::optional<std::string>("sk-a\r\nx-evil: 1")}) {
        JudgeRig rig(answering(200, anthropicAnswer(heatedAnswer)));
        rig.key = key;
        auto verdict = rig.judge.judge("some text", en, {});
        ASSERT_FALSE(verdict.ok());
        EXPECT_EQ(verdict.error(), ToneJudgeError::missingAPIKey());
        EXPECT_EQ(rig.server.connections(), 0);
        // judge reports the typed error, whereas analyze has no error to return and answers with
        // the fallback verdict.
        EXPECT_EQ(rig.judge.analyze("some text", en), toneJudgeFallbackVerdict());
    }
}

// `name` labels the case in a failure report. `status` and `body` are what the server sends, and
// `expected` is the exact error the judge must give for them.
struct FailureCase {
    const char* name;
    CloudVendor vendor;
    int status;
    std::string body;
    ToneJudgeError expected;
};

TEST(HTTPToneJudgeTests, EveryFailingAnswerShape) {
    // The cases follow an answer through its layers: HTTP status, response object, content, the
    // JSON inside the text, then level, score and signals. The 201 case carries a complete verdict
    // and still fails on its status. In "wrong types" the level is a number and the score a
    // string, so neither is usable. In the last case the only signal is a bare string and not an
    // object, which leaves a heated answer with no signals.
    const std::vector<FailureCase> cases{
        {"created is not ok", CloudVendor::anthropic, 201, anthropicAnswer(heatedAnswer),
         ToneJudgeError::http(201)},
        {"server error", CloudVendor::openAI, 500, R"({"error":{"message":"boom"}})",
         ToneJudgeError::http(500)},
        {"refusal", CloudVendor::anthropic, 200, R"({"stop_reason":"refusal","content":[]})",
         ToneJudgeError::unparseable("the model declined to judge the text")},
        {"openAI refusal", CloudVendor::openAI, 200,
         R"({"output":[{"content":[{"type":"refusal","refusal":"I can't"}]}]})",
         ToneJudgeError::unparseable("the model declined to judge the text")},
        {"no content", CloudVendor::anthropic, 200, R"({"type":"message"})",
         ToneJudgeError::unparseable("response carried no content")},
        {"not JSON", CloudVendor::anthropic, 200, "Internal Server Error",
         ToneJudgeError::unparseable("response was not a JSON object")},
        {"prose answer", CloudVendor::anthropic, 200,
         json{{"content", json::array({{{"type", "text"}, {"text", "It reads heated."}}})}}.dump(),
         ToneJudgeError::unparseable("text block was not a JSON object")},
        {"wrong types", CloudVendor::openAI, 200, openAIAnswer({{"level", 1}, {"score", "high"}}),
         ToneJudgeError::unparseable("answer had neither a level nor a score")},
        {"heated without signals", CloudVendor::anthropic, 200,
         anthropicAnswer({{"level", "heated"}, {"score", 0.9}, {"signals", json::array({"insult"})}}),
         ToneJudgeError::unparseable("answer was not calm but named no signals")},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets its own server, so no connection or recorded request carries over.
        JudgeRig rig(answering(c.status, c.body));
        rig.vendor = c.vendor;
        auto verdict = rig.judge.judge("a text to judge", en, {});
        ASSERT_FALSE(verdict.ok());
        EXPECT_EQ(verdict.error(), c.expected);
    }
}

TEST(HTTPToneJudgeTests, ADroppedConnectionIsATransportFailure) {
    JudgeRig rig([](const ReceivedRequest&, ServerConnection& c) {
        // The header promises 500 bytes but only 5 follow before the script returns. The status
        // was already 200, so the failure has to come from the transfer and not from the status or
        // the JSON.
        c.send("HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n{\"con");
    });
    auto verdict = rig.judge.judge("a text to judge", en, {});
    ASSERT_FALSE(verdict.ok());
    EXPECT_EQ(verdict.error().kind, ToneJudgeError::Kind::transport);
    EXPECT_FALSE(verdict.error().detail.empty());
}

TEST(HTTPToneJudgeTests, StoppingAStalledRequestCancelsIt) {
    // The server's thread writes this flag through a reference, so it is declared before the rig
    // and outlives it.
    std::atomic<bool> clientClosed{false};
    JudgeRig rig([&](const ReceivedRequest&, ServerConnection& c) {
        clientClosed = c.waitForClientClose(10);
    });
    std::stop_source stop;
    // The stop is requested only once the server has recorded the request, so it hits a transfer
    // under way and not one that has yet to start.
    std::thread stopper([&] {
        while (rig.server.requests().empty()) std::this_thread::yield();
        stop.request_stop();
    });
    auto verdict = rig.judge.judge("a text to judge", en, stop.get_token());
    // The join has to come before the ASSERT below, which leaves the function on failure.
    // Destroying a thread that is still joinable would end the whole test program.
    stopper.join();
    ASSERT_FALSE(verdict.ok());
    EXPECT_EQ(verdict.error(), ToneJudgeError::cancelled());
    // The stop reaches the transfer itself: the connection is closed, not left to time out.
    for (int i = 0; i < 1000 && !clientClosed; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop above polls up to 1000 times at 10 ms, so the close may take about ten seconds to
    // show before this fails.
    EXPECT_TRUE(clientClosed);
}

// A judge that never answers is overtaken by a newer request: the stalled transfer is closed,
// its caller gets the local verdict at low confidence, the newer text gets the judge's verdict.
TEST(ToneMeterConcurrency, AStalledHTTPJudgeIsCancelledByANewerRequest) {
    std::atomic<bool> stalledClosed{false};
    auto rig = std::make_shared<JudgeRig>([&](const ReceivedRequest& request, ServerConnection& c) {
        // The script tells the two callers apart by the text in the request body: the older one is
        // left hanging, the newer one gets a full answer.
        if (request.body.find("the stalled text") != std::string::npos) {
            stalledClosed = c.waitForClientClose(10);
            return;
        }
        c.sendResponse(200, anthropicAnswer(heatedAnswer));
    });
    auto local = std::make_shared<testing::FixedLocalAnalyzer>(
        ToneVerdict{0.2, ToneVerdict::Level::calm, {}, ToneVerdict::Confidence::high});
    // This pointer aims at the judge inside the rig but shares ownership of the whole rig, so the
    // server and transport stay alive as long as the meter holds the judge.
    auto judge = std::shared_ptr<ToneJudgeAnalyzing>(rig, &rig->judge);
    // The callback taking a double and a stop token returns at once, so a pause the meter makes
    // through it costs no time.
    FallbackToneAnalyzer meter(judge, local, [] { return true; }, 4, 64, [](double, std::stop_token) {},
                               0.25);
    Diagnostics::setSink(std::make_shared<testing::RecordingSink>());

    ToneVerdict first;
    // `first` is written on this thread and read only after the join, which is what makes the
    // unguarded variable free of a data race.
    std::thread older([&] { first = meter.analyze("the stalled text", en); });
    while (rig->server.requests().empty()) std::this_thread::yield();
    // The wait above guarantees that the older request has reached the server, so this call
    // overtakes a running transfer.
    ToneVerdict second = meter.analyze("the newer text", en);
    older.join();

    // The local analyzer reports high confidence, so the low value here shows that the meter
    // lowers it when it stands in for the judge.
    EXPECT_EQ(first, (ToneVerdict{0.2, ToneVerdict::Level::calm, {}, ToneVerdict::Confidence::low}));
    EXPECT_EQ(second.level, ToneVerdict::Level::heated);
    EXPECT_EQ(second.confidence, ToneVerdict::Confidence::high);
    // The server thread notices the closed connection a moment after the client let go.
    for (int i = 0; i < 1000 && !stalledClosed; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(stalledClosed);
}

}  // namespace
}  // namespace tone
