// The engine step's values: the choice <-> engine setting mapping, row identities, what a row
// chooses and whether it can be picked, and the first-run window's texts in their Linux words.

#include "ToneUI/onboarding/EngineChoice.h"
#include "ToneUI/onboarding/OnboardingCopy.h"
#include "ToneUITesting/OnboardingFakes.h"

#include <gtest/gtest.h>

namespace tone {
namespace {

// Each case goes out through apply and back through fromSettings, so both directions of the
// mapping are checked against the same table. A new engine needs a row here, with comesBack
// telling whether reading the setting yields a choice again.
TEST(EngineChoiceTest, MapsToAndFromTheEngineSetting) {
    struct Case {
        EngineChoice choice;
        ModelSource source;
        bool comesBack;  // the on-device engine reads back as no choice
    };
    const Case cases[] = {
        {EngineChoice::localSubscription(CLIVendor::claudeCode), ModelSource::claudeCode, true},
        {EngineChoice::localSubscription(CLIVendor::codex), ModelSource::codex, true},
        {EngineChoice::ownKey(CloudVendor::anthropic), ModelSource::anthropic, true},
        {EngineChoice::ownKey(CloudVendor::openAI), ModelSource::openAI, true},
        {EngineChoice::apple(), ModelSource::onDevice, false},
    };
    // One settings object serves all the cases, so each apply has to replace what the previous one
    // stored. The on-device case comes after openAI: its empty result shows that the earlier key
    // choice is gone, not that the settings were untouched.
    onboardingtest::OnboardingFixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.source)));
        EXPECT_EQ(c.choice.source(), c.source);
        // Must run before the two reads below, which look at the stored setting and not at the
        // choice itself.
        c.choice.apply(*f.settings);
        EXPECT_EQ(f.settings->primarySource(), c.source);
        const auto back = EngineChoice::fromSettings(*f.settings);
        if (c.comesBack)
            EXPECT_EQ(back, c.choice);
        else
            EXPECT_FALSE(back.has_value());
    }
    // Equality looks only at the payload of the case.
    EXPECT_NE(EngineChoice::ownKey(CloudVendor::anthropic),
              EngineChoice::ownKey(CloudVendor::openAI));
    // Codex and OpenAI are different engines here: the first maps to ModelSource::codex, the
    // second to ModelSource::openAI, so a subscription must not compare equal to a key.
    EXPECT_NE(EngineChoice::localSubscription(CLIVendor::codex),
              EngineChoice::ownKey(CloudVendor::openAI));
}

TEST(EngineOptionTest, RowsKeepTheirIdentityAndChooseTheirEngine) {
    using S = CLISignInStatus;
    using Reason = ProviderAvailability::Reason;
    // The two states use different ports, so the expected failure texts, which quote port 8080,
    // prove that the address is taken from the state passed in. An available state shows no
    // address at all.
    const LocalModelState answering{ProviderAvailability::available(), "http://127.0.0.1:11434/v1"};
    const auto failing = [](Reason reason) {
        return LocalModelState{ProviderAvailability::unavailable(std::move(reason)),
                               "http://127.0.0.1:8080/v1"};
    };
    struct Case {
        EngineOption option;
        std::string id;
        // Empty when the row offers nothing to choose, which in this table goes together with
        // selectable being false.
        std::optional<EngineChoice> choice;
        bool selectable;
        std::string detail;
    };
    // Of the command-line statuses only broken blocks the row; not found, signed out and still
    // unchecked can be picked, since the user can put them right afterwards. For the local model a
    // runtime problem takes precedence over language: French with modelNotReady shows the missing
    // model, not the language limit. With French and Polish on an answering model, only French is
    // named. An unknown reason is shown word for word.
    const Case cases[] = {
        {EngineOption::apple({}, answering), "apple", EngineChoice::apple(), true,
         "Free, and nothing leaves this computer. Suitable for the languages you write in."},
        {EngineOption::apple({LanguageCode("fr"), LanguageCode("pl")}, answering), "apple",
         EngineChoice::apple(), true,
         "Free, and nothing leaves this computer — but it does not handle French."},
        {EngineOption::apple({}), "apple", EngineChoice::apple(), true, "Checking…"},
        {EngineOption::apple({}, failing(Reason::deviceNotEligible())), "apple",
         EngineChoice::apple(), true,
         "Nothing answers at http://127.0.0.1:8080/v1. Start a local model runtime there (Ollama "
         "or llama.cpp's server), then come back."},
        {EngineOption::apple({LanguageCode("fr")}, failing(Reason::modelNotReady())), "apple",
         EngineChoice::apple(), true,
         "The runtime at http://127.0.0.1:8080/v1 answers, but has no model installed. Install "
         "one in it, then come back."},
        {EngineOption::apple({}, failing(Reason::unknown("Not on this computer."))), "apple",
         EngineChoice::apple(), true, "Not on this computer."},
        {EngineOption::localSubscription(CLIVendor::claudeCode, S::broken("boom")),
         "cli.claudeCode", std::nullopt, false,
         "Found, but it did not answer. Reinstalling it usually fixes that."},
        {EngineOption::localSubscription(CLIVendor::codex, S::notFound()), "cli.codex",
         EngineChoice::localSubscription(CLIVendor::codex), true,
         "Not found. If you have it, give the path to it below."},
        {EngineOption::localSubscription(CLIVendor::codex, S::signedOut()), "cli.codex",
         EngineChoice::localSubscription(CLIVendor::codex), true,
         "Found, but not signed in. Run it in a terminal and sign in, then come back."},
        {EngineOption::localSubscription(CLIVendor::claudeCode, S::signedIn("a", "Pro")),
         "cli.claudeCode", EngineChoice::localSubscription(CLIVendor::claudeCode), true,
         "Found, and you are signed in."},
        {EngineOption::localSubscription(CLIVendor::claudeCode, S::signedInWithAPIKey()),
         "cli.claudeCode", EngineChoice::localSubscription(CLIVendor::claudeCode), true,
         "Found, but signed in with an API key — this bills an API account, not your "
         "subscription."},
        {EngineOption::localSubscription(CLIVendor::claudeCode, std::nullopt), "cli.claudeCode",
         EngineChoice::localSubscription(CLIVendor::claudeCode), true, "Checking…"},
        {EngineOption::ownKey(CloudVendor::openAI), "key.openAI",
         EngineChoice::ownKey(CloudVendor::openAI), true,
         "Your key, kept in the keyring on this computer. OpenAI bills you directly."},
    };
    for (const Case& c : cases) {
        // The detail text labels a failure because ids repeat: six rows share "apple" and four
        // share "cli.claudeCode".
        SCOPED_TRACE(c.detail);
        EXPECT_EQ(c.option.id(), c.id);
        EXPECT_EQ(c.option.choice(), c.choice);
        EXPECT_EQ(c.option.isSelectable(), c.selectable);
        EXPECT_EQ(c.option.detail(), c.detail);
    }
    // A status change keeps the id but not equality; language order counts.
    const auto before = EngineOption::localSubscription(CLIVendor::codex, S::notFound());
    // The id is built without the status, so a row can still be recognised after a check finishes,
    // while the inequality reveals that its content changed.
    const auto after = EngineOption::localSubscription(CLIVendor::codex, S::signedOut());
    EXPECT_EQ(before.id(), after.id());
    EXPECT_NE(before, after);
    EXPECT_NE(EngineOption::apple({LanguageCode("fr"), LanguageCode("pl")}),
              EngineOption::apple({LanguageCode("pl"), LanguageCode("fr")}));
    // Leaving out the state means the check has not finished, which differs from a model that
    // answered even though both rows have the id "apple".
    EXPECT_NE(EngineOption::apple({}), EngineOption::apple({}, answering));

    // Ready: the local model answering with a model, an agent signed in to its subscription.
    EXPECT_TRUE(EngineOption::apple({}, answering).isReady());
    // Ready is stricter than selectable: this unchecked row can be picked, as the table above
    // shows, but does not count as ready.
    EXPECT_FALSE(EngineOption::apple({}).isReady());
    EXPECT_FALSE(EngineOption::apple({}, failing(Reason::modelNotReady())).isReady());
    EXPECT_TRUE(EngineOption::localSubscription(CLIVendor::codex, S::signedIn({}, {})).isReady());
    // Signed in, yet not to the subscription: the API account would be billed, so this status is
    // kept apart from signedIn.
    EXPECT_FALSE(
        EngineOption::localSubscription(CLIVendor::codex, S::signedInWithAPIKey()).isReady());
    EXPECT_FALSE(EngineOption::localSubscription(CLIVendor::codex, std::nullopt).isReady());
    // The row is made from the vendor alone and carries no key status, so it is selectable without
    // being ready.
    EXPECT_FALSE(EngineOption::ownKey(CloudVendor::openAI).isReady());
}

TEST(OnboardingCopyTest, TextsUseTheLinuxWords) {
    EXPECT_EQ(OnboardingCopy::appleOptionTitle, "The local model, on this computer");
    EXPECT_EQ(OnboardingCopy::cliOptionTitle(CLIVendor::codex),
              "Codex — a subscription you already pay for");
    EXPECT_EQ(OnboardingCopy::ownKeyOptionTitle(CloudVendor::anthropic), "Your own Anthropic key");
    EXPECT_EQ(OnboardingCopy::pathPrompt(CLIVendor::claudeCode), "Path to Claude Code");
    EXPECT_EQ(CloudVendorCopy::apiKeyLabel(CloudVendor::openAI), "OpenAI API key");
    // The language code is turned into its English name, "el" into Greek, before it goes into the
    // sentence.
    EXPECT_EQ(OnboardingCopy::appleCannotHandle(LanguageCode("el")),
              "The local model does not handle Greek, so it cannot rewrite what you write. "
              "Pick one of the others.");
    EXPECT_EQ(OnboardingCopy::stillOnApple(LanguageCode("fr")),
              "You are still on the local model, which does not handle French. Settings › "
              "Provider is where that changes.");
    EXPECT_EQ(OnboardingCopy::gestureSummary(), "Select text anywhere, press Ctrl+Shift+T");
    // The index counts from zero, so this is the second step. It names the same shortcut as the
    // summary above, and the two have to change together.
    EXPECT_EQ(OnboardingCopy::gestureSteps().at(1), "Press Ctrl+Shift+T.");
    EXPECT_NE(std::string(OnboardingCopy::accessExplanation).find("The system requires"),
              std::string::npos);
    // The first and last steps pin both ends of the numbering; adding or removing a step changes
    // the total in both labels.
    EXPECT_EQ(OnboardingCopy::stepLabel(OnboardingStep::access), "Step 1 of 4");
    EXPECT_EQ(OnboardingCopy::stepLabel(OnboardingStep::gesture), "Step 4 of 4");
    // Takes a zero-based index and shows it one higher: 0 becomes "1."
    EXPECT_EQ(OnboardingCopy::stepNumber(0), "1.");
    // A code the locale data cannot name is shown as it is.
    EXPECT_EQ(OnboardingCopy::appleOptionDetail({LanguageCode("qqx")}),
              "Free, and nothing leaves this computer — but it does not handle qqx.");
    // The error text is appended unchanged, without being translated into friendlier words.
    EXPECT_EQ(OnboardingCopy::keySaveFailed("keychainFailure(-25308)"),
              "Couldn't save to the keyring: keychainFailure(-25308)");
}

TEST(OnboardingCopyTest, SamplePhraseFollowsTheFirstLanguageWithOne) {
    // Looks a sentence up by its exact code, independently of the fallback rules in
    // CheckPhrase::phrase, so the expected value does not repeat the logic under test.
    const auto phraseOf = [](std::string_view code) {
        for (const auto& [language, sentence] : CheckPhrase::phrases())
            if (language.rawValue() == code) return sentence;
        // Spelled as std::string because both returns of the lambda must deduce the same type. An
        // expected code that is not in the list gives an empty sentence.
        return std::string();
    };
    struct Case {
        std::vector<std::string> languages;
        std::string code;
    };
    // Regions are dropped, whether written with a hyphen or an underscore: "uk-UA" finds "uk" and
    // "hi_IN" finds "hi". In the first case pt-BR has no phrase, so the search moves on to
    // Ukrainian; with "pt" alone, or with no languages, it ends at English. Hindi wins over German
    // because it is listed first.
    const Case cases[] = {
        {{"pt-BR", "uk-UA"}, "uk"}, {{"pt"}, "en"}, {{}, "en"}, {{"ar"}, "ar"},
        {{"hi_IN", "de"}, "hi"},
    };
    for (const Case& c : cases) {
        std::vector<LanguageCode> codes;
        for (const auto& code : c.languages) codes.emplace_back(code);
        EXPECT_EQ(CheckPhrase::phrase(codes), phraseOf(c.code)) << c.code;
    }
    // Adding or removing a phrase means updating this count.
    EXPECT_EQ(CheckPhrase::phrases().size(), 9u);
}

}  // namespace
}  // namespace tone
