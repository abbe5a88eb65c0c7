// The streamed exchange against a real HTTP server on 127.0.0.1.

#include "ToneEngine/HTTPExchange.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>

#include "support/LoopbackServer.h"
#include "support/StreamCollect.h"

using namespace tone;
using namespace tone::testing;

namespace {

// A minimal line format: {"t": fragment}, {"err": message}, {"refuse": true}.
std::optional<HTTPStreamEvent> parseTestEvent(std::string_view line) {
    const auto payload = dataPayload(line);
    if (!payload) return std::nullopt;
    const auto json = nlohmann::json::parse(*payload, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    if (json.contains("t") && json["t"].is_string()) return HTTPStreamEvent::fragment(json["t"]);
    if (json.contains("err") && json["err"].is_string()) return HTTPStreamEvent::failed(json["err"]);
    if (json.contains("refuse")) return HTTPStreamEvent::refusal();
    return std::nullopt;
}

std::string textEvent(std::string_view text) {
    return sseEvent(nlohmann::json{{"t", text}}.dump(), "delta");
}

const std::string key = "sk-test-0123456789";

HTTPExchange exchangeTo(const LoopbackServer& server, double inactivity = 5.0, std::string apiKey = key) {
    HTTPExchange exchange;
    exchange.transport = defaultHTTPTransport();
    exchange.request.url = server.baseURL() + "/v1/test";
    exchange.request.headers = {{"x-api-key", apiKey}, {"content-type", "application/json"}};
    exchange.request.body = "{}";
    exchange.request.inactivityTimeout = inactivity;
    exchange.parseEvent = parseTestEvent;
    exchange.apiKey = std::move(apiKey);
    exchange.vendorHost = "api.example.com";
    return exchange;
}

using Answer = Collected<std::string, ProviderError>;

Answer run(const LoopbackServer& server, double inactivity = 5.0) {
    return collect(runHTTPExchange(exchangeTo(server, inactivity)));
}

}  // namespace

TEST(HTTPExchange, AccumulatesManySmallChunksWithLinesSplitAcrossReads) {
    LoopbackServer server([](const ReceivedRequest&, ServerConnection& c) {
        c.sendChunkedHead(200);
        std::string body = ": comment\n" + textEvent("Hel") + textEvent("lo, ") + "event: ping\ndata: {}\n\n" +
                           textEvent("w\xC3\xB6rld");
        // Pieces of 7 bytes cut lines (and a two-byte character) across network reads.
        for (std::size_t at = 0; at < body.size(); at += 7) {
            c.chunk(body.substr(at, 7));
            ServerConnection::pause(0.002);
        }
        c.endChunks();
    });
    const Answer result = run(server);
    EXPECT_FALSE(result.error);
    EXPECT_EQ(result.elements, (std::vector<std::string>{"Hel", "Hello, ", "Hello, w\xC3\xB6rld"}));
    ASSERT_EQ(server.requests().size(), 1u);
    const ReceivedRequest request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/v1/test");
    EXPECT_EQ(request.headers.at("x-api-key"), key);
    EXPECT_EQ(request.headers.count("expect"), 0u);
}

TEST(HTTPExchange, YieldsTheAnswerWithoutItsPreambleButKeepsAccumulatingIt) {
    LoopbackServer server([](const ReceivedRequest&, ServerConnection& c) {
        c.sendChunkedHead(200);
        for (const char* piece : {"Here's the rewritten text:", "\n", "Hi", " there"}) c.chunk(textEvent(piece));
        c.endChunks();
    });
    EXPECT_EQ(run(server).elements,
              (std::vector<std::string>{"Here's the rewritten text:", "Here's the rewritten text:\n", "Hi",
                                        "Hi there"}));
}

TEST(HTTPExchange, ErrorStatusesBecomeProviderErrors) {
    const auto missingKey = ProviderError::unavailable(ProviderAvailability::Reason::missingAPIKey());
    struct Case {
        int status;
        std::string body;
        ProviderError expected;
    };
    const std::vector<Case> cases{
        {401, R"({"error": {"message": "invalid x-api-key"}})", missingKey},
        {403, "", missingKey},
        {429, R"({"error": {"message": "rate limited"}})", ProviderError::rateLimited()},
        {429, "", ProviderError::rateLimited()},
        {500, "{\n \"error\": {\n  \"message\": \"Internal failure\"\n }\n}\n",
         ProviderError::transport("The API returned HTTP 500: Internal failure")},
        {500, "", ProviderError::transport("The API returned HTTP 500.")},
        {502, "  <html>Bad gateway</html>  ", ProviderError::transport("The API returned HTTP 502: <html>Bad gateway</html>")},
        {201, "", ProviderError::transport("The API returned HTTP 201.")},
    };
    for (const Case& c : cases) {
        LoopbackServer server([&](const ReceivedRequest&, ServerConnection& connection) {
            connection.sendResponse(c.status, c.body);
        });
        const Answer result = run(server);
        EXPECT_TRUE(result.elements.empty());
        ASSERT_TRUE(result.error) << c.status;
        EXPECT_EQ(*result.error, c.expected) << c.status << " " << result.error->message;
    }
}

TEST(HTTPExchange, AnErrorBodyCutShortStillGivesTheStatusAndTheTextReadSoFar) {
    struct Case {
        int status;
        std::string sent;  // the body bytes before the connection drops or stalls
        bool stall;
        std::string expected;
    };
    const std::vector<Case> cases{
        {502, "  <html>Bad gat", false, "The API returned HTTP 502: <html>Bad gat"},
        {500, "{\"error\": {\"message\": \"Ov", false, "The API returned HTTP 500: {\"error\": {\"message\": \"Ov"},
        {503, "", false, "The API returned HTTP 503."},
        {500, "<html>Down for", true, "The API returned HTTP 500: <html>Down for"},
    };
    for (const Case& c : cases) {
        LoopbackServer server([&](const ReceivedRequest&, ServerConnection& connection) {
            connection.send("HTTP/1.1 " + std::to_string(c.status) +
                            " Error\r\nContent-Type: text/html\r\nContent-Length: 500\r\n\r\n" + c.sent);
            if (c.stall) connection.waitForClientClose(10);
        });
        const Answer result = run(server, 0.3);
        ASSERT_TRUE(result.error) << c.status;
        EXPECT_EQ(*result.error, ProviderError::transport(c.expected)) << result.error->message;
    }
}

TEST(HTTPExchange, ServiceErrorsAndRefusalsEndTheStreamAfterTheTextSoFar) {
    for (const auto& [last, expected] : std::vector<std::pair<std::string, ProviderError>>{
             {R"({"err": "Overloaded"})", ProviderError::transport("Overloaded")},
             {R"({"refuse": true})", ProviderError::guardrail()}}) {
        LoopbackServer server([&, last = last](const ReceivedRequest&, ServerConnection& c) {
            c.sendChunkedHead(200);
            c.chunk(textEvent("Partial") + sseEvent(last) + textEvent("never seen"));
            c.endChunks();
        });
        const Answer result = run(server);
        EXPECT_EQ(result.elements, std::vector<std::string>{"Partial"});
        ASSERT_TRUE(result.error);
        EXPECT_EQ(*result.error, expected);
    }
}

TEST(HTTPExchange, ADroppedConnectionIsATransportFailure) {
    LoopbackServer server([](const ReceivedRequest&, ServerConnection& c) {
        c.sendChunkedHead(200);
        c.chunk(textEvent("Half"));
        // Closing without the final chunk: the body is cut short.
    });
    const Answer result = run(server);
    EXPECT_EQ(result.elements, std::vector<std::string>{"Half"});
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->kind, ProviderError::Kind::transport);
    EXPECT_FALSE(result.error->message.empty());
}

TEST(HTTPExchange, NoServerIsATransportFailure) {
    int port;
    {
        LoopbackServer gone([](const ReceivedRequest&, ServerConnection&) {});
        port = std::stoi(gone.baseURL().substr(gone.baseURL().rfind(':') + 1));
    }
    LoopbackServer unused([](const ReceivedRequest&, ServerConnection&) {});
    HTTPExchange exchange = exchangeTo(unused);
    exchange.request.url = "http://127.0.0.1:" + std::to_string(port) + "/v1/test";
    const Answer result = collect(runHTTPExchange(exchange));
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->kind, ProviderError::Kind::transport);
}

TEST(HTTPExchange, ManyTransfersAtOnceEachGetTheirOwnAnswer) {
    LoopbackServer server([](const ReceivedRequest& request, ServerConnection& c) {
        c.sendChunkedHead(200);
        for (int i = 0; i < 20; ++i) {
            c.chunk(textEvent(request.body + " "));
            ServerConnection::pause(0.001);
        }
        c.endChunks();
    });
    std::vector<ProviderStream> streams;
    for (int n = 0; n < 8; ++n) {
        HTTPExchange exchange = exchangeTo(server);
        exchange.request.body = std::to_string(n);
        streams.push_back(runHTTPExchange(std::move(exchange)));
    }
    for (int n = 0; n < 8; ++n) {
        const Answer result = collect(streams[n]);
        EXPECT_FALSE(result.error) << n;
        std::string expected;
        for (int i = 0; i < 20; ++i) expected += std::to_string(n) + " ";
        ASSERT_EQ(result.elements.size(), 20u);
        EXPECT_EQ(result.elements.back(), expected);
    }
}

TEST(HTTPExchange, AStalledServerTimesOutButASlowSteadyOneIsNeverCut) {
    LoopbackServer stalled([](const ReceivedRequest&, ServerConnection& c) {
        c.sendChunkedHead(200);
        c.chunk(textEvent("Before the stall"));
        c.waitForClientClose(10);
    });
    const auto start = std::chrono::steady_clock::now();
    const Answer result = run(stalled, 0.3);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(result.elements, std::vector<std::string>{"Before the stall"});
    ASSERT_TRUE(result.error);
    EXPECT_EQ(*result.error, ProviderError::transport("The request timed out."));

    // Twelve pieces 0.1 s apart: far longer than the 0.3 s time-out in all, never idle that long.
    LoopbackServer steady([](const ReceivedRequest&, ServerConnection& c) {
        c.sendChunkedHead(200);
        for (int i = 0; i < 12; ++i) {
            c.chunk(textEvent("."));
            ServerConnection::pause(0.1);
        }
        c.endChunks();
    });
    const Answer slow = run(steady, 0.3);
    EXPECT_FALSE(slow.error);
    ASSERT_EQ(slow.elements.size(), 12u);
    EXPECT_EQ(slow.elements.back(), std::string(12, '.'));
}

TEST(HTTPExchange, AConsumerThatStopsListeningClosesTheConnection) {
    std::atomic<bool> sawClose{false};
    {
        LoopbackServer server([&](const ReceivedRequest&, ServerConnection& c) {
            c.sendChunkedHead(200);
            c.chunk(textEvent("one") + textEvent("two"));
            sawClose = c.waitForClientClose(5);
        });
        ProviderStream stream = runHTTPExchange(exchangeTo(server, 30));
        auto first = stream.next();
        ASSERT_EQ(first.index(), 0u);
        EXPECT_EQ(std::get<0>(first), "one");
        const auto cancelledAt = std::chrono::steady_clock::now();
        stream.cancel();
        // The server's destructor joins the connection once it has seen the close.
        while (!sawClose && std::chrono::steady_clock::now() - cancelledAt < std::chrono::seconds(5))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_LT(std::chrono::steady_clock::now() - cancelledAt, std::chrono::seconds(1));
    }
    EXPECT_TRUE(sawClose);
}

TEST(HTTPExchange, MalformedLinesAreSkipped) {
    LoopbackServer server([](const ReceivedRequest&, ServerConnection& c) {
        c.sendChunkedHead(200);
        c.chunk("data: {not json\n\ndata: [1,2,3]\n\ndata: \"text\"\n\ndata: {\"t\": 5}\n\n");
        c.chunk("data: {\"t\": \"\xFF\xFE\"}\n\n");                    // invalid UTF-8
        c.chunk("data: {\"t\": \"" + std::string(3 << 20, 'x') + "\"}\n\n");  // beyond the line limit
        c.chunk(std::string(5000, '[') + "\n" + textEvent("ok"));
        c.endChunks();
    });
    const Answer result = run(server);
    EXPECT_FALSE(result.error);
    EXPECT_EQ(result.elements, std::vector<std::string>{"ok"});
}

TEST(HTTPExchange, UnusableKeysAndForeignHostsSendNothing) {
    LoopbackServer server([](const ReceivedRequest&, ServerConnection& c) { c.sendResponse(200, ""); });
    const auto missingKey = ProviderError::unavailable(ProviderAvailability::Reason::missingAPIKey());
    for (const std::string& bad : {std::string(), std::string("sk-abc\r\nx-evil: 1"), std::string("sk-abc\n"),
                                  std::string("sk-\tabc"), std::string("sk-a\0b", 6)}) {
        const Answer result = collect(runHTTPExchange(exchangeTo(server, 5, bad)));
        ASSERT_TRUE(result.error);
        EXPECT_EQ(*result.error, missingKey);
    }
    HTTPExchange foreign = exchangeTo(server);
    for (const std::string url : {"http://api.example.com/v1/test", "https://evil.example.org/v1/test",
                                  "https://api.example.com@evil.example.org/v1/test"}) {
        foreign.request.url = url;
        const Answer result = collect(runHTTPExchange(foreign));
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->kind, ProviderError::Kind::transport);
    }
    EXPECT_EQ(server.connections(), 0);
}

TEST(HTTPExchange, AKeyOfSpacesIsSentAsItIs) {
    LoopbackServer server([](const ReceivedRequest&, ServerConnection& c) { c.sendResponse(200, ""); });
    const Answer result = collect(runHTTPExchange(exchangeTo(server, 5, "   ")));
    EXPECT_FALSE(result.error);
    EXPECT_TRUE(result.elements.empty());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].headers.count("x-api-key"), 1u);
}

TEST(HTTPExchange, TheKeyNeverReachesAnErrorText) {
    LoopbackServer server([](const ReceivedRequest& request, ServerConnection& c) {
        c.sendResponse(500, R"({"error": {"message": "bad key )" + request.headers.at("x-api-key") + R"("}})");
    });
    const Answer result = run(server);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->message, "The API returned HTTP 500: bad key [redacted]");
}

// Keys that occur inside the replacement text, or next to each other, are each replaced
// once and the scrubbing ends.
TEST(HTTPExchange, TheKeyIsScrubbedOnceEvenWhenItOccursInTheReplacement) {
    const struct {
        std::string key;
        std::string body;
        std::string expected;
    } cases[] = {
        {"redacted", "redacted: redactedredacted", "[redacted]: [redacted][redacted]"},
        {"[redacted]", "key [redacted] and [redacted]", "key [redacted] and [redacted]"},
        {"redacted]", "x redacted] y", "x [redacted] y"},
    };
    for (const auto& c : cases) {
        LoopbackServer server([&](const ReceivedRequest&, ServerConnection& connection) {
            connection.sendResponse(500, nlohmann::json{{"error", {{"message", c.body}}}}.dump());
        });
        const Answer result = collect(runHTTPExchange(exchangeTo(server, 5, c.key)));
        ASSERT_TRUE(result.error) << c.key;
        EXPECT_EQ(result.error->message, "The API returned HTTP 500: " + c.expected) << c.key;
    }
}

TEST(EndpointPolicy, KeysGoOnlyToTheVendorOrToLoopback) {
    EXPECT_TRUE(isPermittedEndpoint("https://api.anthropic.com/v1/messages", "api.anthropic.com"));
    EXPECT_TRUE(isPermittedEndpoint("HTTPS://API.Anthropic.com:443/v1/messages", "api.anthropic.com"));
    EXPECT_TRUE(isPermittedEndpoint("http://127.0.0.1:8080/v1/messages", "api.anthropic.com"));
    EXPECT_TRUE(isPermittedEndpoint("http://[::1]:8080/v1", "api.anthropic.com"));
    EXPECT_FALSE(isPermittedEndpoint("http://api.anthropic.com/v1/messages", "api.anthropic.com"));
    EXPECT_FALSE(isPermittedEndpoint("https://api.openai.com/v1/responses", "api.anthropic.com"));
    EXPECT_FALSE(isPermittedEndpoint("https://api.anthropic.com.evil.org/v1", "api.anthropic.com"));
    EXPECT_FALSE(isPermittedEndpoint("https://user@api.anthropic.com/v1", "api.anthropic.com"));
    EXPECT_FALSE(isPermittedEndpoint("ftp://127.0.0.1/v1", "api.anthropic.com"));
    EXPECT_FALSE(isPermittedEndpoint("api.anthropic.com/v1", "api.anthropic.com"));
}
