// The rewrite engine driven by scripted providers: checks, retry, fallback and error mapping.

#include "ToneEngine/RewriteEngine.h"

#include <gtest/gtest.h>

#include "ToneEngine/AnthropicProvider.h"
#include "ToneMeterFakes.h"
#include "support/LoopbackServer.h"
#include "support/Requests.h"
#include "support/ScriptedProvider.h"
#include "support/StreamCollect.h"

using namespace tone;
using namespace tone::testing;

namespace {

using Reason = ProviderAvailability::Reason;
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

std::shared_ptr<ScriptedProvider> scripted(ProviderID id,
                                           std::vector<Attempt> attempts = {{{"ok"}, {}}}) {
    return std::make_shared<ScriptedProvider>(id, std::move(attempts));
}

std::shared_ptr<ScriptedProvider> unavailable(ProviderID id, Reason reason) {
    auto provider = scripted(id);
    provider->availability_ = ProviderAvailability::unavailable(std::move(reason));
    return provider;
}

// The local model: a language set and TokenBudget's input limit.
std::shared_ptr<ScriptedProvider> localModel(std::set<std::string> languages = {"en", "pt", "ja"},
                                             std::vector<Attempt> attempts = {{{"ok"}, {}}}) {
    auto provider = scripted(local, std::move(attempts));
    provider->supported_ = std::move(languages);
    provider->tokenBudgetLimit_ = true;
    return provider;
}

std::string graphemes(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "\xE3\x81\x82";  // one character, three bytes
    return text;
}

struct Case {
    std::string name;
    ProviderPtr primary;
    ProviderPtr fallback;
    std::optional<TransformError> fallbackUnavailable;
    TransformRequest request;
    std::optional<std::string> detected;
    Events events;
    std::optional<TransformError> error;
};

Collected<RewriteEvent, TransformError> run(const Case& c,
                                            std::shared_ptr<FixedDetector> detector = nullptr) {
    if (!detector) detector = std::make_shared<FixedDetector>(c.detected);
    const RewriteEngine engine(c.primary, c.fallback, c.fallbackUnavailable, detector);
    return collect(engine.rewrite(c.request));
}

const ProviderError refusal = ProviderError::guardrail();

}  // namespace

TEST(RewriteEngine, Scenarios) {
    const TransformError keyringLocked =
        TransformError::providerFailed(anthropic, "The keyring is locked.");
    const std::vector<Case> cases{
        {"success",
         scripted(anthropic, {{{"Hi", "Hi there"}, {}}}),
         nullptr,
         {},
         request("hey"),
         "en",
         {started(anthropic), partial("Hi"), partial("Hi there"), done("Hi there")},
         {}},
        {"empty answer completes empty",
         scripted(anthropic, {{{}, {}}}),
         nullptr,
         {},
         request("hey"),
         "en",
         {started(anthropic), done("")},
         {}},
        {"control characters but tab and line breaks are left out",
         scripted(
             anthropic,
             {{{std::string("Hi\0", 3), std::string("Hi\0 t\x01here\x1b\t\r\n\x7f", 15)}, {}}}),
         nullptr,
         {},
         request("hey"),
         "en",
         {started(anthropic), partial("Hi"), partial("Hi there\t\r\n\x7f"),
          done("Hi there\t\r\n\x7f")},
         {}},
        {"translation without a target",
         unavailable(anthropic, Reason::missingAPIKey()),
         scripted(openAI),
         {},
         request("hey", translateTone()),
         "en",
         {},
         TransformError::targetLanguageMissing()},
        {"no key, no fallback",
         std::make_shared<UnbuiltProvider>(anthropic, std::nullopt),
         nullptr,
         {},
         request("hey"),
         "en",
         {},
         TransformError::modelUnavailable(Reason::missingAPIKey())},
        {"no key, available fallback",
         std::make_shared<UnbuiltProvider>(anthropic, std::nullopt),
         scripted(openAI, {{{"Yo"}, {}}}),
         {},
         request("hey"),
         "en",
         {started(openAI), partial("Yo"), done("Yo")},
         {}},
        {"no key, fallback unbuildable",
         std::make_shared<UnbuiltProvider>(anthropic, std::nullopt),
         nullptr,
         keyringLocked,
         request("hey"),
         "en",
         {},
         keyringLocked},
        {"unreadable key, no fallback",
         std::make_shared<UnbuiltProvider>(anthropic, keyringLocked),
         nullptr,
         {},
         request("hey"),
         "en",
         {started(anthropic)},
         keyringLocked},
        {"fallback unavailable reports the primary's failure",
         unavailable(anthropic, Reason::cliNotFound()),
         unavailable(openAI, Reason::missingAPIKey()),
         {},
         request("hey"),
         "en",
         {},
         TransformError::modelUnavailable(Reason::cliNotFound())},
        {"refusal then reframed success",
         scripted(anthropic, {{{"No"}, refusal}, {{"Kind", "Kind words"}, {}}}),
         scripted(openAI),
         {},
         request("hey"),
         "en",
         {started(anthropic), partial("No"), started(anthropic), partial("Kind"),
          partial("Kind words"), done("Kind words")},
         {}},
        {"two refusals, no fallback",
         scripted(anthropic, {{{}, refusal}, {{}, refusal}}),
         nullptr,
         {},
         request("hey"),
         "en",
         {started(anthropic), started(anthropic)},
         TransformError::guardrailRefused(anthropic)},
        {"three refusals with a fallback",
         scripted(anthropic, {{{}, refusal}, {{}, refusal}}),
         scripted(openAI, {{{"x"}, refusal}}),
         {},
         request("hey"),
         "en",
         {started(anthropic), started(anthropic), started(openAI), partial("x")},
         TransformError::guardrailRefused(openAI)},
        {"rate limited",
         scripted(openAI, {{{}, ProviderError::rateLimited()}}),
         nullptr,
         {},
         request("hey"),
         "en",
         {started(openAI)},
         TransformError::providerFailed(openAI, "The service is busy. Try again shortly.")},
        {"cancelled skips the fallback",
         scripted(anthropic, {{{"a"}, ProviderError::cancelled()}}),
         scripted(openAI),
         {},
         request("hey"),
         "en",
         {started(anthropic), partial("a")},
         TransformError::cancelled()},
        {"transport failure falls back",
         scripted(anthropic, {{{"a"}, ProviderError::transport("HTTP 500")}}),
         scripted(openAI, {{{"b"}, {}}}),
         {},
         request("hey"),
         "en",
         {started(anthropic), partial("a"), started(openAI), partial("b"), done("b")},
         {}},
        {"fallback failure is mapped with its identity",
         scripted(anthropic, {{{}, ProviderError::transport("one")}}),
         scripted(openAI, {{{}, ProviderError::transport("two")}}),
         {},
         request("hey"),
         "en",
         {started(anthropic), started(openAI)},
         TransformError::providerFailed(openAI, "two")},
        {"rejected key mid-run",
         scripted(anthropic, {{{}, ProviderError::unavailable(Reason::missingAPIKey())}}),
         nullptr,
         {},
         request("hey"),
         "en",
         {started(anthropic)},
         TransformError::modelUnavailable(Reason::missingAPIKey())},
        {"context window exceeded",
         scripted(local, {{{}, ProviderError::contextWindowExceeded()}}),
         nullptr,
         {},
         request(graphemes(30)),
         "ko",
         {started(local)},
         TransformError::textTooLong(1848, 30, local)},
        {"local model: 1848 dense characters pass",
         localModel(),
         nullptr,
         {},
         request(graphemes(1848)),
         "ja",
         {started(local), partial("ok"), done("ok")},
         {}},
        {"local model: 1849 dense characters",
         localModel(),
         nullptr,
         {},
         request(graphemes(1849)),
         "ja",
         {},
         TransformError::textTooLong(1848, 1849, local)},
        {"local model: too long goes to the fallback",
         localModel(),
         scripted(openAI, {{{"f"}, {}}}),
         {},
         request(graphemes(1849)),
         "ja",
         {started(openAI), partial("f"), done("f")},
         {}},
        {"local model: unknown language has the dense limit",
         localModel(),
         nullptr,
         {},
         request(graphemes(1849)),
         std::nullopt,
         {},
         TransformError::textTooLong(1848, 1849, local)},
        {"local model: pt-br has the long limit",
         localModel(),
         nullptr,
         {},
         request(graphemes(6468)),
         "pt-br",
         {started(local), partial("ok"), done("ok")},
         {}},
        {"local model: 6469 characters of pt-br",
         localModel(),
         nullptr,
         {},
         request(graphemes(6469)),
         "pt-br",
         {},
         TransformError::textTooLong(6468, 6469, local)},
        {"local model: unsupported text language by base code",
         localModel({"en", "pt"}),
         nullptr,
         {},
         request("konnichiwa"),
         "ja-jp",
         {},
         TransformError::languageNotSupportedOnDevice(LanguageCode("ja"))},
    };
    for (const Case& c : cases) {
        const auto result = run(c);
        EXPECT_EQ(result.elements, c.events) << c.name;
        EXPECT_EQ(result.error, c.error)
            << c.name << ": " << (result.error ? result.error->message() : "none");
    }
}

TEST(RewriteEngine, RetryIsReframedAndTheFallbackRunsOnce) {
    auto primary = scripted(anthropic, {{{}, refusal}, {{}, refusal}});
    auto fallback = scripted(openAI, {{{}, refusal}});
    run({"", primary, fallback, {}, request("hey"), "en", {}, {}});
    EXPECT_EQ(primary->calls(), (std::vector<bool>{false, true}));
    EXPECT_EQ(fallback->calls(), std::vector<bool>{false});
}

TEST(RewriteEngine, TargetLanguageGateAndDetections) {
    TransformRequest toBrazil = request("hello");
    toBrazil.targetLanguage = LanguageCode("pt-BR");
    auto detector = std::make_shared<FixedDetector>("en");
    auto result = run({"", localModel({"en", "pt"}), nullptr, {}, toBrazil, {}, {}, {}}, detector);
    EXPECT_FALSE(result.error);
    EXPECT_EQ(detector->calls, 2);  // the engine's detection and the gate's

    TransformRequest toJapanese = request("hello");
    toJapanese.targetLanguage = LanguageCode("ja");
    detector = std::make_shared<FixedDetector>("en");
    result = run({"", localModel({"en", "pt"}), nullptr, {}, toJapanese, {}, {}, {}}, detector);
    EXPECT_EQ(result.error, TransformError::languageNotSupportedOnDevice(LanguageCode("ja")));
    EXPECT_EQ(detector->calls, 1);

    detector = std::make_shared<FixedDetector>("fr");
    result = run({"", scripted(anthropic), nullptr, {}, request("bonjour"), {}, {}, {}}, detector);
    EXPECT_FALSE(result.error);
    EXPECT_EQ(detector->calls, 1);  // no language set: the gate does not ask

    detector = std::make_shared<FixedDetector>("en");
    result = run({"", scripted(anthropic), nullptr, {}, request("x", translateTone()), {}, {}, {}},
                 detector);
    EXPECT_EQ(detector->calls, 0);
}

TEST(RewriteEngine, AConsumerThatStopsListeningStopsTheProvider) {
    auto primary = scripted(anthropic, {{{"first"}, {}, true}});
    auto fallback = scripted(openAI);
    const RewriteEngine engine(primary, fallback, std::nullopt,
                               std::make_shared<FixedDetector>("en"));
    {
        RewriteStream stream = engine.rewrite(request("hey"));
        EXPECT_EQ(std::get<0>(stream.next()), started(anthropic));
        EXPECT_EQ(std::get<0>(stream.next()), partial("first"));
    }  // dropped
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!primary->sawStop() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(primary->sawStop());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(fallback->calls().empty());
}

// A failed rewrite is logged whole (an agent's twenty lines of error output stay lines), with
// the selected text taken out where the agent echoed it; a cancellation is not a failure.
TEST(RewriteEngine, FailuresGoToTheJournalWholeWithoutTheSelection) {
    auto log = std::make_shared<RecordingSink>();
    Diagnostics::setSink(log);
    const std::string crash =
        "fake crash, stderr line 06 of 25\nprompt was: Send the report by noon\n"
        "fake crash, stderr line 25 of 25";
    const auto agent = ProviderID::claudeCodeCLI;
    run({"",
         scripted(agent, {{{}, ProviderError::transport(crash)}}),
         nullptr,
         {},
         request("Dear team,\nSend the report by noon"),
         "en",
         {},
         {}});
    run({"",
         scripted(agent, {{{}, ProviderError::cancelled()}}),
         nullptr,
         {},
         request("hey"),
         "en",
         {},
         {}});
    Diagnostics::setSink(std::make_shared<JournaldSink>());
    const auto lines = log->lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].category, "engine");
    EXPECT_EQ(lines[0].level, LogLevel::error);
    EXPECT_EQ(lines[0].message,
              "rewrite: claudeCodeCLI failed \u2014 fake crash, stderr line 06 of 25\n"
              "prompt was: [selection]\nfake crash, stderr line 25 of 25");
}

TEST(LanguageGate, Unsupported) {
    EXPECT_EQ(LanguageGate::unsupported({"en", "de-at", "xx"}, std::set<std::string>{"en", "de"}),
              std::vector<std::string>{"xx"});
    EXPECT_TRUE(LanguageGate::unsupported({"en", "xx"}, std::nullopt).empty());
}

TEST(TokenBudget, Limits) {
    EXPECT_EQ(TokenBudget::characterLimit("zh-hant"), 1848);
    EXPECT_EQ(TokenBudget::characterLimit("yue"), 1848);
    EXPECT_EQ(TokenBudget::characterLimit("ko_kr"), 1848);
    EXPECT_EQ(TokenBudget::characterLimit(std::nullopt), 1848);
    EXPECT_EQ(TokenBudget::characterLimit(""), 6468);
    EXPECT_EQ(TokenBudget::characterLimit("pt-br"), 6468);
    EXPECT_EQ(TokenBudget::maxOutputTokens, 4096);
}

TEST(UnbuiltProvider, AnswersAsPlaceholder) {
    const UnbuiltProvider noKey(openAI, std::nullopt);
    EXPECT_EQ(noKey.availability(), ProviderAvailability::unavailable(Reason::missingAPIKey()));
    auto answer = collect(noKey.stream(request("x"), false));
    EXPECT_TRUE(answer.elements.empty());
    EXPECT_EQ(answer.error, ProviderError::transport("No API key is configured."));
    const UnbuiltProvider broken(openAI,
                                 TransformError::providerFailed(openAI, "Keyring said no."));
    EXPECT_EQ(broken.availability(), ProviderAvailability::available());
    EXPECT_EQ(collect(broken.stream(request("x"), true)).error,
              ProviderError::transport("Keyring said no."));
}

TEST(RewriteEngine, DroppingTheRewriteAbortsTheHTTPTransfer) {
    std::atomic<bool> sawClose{false};
    {
        LoopbackServer server([&](const ReceivedRequest&, ServerConnection& c) {
            c.sendChunkedHead(200);
            c.chunk(sseEvent(
                R"({"type":"content_block_delta","delta":{"type":"text_delta","text":"Hel"}})"));
            sawClose = c.waitForClientClose(5);
        });
        auto provider =
            std::make_shared<AnthropicProvider>(anthropic, "sk-ant-test-key-123456", "m",
                                                defaultHTTPTransport(), server.baseURL(), 30.0);
        const RewriteEngine engine(provider, scripted(openAI), std::nullopt,
                                   std::make_shared<FixedDetector>("en"));
        RewriteStream stream = engine.rewrite(request("hello"));
        EXPECT_EQ(std::get<0>(stream.next()), started(anthropic));
        EXPECT_EQ(std::get<0>(stream.next()), partial("Hel"));
        stream.cancel();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (!sawClose && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_TRUE(sawClose);
    }
    EXPECT_TRUE(sawClose);
}
