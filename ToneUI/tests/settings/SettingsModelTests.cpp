// The settings window's state without widgets: key saving against a keyring that counts calls,
// readiness and its banner actions, agents, polls, confirmations, and the panes' operations.

#include "ToneUITesting/SettingsFakes.h"

#include "ToneUI/settings/ListEditors.h"
#include "ToneUI/settings/PaneLogic.h"
#include "ToneUI/settings/SettingsCopy.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace tone::settingstest {
namespace {

using KS = ProviderReadiness::KeyState;
const std::string kAnthropicKey = "sk-ant-api03-abcdefghijklmnopqrstuvwxyz";
const std::string kOtherKey = "sk-ant-api03-zyxwvutsrqponmlkjihgfedcba";

struct KeyModelTest : ::testing::Test {
    SettingsFixture f;
    KeyEntryModel& keys() { return f.model().keys(); }
    void openOnAnthropic() {
        f.settings->setPrimarySource(ModelSource::anthropic);
        f.model().windowOpened();
        f.model().setSection(SettingsSection::provider);
    }
};

TEST_F(KeyModelTest, TriggersSaveOnlyChangedText) {
    // Each trigger after an edit writes once; repeating it with the same text writes nothing.
    struct Case {
        const char* name;
        std::function<void(SettingsModel&)> trigger;
    };
    const std::vector<Case> cases{
        {"Return", [](SettingsModel& m) { m.keys().saveKey(CloudVendor::anthropic); }},
        {"focus loss", [](SettingsModel& m) { m.keys().saveKey(CloudVendor::anthropic); }},
        {"window close", [](SettingsModel& m) { m.windowClosing(); }},
        {"leaving Provider",
         [](SettingsModel& m) {
             m.setSection(SettingsSection::provider);
             m.setSection(SettingsSection::general);
         }},
        {"engine change",
         [](SettingsModel& m) { m.settings().setFallbackSource(ModelSource::openAI); }},
    };
    for (const auto& c : cases) {
        SettingsFixture fixture;
        fixture.settings->setPrimarySource(ModelSource::anthropic);
        SettingsModel& m = fixture.model();
        m.windowOpened();
        if (std::string(c.name) == "leaving Provider") m.setSection(SettingsSection::provider);
        const int before = fixture.keyring.saves();
        m.keys().edit(CloudVendor::anthropic, kAnthropicKey);
        EXPECT_TRUE(m.keys().hasPendingSave(CloudVendor::anthropic)) << c.name;
        if (std::string(c.name) == "leaving Provider")
            m.setSection(SettingsSection::general);
        else
            c.trigger(m);
        EXPECT_EQ(fixture.keyring.saves(), before + 1) << c.name;
        EXPECT_EQ(fixture.keyring.interactiveSaves(), fixture.keyring.saves()) << c.name;
        EXPECT_EQ(fixture.keyring.stored(CloudVendor::anthropic), kAnthropicKey) << c.name;
        EXPECT_FALSE(m.keys().hasPendingSave(CloudVendor::anthropic)) << c.name;
        m.keys().saveKey(CloudVendor::anthropic);
        EXPECT_EQ(fixture.keyring.saves(), before + 1) << c.name << ": unchanged text";
    }
}

TEST_F(KeyModelTest, PauseWritesOnceAfterTheLastEdit) {
    openOnAnthropic();
    keys().edit(CloudVendor::anthropic, "sk-ant");
    keys().edit(CloudVendor::anthropic, kAnthropicKey);
    EXPECT_EQ(f.keyring.saves(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.keyring.saves() == 1; }, 2000));
    EXPECT_EQ(keys().keyState(CloudVendor::anthropic), KS::present);
    QTest::qWait(2 * f.timing.keySaveDelay.count());
    EXPECT_EQ(f.keyring.saves(), 1);
}

TEST_F(KeyModelTest, LoadFillsFieldAndFocusLossWithoutTypingWritesNothing) {
    f.keyring.put(CloudVendor::anthropic, kAnthropicKey);
    openOnAnthropic();
    EXPECT_EQ(keys().text(CloudVendor::anthropic), kAnthropicKey);
    EXPECT_EQ(keys().keyState(CloudVendor::anthropic), KS::present);
    keys().saveKey(CloudVendor::anthropic);
    EXPECT_EQ(f.keyring.saves(), 0);
}

TEST_F(KeyModelTest, RemoveDeletesAtOnce) {
    f.keyring.put(CloudVendor::anthropic, kAnthropicKey);
    openOnAnthropic();
    keys().removeKey(CloudVendor::anthropic);
    EXPECT_EQ(f.keyring.saves(), 1);
    EXPECT_EQ(f.keyring.stored(CloudVendor::anthropic), std::nullopt);
    EXPECT_EQ(keys().keyState(CloudVendor::anthropic), KS::absent);
}

TEST_F(KeyModelTest, UnreadableKeyIsNeverOverwrittenByAnEmptyField) {
    f.keyring.put(CloudVendor::anthropic, kAnthropicKey);
    f.keyring.failReads = true;
    openOnAnthropic();
    EXPECT_EQ(keys().keyState(CloudVendor::anthropic), KS::unreadable);
    EXPECT_EQ(keys().error(CloudVendor::anthropic),
              "Couldn't read the saved key from the keyring. It hasn't been lost — try again.");
    keys().removeKey(CloudVendor::anthropic);
    keys().edit(CloudVendor::anthropic, "  ");
    keys().saveKey(CloudVendor::anthropic);
    EXPECT_EQ(f.keyring.saves(), 0);
    EXPECT_EQ(f.keyring.stored(CloudVendor::anthropic), kAnthropicKey);
    EXPECT_EQ(f.model().readiness(), ProviderReadiness::keychainUnreadable(CloudVendor::anthropic));
}

TEST_F(KeyModelTest, FieldNeverTypedIntoIsNotSavedBeforeTheKeyIsRead) {
    // With a slow keyring the window may lose focus before the read answers.
    f.keyring.put(CloudVendor::openAI, "sk-proj-abcdefghijklmnopqrstuvwx");
    keys().saveKey(CloudVendor::openAI);
    EXPECT_EQ(f.keyring.saves(), 0);
    EXPECT_TRUE(f.keyring.stored(CloudVendor::openAI));
}

TEST_F(KeyModelTest, FailedSaveShowsErrorAndRetriesUntilASuccessClearsIt) {
    openOnAnthropic();
    f.keyring.failSavesWith = -25308;
    keys().edit(CloudVendor::anthropic, kAnthropicKey);
    keys().saveKey(CloudVendor::anthropic);
    EXPECT_EQ(keys().error(CloudVendor::anthropic),
              "Couldn't save to the keyring: keychainFailure(-25308)");
    EXPECT_EQ(keys().text(CloudVendor::anthropic), kAnthropicKey);
    f.keyring.failSavesWith.reset();
    keys().saveKey(CloudVendor::anthropic);
    EXPECT_EQ(keys().error(CloudVendor::anthropic), std::nullopt);
    EXPECT_EQ(f.keyring.saves(), 2);
}

TEST_F(KeyModelTest, MalformedTextIsStoredWithItsSpaces) {
    openOnAnthropic();
    keys().edit(CloudVendor::anthropic, " not a key ");
    keys().saveKey(CloudVendor::anthropic);
    EXPECT_EQ(f.keyring.stored(CloudVendor::anthropic), " not a key ");
    EXPECT_EQ(f.model().readiness(), ProviderReadiness::malformedKey(CloudVendor::anthropic));
}

TEST_F(KeyModelTest, EngineChangeSavesThePendingKeyBeforeReloading) {
    openOnAnthropic();
    keys().edit(CloudVendor::anthropic, kAnthropicKey);
    f.settings->setPrimarySource(ModelSource::openAI);
    EXPECT_EQ(f.keyring.stored(CloudVendor::anthropic), kAnthropicKey);
    EXPECT_EQ(f.settings->cloudVendor(), CloudVendor::openAI);
    EXPECT_EQ(keys().keyState(CloudVendor::openAI), KS::absent);
}

TEST_F(KeyModelTest, WorkerThreadKeepsOrderAndTypingDuringASlowRead) {
    f.keyring.put(CloudVendor::anthropic, kAnthropicKey);
    f.keyring.delay = std::chrono::milliseconds(50);
    f.settings->setPrimarySource(ModelSource::anthropic);
    SettingsModel& m = f.model(true);
    m.windowOpened();
    m.keys().edit(CloudVendor::anthropic, kOtherKey);  // typed before the read answered
    m.keys().waitForKeyring();
    EXPECT_EQ(m.keys().text(CloudVendor::anthropic), kOtherKey);
    m.keys().saveKey(CloudVendor::anthropic);
    m.keys().edit(CloudVendor::anthropic, kAnthropicKey + "x");
    m.keys().saveKey(CloudVendor::anthropic);
    m.keys().waitForKeyring();
    EXPECT_EQ(f.keyring.stored(CloudVendor::anthropic), kAnthropicKey + "x");
    EXPECT_EQ(f.keyring.saves(), 2);
}

TEST(StorageFailureTest, AFailedWriteShowsOneLineUntilALaterWriteSucceeds) {
    SettingsFixture f;
    SettingsModel& m = f.model();
    QSignalSpy spy(&m, &SettingsModel::saveErrorChanged);
    EXPECT_EQ(m.saveErrorLine(), std::nullopt);
    f.defaults.failure = StorageError{"write", "/home/tester/.config/Quorvel/settings.json",
                                      std::make_error_code(std::errc::no_space_on_device)};
    f.settings->setBubbleEnabled(false);
    ASSERT_TRUE(m.saveErrorLine());
    EXPECT_TRUE(m.saveErrorLine()->starts_with("Quorvel couldn't save its settings: "));
    EXPECT_GT(m.saveErrorLine()->size(),
              std::string("Quorvel couldn't save its settings: ").size());
    f.defaults.failure.reset();
    f.settings->setBubbleEnabled(false);
    EXPECT_EQ(m.saveErrorLine(), std::nullopt);
    EXPECT_EQ(spy.count(), 2);
}

TEST(ReadinessTest, BannerActions) {
    using A = BannerAction::Kind;
    struct Case {
        ProviderReadiness readiness;
        std::optional<BannerAction> action;
    };
    const std::vector<Case> cases{
        {ProviderReadiness::needsKey(CloudVendor::anthropic),
         BannerAction{A::focusKeyField, CloudVendor::anthropic, {}}},
        {ProviderReadiness::malformedKey(CloudVendor::openAI),
         BannerAction{A::focusKeyField, CloudVendor::openAI, {}}},
        {ProviderReadiness::keychainUnreadable(CloudVendor::openAI),
         BannerAction{A::reloadKey, CloudVendor::openAI, {}}},
        {ProviderReadiness::needsSignIn(CLIVendor::codex),
         BannerAction{A::recheckAgent, {}, CLIVendor::codex}},
        {ProviderReadiness::cliMissing(CLIVendor::claudeCode),
         BannerAction{A::recheckAgent, {}, CLIVendor::claudeCode}},
        {ProviderReadiness::cliBroken(CLIVendor::codex),
         BannerAction{A::recheckAgent, {}, CLIVendor::codex}},
        {ProviderReadiness::needsAccessibility(),
         BannerAction{A::openAccessibilitySettings, {}, {}}},
        {ProviderReadiness::checking(), std::nullopt},
        {ProviderReadiness::ready(), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProviderPaneLogic::bannerAction(c.readiness), c.action)
            << rawValue(c.readiness.kind);
}

TEST(ReadinessTest, FromTheWindowsOwnState) {
    using M = ModelSource;
    struct Case {
        bool checked, granted;
        M primary;
        KS key;
        std::optional<CLISignInStatus> agent;
        ProviderReadiness expected;
    };
    const std::vector<Case> cases{
        {false, false, M::anthropic, KS::absent, {}, ProviderReadiness::checking()},
        {true, false, M::onDevice, KS::absent, {}, ProviderReadiness::needsAccessibility()},
        {true, true, M::onDevice, KS::absent, {}, ProviderReadiness::ready()},
        {true,
         true,
         M::anthropic,
         KS::absent,
         {},
         ProviderReadiness::needsKey(CloudVendor::anthropic)},
        {true, true, M::openAI, KS::present, {}, ProviderReadiness::ready()},
        {true, true, M::claudeCode, KS::absent, {}, ProviderReadiness::checking()},
        {true, true, M::codex, KS::absent, CLISignInStatus::signedOut(),
         ProviderReadiness::needsSignIn(CLIVendor::codex)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProviderPaneLogic::readiness(
                      c.checked, c.granted, c.primary, [&](CloudVendor) { return c.key; },
                      [&](CLIVendor) { return c.agent; }),
                  c.expected);
}

TEST(ReadinessTest, ResolveRunsTheAction) {
    SettingsFixture f;
    f.settings->setPrimarySource(ModelSource::anthropic);
    SettingsModel& m = f.model();
    m.windowOpened();
    m.setSection(SettingsSection::provider);
    QSignalSpy focus(&m, &SettingsModel::focusKeyFieldRequested);
    m.resolveReadiness();
    ASSERT_EQ(focus.count(), 1);
    EXPECT_EQ(focus.at(0).at(0).value<CloudVendor>(), CloudVendor::anthropic);

    f.keyring.failReads = true;
    m.keys().loadKey(CloudVendor::anthropic);
    f.keyring.failReads = false;
    f.keyring.put(CloudVendor::anthropic, kAnthropicKey);
    m.resolveReadiness();  // "Try again" reads the key again
    EXPECT_EQ(m.readiness(), ProviderReadiness::ready());
}

struct GatedProbe {
    std::mutex mutex;
    std::condition_variable_any cv;
    bool open = false;
    std::atomic<int> calls{0};
    CLISignInStatus answer = CLISignInStatus::signedIn("me", std::nullopt);
    CLISignInStatus operator()(std::stop_token stop) {
        ++calls;
        std::unique_lock lock(mutex);
        cv.wait(lock, stop, [&] { return open; });
        if (stop.stop_requested()) return CLISignInStatus::broken("It exited without answering.");
        return answer;
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        cv.notify_all();
    }
};

TEST(AgentStatusTest, LeavingThePaneMidProbeDropsTheCancelledAnswer) {
    SettingsFixture f;
    auto gate = std::make_shared<GatedProbe>();
    f.probe = [gate](CLIVendor, const std::optional<std::string>&, std::stop_token stop) {
        return (*gate)(stop);
    };
    f.settings->setPrimarySource(ModelSource::codex);
    SettingsModel& m = f.model();
    m.windowOpened();
    m.setSection(SettingsSection::provider);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate->calls.load() == 1; }, 5000));
    m.setSection(SettingsSection::general);
    m.agents().waitForProbes();
    EXPECT_EQ(m.agents().status(CLIVendor::codex), std::nullopt);

    m.agents().recheck(CLIVendor::codex);  // a re-check outlives the pane
    m.setSection(SettingsSection::provider);
    m.setSection(SettingsSection::general);
    gate->release();
    m.agents().waitForProbes();
    EXPECT_EQ(m.agents().status(CLIVendor::codex), CLISignInStatus::signedIn("me", std::nullopt));
}

TEST(AgentStatusTest, ProbesUseTheStoredPathAndEngineChangesProbeAgain) {
    SettingsFixture f;
    std::vector<std::optional<std::string>> paths;
    f.probe = [&](CLIVendor, const std::optional<std::string>& path, std::stop_token) {
        paths.push_back(path);
        return CLISignInStatus::notFound();
    };
    SettingsModel& m = f.model();
    m.windowOpened();
    f.settings->updateCLIPaths([](CLIPaths& p) { p.set(CLIVendor::claudeCode, "/opt/claude"); });
    f.settings->setPrimarySource(ModelSource::claudeCode);
    m.agents().waitForProbes();
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0], "/opt/claude");
    EXPECT_EQ(m.readiness().kind,
              ProviderReadiness::Kind::checking);  // no Accessibility reading yet
    m.setSection(SettingsSection::provider);
    m.agents().waitForProbes();
    EXPECT_EQ(m.readiness(), ProviderReadiness::cliMissing(CLIVendor::claudeCode));
}

TEST(SectionPollsTest, OnlyTheShownSectionsPollRuns) {
    SettingsFixture f;
    SettingsModel& m = f.model();
    m.windowOpened();
    EXPECT_EQ(m.polls().running(), std::nullopt);
    EXPECT_EQ(f.accessibilityReads, 0);
    m.setSection(SettingsSection::provider);
    EXPECT_EQ(f.accessibilityReads, 1);  // read at once
    EXPECT_TRUE(m.polls().accessibilityChecked());
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.accessibilityReads >= 3; }, 5000));
    m.setSection(SettingsSection::about);
    const int accessibility = f.accessibilityReads;
    EXPECT_EQ(f.updateReads, 1);
    EXPECT_FALSE(m.polls().canCheckForUpdates());
    QTest::qWait(3 * f.timing.pollInterval.count());
    EXPECT_EQ(f.accessibilityReads, accessibility);
    m.windowClosing();
    const int updates = f.updateReads;
    QTest::qWait(3 * f.timing.pollInterval.count());
    EXPECT_EQ(f.updateReads, updates);
}

TEST(ConfirmationBadgeTest, SecondConfirmationRestartsTheHoldAndKindsAreIndependent) {
    SettingsFixture f;
    f.timing.confirmationHold = std::chrono::milliseconds(150);
    SettingsModel& m = f.model();
    m.clearHistory();
    EXPECT_TRUE(m.historyCleared().isVisible());
    QTest::qWait(100);
    m.clearHistory();
    EXPECT_EQ(m.historyCleared().token(), 2);
    QTest::qWait(100);  // 200 ms after the first: still shown
    EXPECT_TRUE(m.historyCleared().isVisible());
    EXPECT_FALSE(m.diagnosticsCopied().isVisible());
    m.setSection(SettingsSection::debug);  // switching sections keeps it
    EXPECT_TRUE(m.historyCleared().isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m.historyCleared().isVisible(); }, 1000));
}

TEST(PrivacyModelTest, HistoryLimitCommitsOnlyThroughTheField) {
    SettingsFixture f;
    SettingsModel& m = f.model();
    EXPECT_EQ(m.historyLimitDraft(), "50");
    m.setHistoryLimitDraft(" 42 ");
    m.commitHistoryLimit();
    EXPECT_EQ(f.settings->historyLimit(), 42);
    EXPECT_EQ(m.historyLimitDraft(), "42");
    m.setHistoryLimitDraft("12a");
    m.commitHistoryLimit();
    EXPECT_EQ(f.settings->historyLimit(), 42);
    EXPECT_EQ(m.historyLimitDraft(), "42");
    m.setHistoryLimitDraft("80");
    f.settings->setHistoryLimit(43);  // the stepper: the typed 80 is lost
    EXPECT_EQ(m.historyLimitDraft(), "43");
}

TEST(PrivacyModelTest, ClearHistoryFailureShowsTheReasonAndNoBadge) {
    SettingsFixture f;
    SettingsModel& m = f.model();
    // A folder where the file should be cannot be removed as a file.
    std::filesystem::create_directories(f.history->file() / "child");
    m.clearHistory();
    ASSERT_TRUE(m.historyError());
    EXPECT_TRUE(m.historyError()->starts_with("Couldn't delete the history file: "));
    EXPECT_FALSE(m.historyCleared().isVisible());
    std::filesystem::remove_all(f.history->file());
    m.clearHistory();
    EXPECT_FALSE(m.historyError());
    EXPECT_TRUE(m.historyCleared().isVisible());
}

TEST(ContextModelTest, DecisionAndNote) {
    struct Case {
        bool enabled, granted;
        ModelSource primary;
        bool key;
        std::optional<std::string> stored;
        ContextDecision decision;
        std::optional<std::string> notePrefix;
    };
    const std::vector<Case> cases{
        {false, false, ModelSource::anthropic, true, {}, ContextDecision::disabledBySetting, {}},
        {true, false, ModelSource::anthropic, true, "claude-haiku-4-5",
         ContextDecision::screenRecordingDenied, "Quorvel needs Screen Recording access"},
        {true,
         true,
         ModelSource::anthropic,
         true,
         {},
         ContextDecision::noModelConfigured,
         "Choose a model below"},
        {true, true, ModelSource::anthropic, false, "claude-haiku-4-5",
         ContextDecision::noModelConfigured, "Add this provider's API key"},
        {true, true, ModelSource::openAI, true, "claude-haiku-4-5",
         ContextDecision::noModelConfigured, "Nothing here can read a picture yet"},
        {true,
         true,
         ModelSource::anthropic,
         true,
         "claude-haiku-4-5",
         ContextDecision::capture,
         {}},
    };
    for (const auto& c : cases) {
        SettingsFixture f;
        f.settings->setContextEnabled(c.enabled);
        f.screenRecording = c.granted;
        f.settings->setPrimarySource(c.primary);
        if (c.key) {
            f.keyring.put(CloudVendor::anthropic, kAnthropicKey);
            f.keyring.put(CloudVendor::openAI, "sk-proj-abcdefghijklmnopqrstuvwx");
        }
        if (c.stored)
            f.settings->updateContextModels(
                [&](SourceModels& s) { s.set(ModelSource::anthropic, c.stored); });
        SettingsModel& m = f.model();
        m.windowOpened();
        m.setSection(SettingsSection::context);
        EXPECT_EQ(m.contextDecision(), c.decision) << rawValue(c.decision);
        auto note = m.contextNote();
        EXPECT_EQ(note.has_value(), c.notePrefix.has_value()) << rawValue(c.decision);
        if (note && c.notePrefix) {
            EXPECT_TRUE(note->starts_with(*c.notePrefix)) << *note;
        }
    }
}

TEST(ContextModelTest, PickerShowsDefaultsAndUnknownIds) {
    EXPECT_EQ(ContextPaneLogic::modelSelection(ModelSource::anthropic, std::nullopt),
              "claude-haiku-4-5");
    EXPECT_EQ(ContextPaneLogic::modelSelection(ModelSource::anthropic, "gone-model"),
              "claude-opus-5");
    EXPECT_EQ(ModelsPaneLogic::selection(ModelSource::anthropic, "gone-model"), "claude-opus-5");
    EXPECT_EQ(ModelsPaneLogic::hint(ModelSource::anthropic, "gone-model"), "");
    EXPECT_EQ(ModelsPaneLogic::hint(ModelSource::anthropic, "claude-opus-5"),
              "Most capable. Best on long, subtle or unusual text — and the most expensive.");
}

TEST(GeneralModelTest, OwnAddresseesGetUniqueIdsWithinOneSession) {
    SettingsFixture f;
    SettingsModel& m = f.model();
    for (int i = 0; i < 2; ++i) {
        m.newRoleTitle = "Investor";
        m.newRoleInstruction = "The message is addressed to an investor.";
        EXPECT_TRUE(m.addCustomRole());
    }
    m.newRoleTitle = "Manager";
    m.newRoleInstruction = "x";
    EXPECT_TRUE(m.addCustomRole());
    std::vector<std::string> ids;
    for (const Role& r : f.settings->customRoles()) ids.push_back(r.id.rawValue);
    EXPECT_EQ(ids, (std::vector<std::string>{"investor", "investor-2", "manager-2"}));
    EXPECT_EQ(m.roles().size(), f.builtInRoles.size() + 3);
    m.newRoleTitle = "Nobody";
    m.newRoleInstruction = "\n";
    EXPECT_FALSE(m.addCustomRole());
    EXPECT_EQ(m.newRoleTitle, "Nobody");
}

TEST(GeneralModelTest, FourFavouriteRolesDisableTheOtherSwitchesAndUnknownIdsDoNotCount) {
    SettingsFixture f;
    SettingsModel& m = f.model();
    const Role friendRole = f.builtInRoles[3];
    f.settings->setFavoriteRoleIDs(
        {RoleID{"colleague"}, RoleID{"manager"}, RoleID{"client"}, RoleID{"gone"}});
    EXPECT_TRUE(m.isRoleSwitchEnabled(friendRole));
    m.setFavoriteRole(friendRole.id, true);
    EXPECT_FALSE(GeneralPaneLogic::isRoleLimitReached(f.settings->favoriteRoleIDs(), {}));
    EXPECT_TRUE(GeneralPaneLogic::isRoleLimitReached(f.settings->favoriteRoleIDs(), m.roles()));
    EXPECT_TRUE(m.isRoleSwitchEnabled(friendRole));  // an on switch can always turn off
    m.setFavoriteRole(RoleID{"manager"}, false);
    EXPECT_FALSE(GeneralPaneLogic::isRoleLimitReached(f.settings->favoriteRoleIDs(), m.roles()));
}

TEST(GeneralModelTest, FavouriteToneListsAndLaunchAtLogin) {
    SettingsFixture f;
    SettingsModel& m = f.model();
    f.settings->setFavoriteToneIDs({ToneID{"shorter"}, ToneID{"gone"}, ToneID{"softer"}});
    auto favs = GeneralPaneLogic::favoriteTones(f.settings->favoriteToneIDs(), f.tones);
    ASSERT_EQ(favs.size(), 2u);
    EXPECT_EQ(favs[0].id.rawValue, "shorter");
    EXPECT_EQ(GeneralPaneLogic::addableTones(f.settings->favoriteToneIDs(), f.tones).size(), 3u);
    m.moveFavoriteTone(ToneID{"softer"}, -1);
    EXPECT_EQ(f.settings->favoriteToneIDs()[1].rawValue, "softer");

    f.launchMessage = "Couldn't change this: refused";
    m.setLaunchAtLogin(true);
    EXPECT_EQ(m.launchError(), f.launchMessage);
    EXPECT_FALSE(m.launchAtLoginEnabled());
    f.launchMessage.reset();
    m.setLaunchAtLogin(true);
    EXPECT_EQ(m.launchError(), std::nullopt);
    EXPECT_TRUE(m.launchAtLoginEnabled());
}

TEST(GeneralModelTest, MenuLimitCountsRowsNotIds) {
    std::vector<Tone> tones;
    std::vector<ToneID> ids;
    for (int i = 0; i < 9; ++i) {
        tones.push_back(tone("t" + std::to_string(i)));
        ids.push_back(ToneID{"t" + std::to_string(i)});
    }
    const std::vector<ToneID> eight(ids.begin(), ids.begin() + 8);
    EXPECT_FALSE(FavoriteListEditor::isOverMenuLimit(eight, tones));
    EXPECT_TRUE(FavoriteListEditor::isOverMenuLimit(ids, tones));
    std::vector<ToneID> withUnknown = eight;
    withUnknown.push_back(ToneID{"gone"});
    EXPECT_FALSE(FavoriteListEditor::isOverMenuLimit(withUnknown, tones));
}

TEST(GeneralModelTest, AdvancedOffLeavesAdvancedScreens) {
    for (auto [from, to] : std::vector<std::pair<SettingsSection, SettingsSection>>{
             {SettingsSection::models, SettingsSection::general},
             {SettingsSection::debug, SettingsSection::general},
             {SettingsSection::context, SettingsSection::context}}) {
        SettingsFixture f;
        f.settings->setShowsAdvancedSettings(true);
        SettingsModel& m = f.model();
        m.setSection(from);
        f.settings->setShowsAdvancedSettings(false);
        EXPECT_EQ(m.section(), to);
    }
}

TEST(DebugModelTest, ResetErrorAndFreshCopy) {
    SettingsFixture f;
    SettingsModel& m = f.model();
    f.accessibility = false;
    f.resetAnswer =
        Result<Ok, AccessibilityResetError>(Failure{AccessibilityResetError::toolMissing()});
    m.resetAccessibility();
    EXPECT_EQ(m.resetError(), AccessibilityResetError::toolMissing().message());
    EXPECT_FALSE(m.polls().accessibilityGranted());
    f.resetAnswer.reset();
    m.resetAccessibility();
    EXPECT_EQ(m.resetError(), std::nullopt);

    f.snapshot.appDataPath = "/home/tester/.local/share/Quorvel";
    f.accessibility = true;
    m.copyDiagnostics();
    EXPECT_TRUE(m.debugSnapshot()->accessibilityGranted);
    EXPECT_NE(f.copied.find("Accessibility    : granted"), std::string::npos);
    EXPECT_NE(f.copied.find("App data         : ~/.local/share/Quorvel"), std::string::npos);
    EXPECT_TRUE(f.copied.ends_with("\n\nLogs: journalctl -f -t vq.Quorvel"));
    EXPECT_TRUE(m.diagnosticsCopied().isVisible());
}

TEST(AppsModelTest, AddRemoveAndSwitches) {
    SettingsFixture f;
    SettingsModel& m = f.model();
    AppListLogic& apps = m.apps();
    f.settings->setAppFilter(AppFilter(
        {{"b", "beta", true}, {"a1", "Alpha", true}, {"a2", "alpha", false}, {"b", "beta", true}},
        true, true));
    std::vector<std::string> order;
    for (const auto& a : apps.sortedApps()) order.push_back(a.bundleID);
    EXPECT_EQ(order, (std::vector<std::string>{"a1", "a2", "b", "b"}));
    apps.add({"a2", "alpha"});
    EXPECT_EQ(apps.selection(), "a2");
    EXPECT_FALSE(f.settings->appFilter().apps[2].isEnabled);  // already listed: only selected
    apps.select("b");
    apps.removeSelected();
    EXPECT_EQ(f.settings->appFilter().apps.size(), 2u);
    EXPECT_EQ(apps.selection(), std::nullopt);
    apps.add({"thunderbird", "Thunderbird"});
    EXPECT_EQ(f.settings->appFilter().apps.back(),
              (FilteredApp{"thunderbird", "Thunderbird", true}));
    auto candidates = apps.candidates(f.services().appDirectory.installedApps());
    EXPECT_EQ(candidates.size(), 2u);  // Thunderbird is listed now
    apps.setOthersEnabled(false);
    EXPECT_FALSE(f.settings->appFilter().othersEnabled);
    EXPECT_TRUE(f.settings->appFilter().skipsSearchFields);
}

}  // namespace
}  // namespace tone::settingstest
