// Streaming-path benchmark. A local server sends a 6,000-character rewrite as 1,500 text
// deltas in the Anthropic Messages API's event format. Measured in the same run, alternating:
//   bare   - a plain libcurl client reading the stream: first body byte to last body byte;
//   engine - RewriteEngine over AnthropicProvider: first body byte to the last `partial`
//            event received by the consumer (line splitting, JSON parsing, accumulation,
//            preamble check, two stream hand-offs between threads).
// Two server pacings: "burst" writes the events back to back; "paced" writes one event
// every 100 µs, closer to a model streaming its answer. The draft is a tenth of the answer,
// the shortest whose answer limit admits the whole answer.
// Usage: ToneEngineStreamingBenchmark [runs]; scripts/bench-units.sh runs it.

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ToneEngine/AnthropicProvider.h"
#include "ToneEngine/RewriteEngine.h"
#include "support/LoopbackServer.h"
#include "support/Requests.h"
#include "support/ScriptedProvider.h"

using namespace tone;
using namespace tone::testing;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int deltas = 1500;
constexpr int deltaLength = 4;

std::vector<std::string> streamEvents() {
    std::vector<std::string> events;
    events.push_back(sseEvent(R"({"type":"message_start","message":{"id":"msg_1","role":"assistant"}})", "message_start"));
    events.push_back(sseEvent(R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})",
                              "content_block_start"));
    for (int i = 0; i < deltas; ++i) {
        const std::string text(deltaLength, char('a' + i % 26));
        events.push_back(sseEvent(
            nlohmann::json{{"type", "content_block_delta"}, {"index", 0}, {"delta", {{"type", "text_delta"}, {"text", text}}}}
                .dump(),
            "content_block_delta"));
    }
    events.push_back(sseEvent(R"({"type":"message_stop"})", "message_stop"));
    return events;
}

struct Server {
    explicit Server(bool paced)
        : events(streamEvents()), server([this, paced](const ReceivedRequest&, ServerConnection& c) {
              c.sendChunkedHead(200);
              if (!paced) {
                  std::string all;
                  for (const std::string& e : events) all += e;
                  c.chunk(all);
              } else {
                  for (const std::string& e : events) {
                      c.chunk(e);
                      std::this_thread::sleep_for(std::chrono::microseconds(100));
                  }
              }
              c.endChunks();
          }) {}
    std::vector<std::string> events;
    LoopbackServer server;
};

struct BareTiming {
    Clock::time_point first{}, last{};
    std::size_t bytes = 0;
};

size_t bareWrite(char*, size_t size, size_t count, void* user) {
    auto& t = *static_cast<BareTiming*>(user);
    const auto now = Clock::now();
    if (t.bytes == 0) t.first = now;
    t.last = now;
    t.bytes += size * count;
    return size * count;
}

double bareRun(const std::string& url) {
    BareTiming timing;
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "{}");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, bareWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &timing);
    curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    return std::chrono::duration<double, std::micro>(timing.last - timing.first).count();
}

// Passes everything through and notes when the first body byte arrived.
class TimingTransport final : public HTTPTransport {
public:
    mutable Clock::time_point firstByte{};
    Result<Ok, HTTPFailure> post(const HTTPRequest& request, HTTPResponseHandler& handler,
                                 std::stop_token stop) const override {
        struct Relay final : HTTPResponseHandler {
            HTTPResponseHandler& inner;
            Clock::time_point& first;
            bool seen = false;
            Relay(HTTPResponseHandler& i, Clock::time_point& f) : inner(i), first(f) {}
            void onStatus(int status) override { inner.onStatus(status); }
            bool onBody(std::string_view bytes) override {
                if (!seen) first = Clock::now(), seen = true;
                return inner.onBody(bytes);
            }
        } relay(handler, firstByte);
        return real_->post(request, relay, std::move(stop));
    }

private:
    std::shared_ptr<const HTTPTransport> real_ = defaultHTTPTransport();
};

double engineRun(const std::string& baseURL, int& partials) {
    auto transport = std::make_shared<TimingTransport>();
    auto provider = std::make_shared<AnthropicProvider>(ProviderID::anthropic, "sk-ant-bench-key-000000", "m",
                                                        transport, baseURL);
    const RewriteEngine engine(provider, nullptr, std::nullopt, std::make_shared<FixedDetector>("en"));
    const std::string draft(deltas * deltaLength / RewriteEngine::answerBytesPerDraftByte, 'd');
    RewriteStream stream = engine.rewrite(request(draft));
    Clock::time_point lastPartial{};
    partials = 0;
    for (;;) {
        auto event = stream.next();
        auto* element = std::get_if<0>(&event);
        if (!element) break;
        if (element->kind == RewriteEvent::Kind::partial) {
            lastPartial = Clock::now();
            ++partials;
        }
    }
    return std::chrono::duration<double, std::micro>(lastPartial - transport->firstByte).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void measure(bool paced, int runs) {
    Server server(paced);
    std::vector<double> bare, engine;
    int partials = 0;
    for (int i = 0; i < runs + 2; ++i) {
        const double b = bareRun(server.server.baseURL() + "/v1/messages");
        const double e = engineRun(server.server.baseURL(), partials);
        if (i >= 2) bare.push_back(b), engine.push_back(e);  // two warm-up rounds
    }
    const double b = median(bare), e = median(engine);
    std::printf("%-6s  bare %9.0f us   engine %9.0f us   added %+6.1f%%   %5.2f us/event   (%d partial events)\n",
                paced ? "paced" : "burst", b, e, 100.0 * (e - b) / b, (e - b) / deltas, partials);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::printf("1,500 deltas, 6,000 characters, median of %d runs\n", runs);
    measure(false, runs);
    measure(true, runs);
    return 0;
}
