// Long answers: a consumer that shows only the newest text holds one partial however many
// arrive before it looks, and an answer far longer than its draft is cut short with its back
// end stopped. A real provider against a loopback server, and scripted ones.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stop_token>
#include <thread>

#include "ToneEngine/AnthropicProvider.h"
#include "ToneEngine/RewriteEngine.h"
#include "support/AnthropicEvents.h"
#include "support/LoopbackServer.h"
#include "support/Requests.h"
#include "support/ScriptedProvider.h"
#include "support/StreamCollect.h"

using namespace tone;
using namespace tone::testing;
using nlohmann::json;

// 200 deltas of 16 KiB reach the engine before the consumer (a busy main thread) looks: the
// stream's own accounting shows it never held more than the start, one partial and the end,
// and the completed text reaches the consumer as the only handle on the answer.
TEST(LongAnswer, ALateConsumerHoldsOnlyTheNewestPartial) {
    constexpr std::size_t deltas = 200;
    constexpr std::size_t deltaBytes = 16 * 1024;
    std::string answer;
    for (std::size_t i = 0; i < deltas; ++i) answer += std::string(deltaBytes, char('a' + i % 26));

    std::promise<void> sent;
    LoopbackServer server([&](const ReceivedRequest&, ServerConnection& c) {
        c.sendChunkedHead(200);
        for (std::size_t at = 0; at < answer.size(); at += deltaBytes)
            c.chunk(anthropicTextDelta(std::string_view(answer).substr(at, deltaBytes)));
        c.chunk(sseEvent(R"({"type":"message_stop"})", "message_stop"));
        c.endChunks();
        sent.set_value();
    });
    auto provider =
        std::make_shared<AnthropicProvider>(ProviderID::anthropic, "sk-ant-test-key-123456", "m",
                                            defaultHTTPTransport(), server.baseURL(), 10.0);
    const RewriteEngine engine(provider, nullptr, std::nullopt,
                               std::make_shared<FixedDetector>("en"));
    // A draft long enough that the answer is within its limit.
    RewriteStream stream = engine.rewrite(request(std::string(answer.size() / 8, 'd')));
    stream.keepNewest([](const RewriteEvent& event) { return event.isPartial(); });
    sent.get_future().wait();

    std::optional<TextSoFar> completed;
    for (;;) {
        auto event = stream.next();
        if (auto* element = std::get_if<RewriteEvent>(&event)) {
            if (element->kind == RewriteEvent::Kind::completed) {
                EXPECT_TRUE(element->text.isOnlyHandle());  // the provider let go of it
                completed = element->text;
            }
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<StreamFinished>(event))
            << std::get<TransformError>(event).message();
        break;
    }
    ASSERT_TRUE(completed);
    EXPECT_EQ(completed->size(), answer.size());
    EXPECT_TRUE(completed->str() == answer);
    EXPECT_LE(stream.peakHeldBytes(), 3 * heldBytes(RewriteEvent{}));
}

// An answer that outgrows ten times its draft (and the floor for short drafts) is a runaway:
// it fails as cut short, without the text that broke the limit, and its back end is stopped.
TEST(LongAnswer, ARunawayAnswerIsCutShortAndItsBackEndStopped) {
    EXPECT_EQ(RewriteEngine::answerLimit(3), RewriteEngine::smallestAnswerLimitBytes);
    EXPECT_EQ(RewriteEngine::answerLimit(10'000), 100'000u);
    EXPECT_EQ(RewriteEngine::answerLimit(100'000'000), RewriteEngine::largestAnswerBytes);

    const std::string runaway(RewriteEngine::smallestAnswerLimitBytes + 1, 'x');
    Attempt looping{{"ok", runaway}, std::nullopt, true};
    auto primary =
        std::make_shared<ScriptedProvider>(ProviderID::claudeCodeCLI, std::vector{looping});
    const RewriteEngine engine(primary, nullptr, std::nullopt,
                               std::make_shared<FixedDetector>("en"));
    RewriteStream stream = engine.rewrite(request("hey"));
    // An engine that let the runaway go on would wait for it for good: give up after a while.
    std::stop_source giveUp;
    std::jthread watchdog([&giveUp](std::stop_token finished) {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        if (!wake.wait_for(lock, finished, std::chrono::seconds(10), [] { return false; }) &&
            !finished.stop_requested())
            giveUp.request_stop();
    });
    std::vector<RewriteEvent> events;
    std::optional<TransformError> error;
    for (;;) {
        auto event = stream.next(giveUp.get_token());
        if (auto* element = std::get_if<RewriteEvent>(&event))
            events.push_back(*element);
        else if (auto* failure = std::get_if<TransformError>(&event))
            error = *failure;
        if (!std::holds_alternative<RewriteEvent>(event)) break;
    }
    EXPECT_EQ(events, (std::vector{RewriteEvent::providerStarted(ProviderID::claudeCodeCLI),
                                   RewriteEvent::partial("ok")}));
    EXPECT_EQ(error, TransformError::rewriteCutShort(ProviderID::claudeCodeCLI));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!primary->sawStop() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(primary->sawStop());
}
