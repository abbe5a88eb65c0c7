#include "ToneEngine/ProviderReadiness.h"

#include <gtest/gtest.h>

using namespace tone;
using KeyState = ProviderReadiness::KeyState;

namespace {

struct Case {
    ModelSource source;
    bool accessibility;
    KeyState key;
    std::optional<CLISignInStatus> cli;
    ProviderReadiness expected;
};

}  // namespace

TEST(ProviderReadiness, Evaluation) {
    const std::vector<Case> cases{
        {ModelSource::anthropic, false, KeyState::absent, {}, ProviderReadiness::needsAccessibility()},
        {ModelSource::onDevice, false, KeyState::absent, {}, ProviderReadiness::needsAccessibility()},
        {ModelSource::onDevice, true, KeyState::absent, {}, ProviderReadiness::ready()},
        {ModelSource::anthropic, true, KeyState::absent, {}, ProviderReadiness::needsKey(CloudVendor::anthropic)},
        {ModelSource::openAI, true, KeyState::malformed, {}, ProviderReadiness::malformedKey(CloudVendor::openAI)},
        {ModelSource::openAI, true, KeyState::present, {}, ProviderReadiness::ready()},
        {ModelSource::anthropic, true, KeyState::unreadable, {}, ProviderReadiness::keychainUnreadable(CloudVendor::anthropic)},
        {ModelSource::codex, true, KeyState::absent, {}, ProviderReadiness::checking()},
        {ModelSource::codex, true, KeyState::absent, CLISignInStatus::signedInWithAPIKey(), ProviderReadiness::ready()},
        {ModelSource::claudeCode, true, KeyState::absent, CLISignInStatus::signedIn("a@b.c", "max"), ProviderReadiness::ready()},
        {ModelSource::claudeCode, true, KeyState::absent, CLISignInStatus::broken("x"), ProviderReadiness::cliBroken(CLIVendor::claudeCode)},
        {ModelSource::claudeCode, true, KeyState::absent, CLISignInStatus::notFound(), ProviderReadiness::cliMissing(CLIVendor::claudeCode)},
        {ModelSource::codex, true, KeyState::present, CLISignInStatus::signedOut(), ProviderReadiness::needsSignIn(CLIVendor::codex)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProviderReadiness::evaluate(c.source, c.accessibility, c.key, c.cli), c.expected)
            << rawValue(c.source) << " " << rawValue(c.key);
}

TEST(ProviderReadiness, MessagesAndActions) {
    struct Row {
        ProviderReadiness readiness;
        std::optional<std::string> message, action;
    };
    const std::vector<Row> rows{
        {ProviderReadiness::needsKey(CloudVendor::anthropic), "No Anthropic key yet, so rewrites can't run.", "Enter key"},
        {ProviderReadiness::malformedKey(CloudVendor::openAI),
         "That doesn't look like a OpenAI key. Check you pasted the whole thing, once.", "Enter key"},
        {ProviderReadiness::keychainUnreadable(CloudVendor::openAI),
         "Your OpenAI key is saved but can't be read right now. It hasn't been lost.", "Try again"},
        {ProviderReadiness::needsSignIn(CLIVendor::codex), "Codex is installed but not signed in.", "Check again"},
        {ProviderReadiness::cliMissing(CLIVendor::claudeCode), "Claude Code isn't installed, or isn't where Quorvel looked.",
         "Check again"},
        {ProviderReadiness::cliBroken(CLIVendor::claudeCode),
         "Claude Code is installed but won't run. Reinstalling usually fixes it.", "Check again"},
        {ProviderReadiness::checking(), std::nullopt, std::nullopt},
        {ProviderReadiness::ready(), std::nullopt, std::nullopt},
        {ProviderReadiness::needsAccessibility(),
         "Quorvel can't read what you select until the system gives it Accessibility access.", "Grant access"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.readiness.message(), row.message) << rawValue(row.readiness.kind);
        EXPECT_EQ(row.readiness.actionTitle(), row.action) << rawValue(row.readiness.kind);
    }
    EXPECT_TRUE(ProviderReadiness::ready().isReady());
    EXPECT_FALSE(ProviderReadiness::checking().isKnown());
    EXPECT_TRUE(ProviderReadiness::needsKey(CloudVendor::openAI).isKnown());
    EXPECT_TRUE(ProviderReadiness::needsAccessibility().isAccessibilityMissing());
    EXPECT_NE(ProviderReadiness::needsKey(CloudVendor::anthropic), ProviderReadiness::needsKey(CloudVendor::openAI));
    EXPECT_NE(ProviderReadiness::needsKey(CloudVendor::anthropic), ProviderReadiness::malformedKey(CloudVendor::anthropic));
}

TEST(ProviderReadiness, ShouldSaveKey) {
    EXPECT_FALSE(ProviderReadiness::shouldSaveKey("  \n\t", KeyState::unreadable));
    EXPECT_TRUE(ProviderReadiness::shouldSaveKey("  ", KeyState::absent));
    for (KeyState state : {KeyState::absent, KeyState::malformed, KeyState::present, KeyState::unreadable})
        EXPECT_TRUE(ProviderReadiness::shouldSaveKey("sk-ant-x", state));
}
