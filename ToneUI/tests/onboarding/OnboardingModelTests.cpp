// The first-run window's model without widgets: when "Next" is enabled, how the engine rows
// are built, what is stored when, and the interleavings where a late answer must not count.

#include "ToneUITesting/OnboardingFakes.h"

#include <gtest/gtest.h>

namespace tone::onboardingtest {
namespace {

using testing::pump;
using testing::pumpUntil;
using testing::start;
using S = CLISignInStatus;

const std::string kKey = "sk-ant-api03-abcdefghijklmnopqrstuvwxyz";

EngineOption row(const OnboardingModel& model, const std::string& id) {
    for (const EngineOption& option : model.options())
        if (option.id() == id) return option;
    ADD_FAILURE() << "no row " << id;
    return EngineOption::apple({});
}

// Puts the model on the engine step with its rows built.
void toEngine(OnboardingFixture& f) {
    f.access = true;
    OnboardingModel& model = f.model();
    start(model.advance());
    ASSERT_EQ(model.step(), OnboardingStep::engine);
    start(model.refresh());
    pump();
}

TEST(OnboardingModelTest, CanAdvanceByStep) {
    struct Case {
        const char* name;
        std::function<void(OnboardingFixture&)> arrange;
        bool expected;
    };
    const auto pick = [](const char* id) {
        return [id](OnboardingFixture& f) { f.model().select(row(f.model(), id)); };
    };
    const auto agent = [](S status) {
        return [status](OnboardingFixture& f) {
            f.probeAnswer = [status](CLIVendor, const std::optional<std::string>&) {
                return status;
            };
            start(f.model().refresh());
            f.model().select(row(f.model(), "cli.claudeCode"));
        };
    };
    const Case cases[] = {
        {"access missing", [](OnboardingFixture& f) { f.model(); }, false},
        {"access granted", [](OnboardingFixture& f) { f.access = true; }, true},
        {"engine, nothing picked (a language unsupported)",
         [](OnboardingFixture& f) {
             f.onDevice = std::set<std::string>{"de"};
             toEngine(f);
         },
         false},
        {"engine, on-device", [](OnboardingFixture& f) { toEngine(f); }, true},
        {"engine, own key empty",
         [&](OnboardingFixture& f) {
             toEngine(f);
             pick("key.anthropic")(f);
         },
         false},
        {"engine, own key of spaces",
         [&](OnboardingFixture& f) {
             toEngine(f);
             pick("key.anthropic")(f);
             f.model().setKeyDraft(" \n\t ");
         },
         false},
        {"engine, own key typed",
         [&](OnboardingFixture& f) {
             toEngine(f);
             pick("key.anthropic")(f);
             f.model().setKeyDraft(kKey);
         },
         true},
        {"engine, agent signed in",
         [&](OnboardingFixture& f) { toEngine(f), agent(S::signedIn({}, {}))(f); }, true},
        {"engine, agent signed out",
         [&](OnboardingFixture& f) { toEngine(f), agent(S::signedOut())(f); }, true},
        {"engine, agent with an API key",
         [&](OnboardingFixture& f) { toEngine(f), agent(S::signedInWithAPIKey())(f); }, true},
        {"engine, agent not found",
         [&](OnboardingFixture& f) { toEngine(f), agent(S::notFound())(f); }, false},
        {"engine, agent broken (cannot be picked)",
         [&](OnboardingFixture& f) {
             f.onDevice = std::set<std::string>{"de"};
             toEngine(f);
             agent(S::broken("x"))(f);
         },
         false},
        {"check, idle",
         [](OnboardingFixture& f) {
             toEngine(f);
             start(f.model().advance());
         },
         false},
        {"check, skipped",
         [](OnboardingFixture& f) {
             toEngine(f);
             start(f.model().advance());
             f.model().skipCheck();
         },
         true},
        {"check, no tone to try",
         [](OnboardingFixture& f) {
             f.tones.clear();
             toEngine(f);
             start(f.model().advance());
         },
         true},
        {"check, failed",
         [](OnboardingFixture& f) {
             toEngine(f);
             start(f.model().advance());
             auto run = start(f.model().runCheck());
             f.rewriter->fail(0, TransformError::guardrailRefused(ProviderID::foundationModels));
             pumpUntil([&] { return run.done(); });
         },
         false},
        {"check, done",
         [](OnboardingFixture& f) {
             toEngine(f);
             start(f.model().advance());
             auto run = start(f.model().runCheck());
             f.rewriter->complete(0, "Could you finish this?");
             pumpUntil([&] { return run.done(); });
         },
         true},
        {"gesture",
         [](OnboardingFixture& f) {
             toEngine(f);
             f.model().skipEngine();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnboardingFixture f;
        c.arrange(f);
        EXPECT_EQ(f.model().canAdvance(), c.expected);
    }
}

TEST(OnboardingModelTest, BuildsTheRowsFromLanguagesAndProbes) {
    struct Case {
        const char* name;
        std::vector<std::string> languages;
        SupportedLanguages onDevice;
        ModelSource primary;
        std::vector<std::string> unsupported;
        std::optional<EngineChoice> selection;
    };
    const Case cases[] = {
        {"no known limit selects on-device",
         {"fr", "en"},
         std::nullopt,
         ModelSource::onDevice,
         {},
         EngineChoice::apple()},
        {"every language handled by code or base",
         {"en-gb", "de"},
         std::set<std::string>{"en", "de"},
         ModelSource::onDevice,
         {},
         EngineChoice::apple()},
        {"one unsupported: nothing picked",
         {"fr", "uk", "pl"},
         std::set<std::string>{"uk"},
         ModelSource::onDevice,
         {"fr", "pl"},
         std::nullopt},
        {"a stored agent is kept",
         {"en"},
         std::nullopt,
         ModelSource::codex,
         {},
         EngineChoice::localSubscription(CLIVendor::codex)},
        {"a stored API is kept",
         {"fr"},
         std::set<std::string>{"en"},
         ModelSource::openAI,
         {"fr"},
         EngineChoice::ownKey(CloudVendor::openAI)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnboardingFixture f;
        f.languages.clear();
        for (const auto& code : c.languages) f.languages.emplace_back(code);
        f.onDevice = c.onDevice;
        f.settings->setPrimarySource(c.primary);
        start(f.model().refresh());
        std::vector<std::string> unsupported;
        for (const auto& code : f.model().unsupportedByApple())
            unsupported.push_back(code.rawValue());
        EXPECT_EQ(unsupported, c.unsupported);
        EXPECT_EQ(f.model().selection(), c.selection);
        std::vector<std::string> ids;
        for (const auto& option : f.model().options()) ids.push_back(option.id());
        const std::string key = c.primary == ModelSource::openAI ? "key.openAI" : "key.anthropic";
        EXPECT_EQ(ids, (std::vector<std::string>{"apple", "cli.claudeCode", "cli.codex", key}));
        // Agents are probed one after the other, in vendor order.
        ASSERT_EQ(f.probes.size(), 2u);
        EXPECT_EQ(f.probes[0].vendor, CLIVendor::claudeCode);
        EXPECT_EQ(f.probes[1].vendor, CLIVendor::codex);
    }
}

TEST(OnboardingModelTest, ProbesTheChosenAgentAtTheTypedPathAndStoresThePath) {
    OnboardingFixture f;
    CLIPaths stored;
    stored.set(CLIVendor::codex, "/opt/codex/bin/codex");
    f.settings->setCLIPaths(stored);
    f.settings->setPrimarySource(ModelSource::claudeCode);
    start(f.model().refresh());
    // Search for the chosen agent with an empty field; the other one runs from its stored path.
    ASSERT_EQ(f.probes.size(), 2u);
    EXPECT_EQ(f.probes[0].path, std::nullopt);
    EXPECT_EQ(f.probes[1].path, "/opt/codex/bin/codex");

    f.model().setPathDraft("  /home/me/bin/claude \n");
    start(f.model().refresh());
    EXPECT_EQ(f.probes[2].path, "/home/me/bin/claude");
    EXPECT_EQ(f.settings->cliPaths()[CLIVendor::claudeCode], "/home/me/bin/claude");

    // The stored path comes into the field when its agent becomes the choice.
    f.model().select(row(f.model(), "cli.codex"));
    EXPECT_EQ(f.model().pathDraft(), "/opt/codex/bin/codex");
    f.model().select(row(f.model(), "cli.claudeCode"));
    EXPECT_EQ(f.model().pathDraft(), "/home/me/bin/claude");
}

TEST(OnboardingModelTest, StoresTheTrimmedKeyOnlyOnNext) {
    OnboardingFixture f;
    toEngine(f);
    OnboardingModel& model = f.model();
    model.select(row(model, "key.anthropic"));
    EXPECT_EQ(f.settings->primarySource(), ModelSource::anthropic);
    model.setKeyDraft("typed for anthropic");
    // Switching the vendor discards the draft and moves the engine setting.
    model.setOwnKeyVendor(CloudVendor::openAI);
    EXPECT_EQ(model.keyDraft(), "");
    EXPECT_EQ(f.settings->primarySource(), ModelSource::openAI);
    EXPECT_EQ(row(model, "key.openAI").kind, EngineOption::Kind::ownKey);
    model.setKeyDraft("  sk-abc \n");
    model.back();
    EXPECT_TRUE(f.keys.empty());
    start(model.advance());
    start(model.advance());
    ASSERT_EQ(f.keys.size(), 1u);
    EXPECT_EQ(f.keys[0].key, "sk-abc");
    EXPECT_EQ(f.keys[0].vendor, CloudVendor::openAI);
    EXPECT_EQ(model.step(), OnboardingStep::check);
}

TEST(OnboardingModelTest, AKeyTheKeyringRefusesIsReportedInTheStep) {
    OnboardingFixture f;
    f.keysWait = true;
    toEngine(f);
    OnboardingModel& model = f.model();
    model.select(row(model, "key.anthropic"));
    model.setKeyDraft(kKey);
    auto next = start(model.advance());
    // While the keyring answers (it may prompt), "Next" waits.
    EXPECT_TRUE(model.isSavingKey());
    EXPECT_FALSE(model.canAdvance());
    f.keyReplies.reply(Failure{APIKeyStoreError::keychainFailure(-25308)});
    ASSERT_TRUE(next.done());
    EXPECT_EQ(model.step(), OnboardingStep::engine);
    EXPECT_EQ(model.keyError(), "Couldn't save to the keyring: keychainFailure(-25308)");
    EXPECT_EQ(model.keyDraft(), kKey);
    // Typing again clears it; a stored key moves on.
    model.setKeyDraft(kKey + "x");
    EXPECT_FALSE(model.keyError().has_value());
    auto again = start(model.advance());
    f.keyReplies.reply(Ok{});
    EXPECT_EQ(model.step(), OnboardingStep::check);
}

TEST(OnboardingModelTest, ALateTrialAfterAChangeOfEngineDoesNotCount) {
    OnboardingFixture f;
    toEngine(f);
    OnboardingModel& model = f.model();
    start(model.advance());
    auto first = start(model.runCheck());
    ASSERT_EQ(f.rewriter->callCount(), 1u);
    EXPECT_EQ(f.rewriter->request(0).tone.id.rawValue, "softer");
    EXPECT_EQ(f.rewriter->request(0).text, "This is the third time I've asked. Just get it done.");
    // Back, another engine, Next: the trial of the old engine ends only now.
    model.back();
    model.select(row(model, "cli.codex"));
    f.probeAnswer = [](CLIVendor, const std::optional<std::string>&) {
        return S::signedIn({}, {});
    };
    start(model.refresh());
    start(model.advance());
    ASSERT_EQ(model.step(), OnboardingStep::check);
    f.rewriter->complete(0, "Rewritten by the engine no longer chosen.");
    ASSERT_TRUE(pumpUntil([&] { return first.done(); }));
    EXPECT_EQ(model.check(), CheckState::idle());
    EXPECT_FALSE(model.canAdvance());

    // A trial that ends while another step shows does not count either, nor keeps spinning.
    auto second = start(model.runCheck());
    model.skipCheck();
    start(model.advance());
    f.rewriter->complete(1, "Too late.");
    ASSERT_TRUE(pumpUntil([&] { return second.done(); }));
    model.back();
    EXPECT_EQ(model.check(), CheckState::idle());

    // The newest trial on the check step counts.
    auto third = start(model.runCheck());
    f.rewriter->complete(2, "Could you get it done?");
    ASSERT_TRUE(pumpUntil([&] { return third.done(); }));
    EXPECT_EQ(model.check(), CheckState::done("Could you get it done?"));
}

TEST(OnboardingModelTest, ShowsTheRowsAtOnceWhileTheAgentsAreChecked) {
    OnboardingFixture f;
    f.probeAnswer = nullptr;
    auto refresh = start(f.model().refresh());
    ASSERT_EQ(f.model().options().size(), 4u);
    EXPECT_EQ(row(f.model(), "apple"), EngineOption::apple({}, f.local));
    EXPECT_EQ(row(f.model(), "cli.claudeCode").detail(), "Checking…");
    EXPECT_EQ(row(f.model(), "cli.codex").status, std::nullopt);
    f.probeReplies.reply(S::signedOut());
    EXPECT_EQ(row(f.model(), "cli.claudeCode").status, S::signedOut());
    EXPECT_EQ(row(f.model(), "cli.codex").status, std::nullopt);
    f.probeReplies.reply(S::notFound());
    EXPECT_TRUE(refresh.done());
    EXPECT_EQ(row(f.model(), "cli.codex").status, S::notFound());
}

// A first run where nothing answers at the local model's address must not offer it as the
// choice, and its row must say why before the user picks.
TEST(OnboardingModelTest, PicksTheLocalModelOnlyWhenItsRuntimeAnswers) {
    using Reason = ProviderAvailability::Reason;
    struct Case {
        const char* name;
        std::optional<Reason> localProblem;
        S claude;
        S codex;
        std::optional<EngineChoice> selection;
        ModelSource primary;
    };
    const Case cases[] = {
        {"answering", std::nullopt, S::signedIn({}, {}), S::signedIn({}, {}), EngineChoice::apple(),
         ModelSource::onDevice},
        {"nothing answers: the agent signed in", Reason::deviceNotEligible(), S::notFound(),
         S::signedIn({}, {}), EngineChoice::localSubscription(CLIVendor::codex),
         ModelSource::codex},
        {"no model: the first agent signed in", Reason::modelNotReady(), S::signedIn({}, {}),
         S::signedIn({}, {}), EngineChoice::localSubscription(CLIVendor::claudeCode),
         ModelSource::claudeCode},
        {"nothing ready: the user picks", Reason::deviceNotEligible(), S::signedInWithAPIKey(),
         S::signedOut(), std::nullopt, ModelSource::onDevice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnboardingFixture f;
        if (c.localProblem)
            f.local.availability = ProviderAvailability::unavailable(*c.localProblem);
        f.probeAnswer = [&c](CLIVendor vendor, const std::optional<std::string>&) {
            return vendor == CLIVendor::codex ? c.codex : c.claude;
        };
        toEngine(f);
        EXPECT_EQ(f.model().selection(), c.selection);
        EXPECT_EQ(f.settings->primarySource(), c.primary);
        EXPECT_EQ(f.model().canAdvance(), c.selection.has_value());
        EXPECT_EQ(row(f.model(), "apple").local, f.local);
    }
}

TEST(OnboardingModelTest, TheLocalModelsRowReadsCheckingUntilItsRuntimeAnswers) {
    OnboardingFixture f;
    f.localWait = true;
    auto refresh = start(f.model().refresh());
    ASSERT_EQ(f.model().options().size(), 4u);
    EXPECT_EQ(row(f.model(), "apple").detail(), "Checking…");
    EXPECT_FALSE(f.model().selection().has_value());
    EXPECT_TRUE(f.probes.empty());
    f.localReplies.reply(LocalModelState{
        ProviderAvailability::unavailable(ProviderAvailability::Reason::deviceNotEligible()),
        "http://127.0.0.1:11434/v1"});
    EXPECT_TRUE(refresh.done());
    EXPECT_EQ(row(f.model(), "apple").detail(),
              "Nothing answers at http://127.0.0.1:11434/v1. Start a local model runtime there "
              "(Ollama or llama.cpp's server), then come back.");
    EXPECT_FALSE(f.model().selection().has_value());  // no agent found either

    // Asked again once the runtime answers, the local model becomes the choice.
    f.local.availability = ProviderAvailability::available();
    f.localWait = false;
    start(f.model().refresh());
    EXPECT_EQ(f.localChecks, 2);
    EXPECT_EQ(f.model().selection(), EngineChoice::apple());
}

TEST(OnboardingModelTest, TheNewestOfTwoOverlappingRefreshesWins) {
    OnboardingFixture f;
    f.probeAnswer = nullptr;
    auto older = start(f.model().refresh());
    auto newer = start(f.model().refresh());
    ASSERT_EQ(f.probeReplies.waiting(), 2u);
    // The older one's probe answers first, but after the newer one started.
    f.probeReplies.reply(S::broken("old answer"));
    f.probeReplies.reply(S::signedIn({}, {}));
    f.probeReplies.reply(S::signedOut());
    EXPECT_TRUE(newer.done());
    EXPECT_TRUE(older.done());
    EXPECT_EQ(row(f.model(), "cli.claudeCode").status, S::signedIn({}, {}));
    EXPECT_EQ(row(f.model(), "cli.codex").status, S::signedOut());
    EXPECT_EQ(f.probes.size(), 3u);  // the older refresh stopped after its first probe
}

TEST(OnboardingModelTest, ACancelledRefreshAssignsNothing) {
    OnboardingFixture f;
    f.probeAnswer = nullptr;
    f.languagesWait = true;
    std::stop_source appearance;
    auto refresh = start(f.model().refresh(appearance.get_token()));
    appearance.request_stop();  // the step went away
    f.languageReplies.reply(std::set<std::string>{"de"});
    EXPECT_TRUE(refresh.done());
    EXPECT_TRUE(f.model().options().empty());
    EXPECT_TRUE(f.model().unsupportedByApple().empty());
    EXPECT_TRUE(f.probes.empty());

    // Stopped while a probe runs: the probe sees the stop, and its answer is dropped.
    f.languagesWait = false;
    std::stop_source second;
    auto again = start(f.model().refresh(second.get_token()));
    ASSERT_EQ(f.probes.size(), 1u);
    const auto rowsBefore = f.model().options();
    second.request_stop();
    EXPECT_TRUE(f.probes[0].stop.stop_requested());
    f.probeReplies.reply(S::signedIn({}, {}));
    EXPECT_TRUE(again.done());
    EXPECT_EQ(f.model().options(), rowsBefore);
    EXPECT_FALSE(f.model().selection().has_value());
}

TEST(OnboardingModelTest, SkippingAndGoingBack) {
    OnboardingFixture f;
    f.languages = {LanguageCode("fr")};
    f.onDevice = std::set<std::string>{"en"};
    toEngine(f);
    OnboardingModel& model = f.model();
    ASSERT_FALSE(model.selection().has_value());
    f.settings->setPrimarySource(ModelSource::codex);
    model.skipEngine();
    EXPECT_EQ(model.step(), OnboardingStep::gesture);
    EXPECT_EQ(model.selection(), EngineChoice::apple());
    EXPECT_EQ(f.settings->primarySource(), ModelSource::onDevice);
    EXPECT_EQ(model.unsupportedLanguageNote(), LanguageCode("fr"));
    model.back();
    EXPECT_EQ(model.step(), OnboardingStep::check);
    EXPECT_TRUE(f.keys.empty());
    // Losing access sends every later step back to the first.
    model.setAccessGranted(false);
    EXPECT_EQ(model.step(), OnboardingStep::access);
}

TEST(OnboardingModelTest, OffersLaunchAtLoginOnceAndFinishesAfterARealRewrite) {
    OnboardingFixture f;
    toEngine(f);
    OnboardingModel& model = f.model();
    model.noteRewriteSeen();  // on an earlier step: remembered, not finishing
    EXPECT_EQ(f.finished, 0);
    model.skipEngine();
    model.offerLaunchAtLogin();
    EXPECT_TRUE(f.launchEnabled);
    EXPECT_EQ(f.launchChanges, 1);
    model.setLaunchAtLogin(false);
    model.offerLaunchAtLogin();
    EXPECT_FALSE(f.launchEnabled);
    EXPECT_EQ(f.launchChanges, 2);
    EXPECT_EQ(f.finished, 0);
    model.noteRewriteSeen();
    EXPECT_EQ(f.finished, 1);
    model.markIntroductionSeen();
    EXPECT_TRUE(f.settings->hasSeenIntroduction());
}

TEST(OnboardingModelTest, AFailedLaunchAtLoginChangeKeepsItsMessage) {
    OnboardingFixture f;
    f.launchMessage = "Couldn't change this: no autostart folder";
    f.model().offerLaunchAtLogin();
    EXPECT_EQ(f.model().launchError(), f.launchMessage);
    f.launchEnabled = true;
    OnboardingFixture g;
    g.launchEnabled = true;
    g.model().offerLaunchAtLogin();
    EXPECT_EQ(g.launchChanges, 0);
    EXPECT_FALSE(g.model().launchError().has_value());
}

}  // namespace
}  // namespace tone::onboardingtest
