// The settings window's widgets, offscreen: what the model tests cannot show (focus, sidebar,
// pickers' `activated`, polls following the shown pane, the confirmation badge on screen).

#include "ToneUITesting/SettingsFakes.h"

#include "ToneUI/settings/LanguageSearchList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace tone::settingstest {
namespace {

const std::string kKey = "sk-ant-api03-abcdefghijklmnopqrstuvwxyz";

QListWidgetItem* sidebarItem(SettingsWindow& window, const QString& text) {
    QListWidget* list = window.sidebar();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text && (list->item(i)->flags() & Qt::ItemIsSelectable))
            return list->item(i);
    return nullptr;
}

void open(SettingsWindow& window, const QString& section) {
    QListWidgetItem* item = sidebarItem(window, section);
    ASSERT_NE(item, nullptr) << section.toStdString();
    window.sidebar()->setCurrentItem(item);
}

template <class T>
T* findByText(QWidget* root, const QString& text) {
    for (T* w : root->findChildren<T*>())
        if (w->text() == text) return w;
    return nullptr;
}

TEST(SettingsWindowTest, KeyFieldSavesWhenItLosesFocus) {
    SettingsFixture f;
    f.timing.keySaveDelay = std::chrono::milliseconds(60'000);  // only the focus change may save
    f.settings->setPrimarySource(ModelSource::anthropic);
    SettingsWindow& window = f.window();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    open(window, "Provider");
    window.model().keys().waitForKeyring();
    QLineEdit* field = nullptr;
    for (QLineEdit* edit : window.pane(SettingsSection::provider)->findChildren<QLineEdit*>())
        if (edit->echoMode() == QLineEdit::Password && edit->isVisibleTo(&window)) field = edit;
    ASSERT_NE(field, nullptr);
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 5000));
    QTest::keyClicks(field, QString::fromStdString(kKey));
    EXPECT_EQ(f.keyring.saves(), 0);
    window.sidebar()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !field->hasFocus(); }, 5000));
    window.model().keys().waitForKeyring();
    EXPECT_EQ(f.keyring.saves(), 1);
    EXPECT_EQ(f.keyring.stored(CloudVendor::anthropic), kKey);
    // The readiness banner follows the window's own key state at once.
    EXPECT_EQ(window.model().readiness(), ProviderReadiness::ready());
}

// Each keystroke stores the path and redraws the pane; the field keeps the focus throughout, so
// keys typed to whatever has the focus all land in it.
TEST(SettingsWindowTest, AgentPathCanBeTypedWhole) {
    SettingsFixture f;
    f.settings->setPrimarySource(ModelSource::claudeCode);
    SettingsWindow& window = f.window();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    open(window, "Provider");
    window.model().agents().waitForProbes();
    QLineEdit* path = nullptr;
    for (QLineEdit* edit : window.pane(SettingsSection::provider)->findChildren<QLineEdit*>())
        if (edit->accessibleName() == "Path" && edit->isVisibleTo(&window)) path = edit;
    ASSERT_NE(path, nullptr);
    path->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return path->hasFocus(); }, 5000));
    const QString typed = "/opt/claude/bin/claude";
    for (QChar c : typed) {
        QTest::keyClick(static_cast<QWidget*>(nullptr), c.toLatin1());
        QTest::qWait(5);  // the section polls run in between
    }
    EXPECT_TRUE(path->hasFocus());
    EXPECT_EQ(path->text(), typed);
    EXPECT_EQ(f.settings->cliPaths()[CLIVendor::claudeCode], typed.toStdString());
}

TEST(SettingsWindowTest, BannerButtonMovesFocusIntoTheKeyField) {
    SettingsFixture f;
    f.settings->setPrimarySource(ModelSource::anthropic);
    SettingsWindow& window = f.window();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    open(window, "Provider");
    window.model().keys().waitForKeyring();
    QPushButton* enterKey = findByText<QPushButton>(&window, "Enter key");
    ASSERT_NE(enterKey, nullptr);
    ASSERT_TRUE(enterKey->isVisibleTo(&window));
    EXPECT_NE(findByText<QLabel>(&window, "No Anthropic key yet, so rewrites can't run."), nullptr);
    enterKey->click();
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
            auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            return edit && edit->echoMode() == QLineEdit::Password;
        },
        5000));
}

TEST(SettingsWindowTest, PollsRunOnlyWhileTheirPaneShowsAndStopOnClose) {
    SettingsFixture f;
    SettingsWindow& window = f.window();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(3 * f.timing.pollInterval.count());
    EXPECT_EQ(f.accessibilityReads, 0);
    open(window, "Provider");
    EXPECT_EQ(f.accessibilityReads, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.accessibilityReads >= 3; }, 5000));
    open(window, "General");
    const int reads = f.accessibilityReads;
    open(window, "Context");
    EXPECT_EQ(f.screenRecordingReads, 1);
    QTest::qWait(3 * f.timing.pollInterval.count());
    EXPECT_EQ(f.accessibilityReads, reads);
    window.close();
    const int screen = f.screenRecordingReads;
    QTest::qWait(3 * f.timing.pollInterval.count());
    EXPECT_EQ(f.screenRecordingReads, screen);
}

TEST(SettingsWindowTest, TurningAdvancedOffLeavesModelsAndRebuildsTheSidebar) {
    SettingsFixture f;
    f.settings->setShowsAdvancedSettings(true);
    SettingsWindow& window = f.window();
    window.show();
    EXPECT_EQ(window.sidebar()->count(), 4 + 8);
    open(window, "Models");
    EXPECT_EQ(window.model().section(), SettingsSection::models);
    f.settings->setShowsAdvancedSettings(false);
    EXPECT_EQ(window.model().section(), SettingsSection::general);
    EXPECT_EQ(window.sidebar()->count(), 3 + 6);
    EXPECT_EQ(window.sidebar()->currentItem()->text(), "General");
    EXPECT_EQ(sidebarItem(window, "Debug"), nullptr);
    f.settings->setShowsAdvancedSettings(true);  // turning it on keeps the screen
    EXPECT_EQ(window.model().section(), SettingsSection::general);
}

TEST(SettingsWindowTest, RefreshesNeverWriteAndActivatingTheShownItemStoresIt) {
    SettingsFixture f;
    f.settings->setShowsAdvancedSettings(true);
    f.settings->setPrimarySource(ModelSource::anthropic);
    const int before = f.defaults.writeCount("cloudModelsByVendor");
    SettingsWindow& window = f.window();
    window.show();
    for (const char* section : {"General", "Privacy", "Provider", "Models", "Context", "About"})
        open(window, section);
    EXPECT_EQ(f.defaults.writeCount("cloudModelsByVendor"), before);
    EXPECT_EQ(f.defaults.writeCount("bubbleEnabled"), 0);
    EXPECT_EQ(f.defaults.writeCount("toneDetection"), 0);

    QComboBox* picker = window.pane(SettingsSection::models)->findChild<QComboBox*>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->currentText(), "Opus 5");
    EXPECT_FALSE(f.settings->sourceModels()[ModelSource::anthropic]);
    Q_EMIT picker->activated(picker->currentIndex());  // the user picks the item already shown
    EXPECT_EQ(f.settings->sourceModels()[ModelSource::anthropic], "claude-opus-5");
}

TEST(SettingsWindowTest, PrivacyNoteSaysTextIsSentOnlyWhileTheMeterAsksAModel) {
    SettingsFixture f;
    f.settings->setPrimarySource(ModelSource::anthropic);
    SettingsWindow& window = f.window();
    window.show();
    open(window, "Privacy");
    QWidget* pane = window.pane(SettingsSection::privacy);
    auto shown = [&](const QString& prefix) {
        for (QLabel* label : pane->findChildren<QLabel*>())
            if (label->text().startsWith(prefix) && label->isVisibleTo(&window)) return true;
        return false;
    };
    // The meter's picker is hidden with the advanced settings; it reads with the word lists.
    EXPECT_TRUE(shown("The tone meter reads on this computer"));
    EXPECT_FALSE(shown("With the tone meter set to"));
    f.settings->setToneDetection(ToneDetectionMode::cloud);
    EXPECT_TRUE(shown("With the tone meter set to Anthropic, "));
    EXPECT_FALSE(shown("The tone meter reads on this computer"));
}

TEST(SettingsWindowTest, ContextExplanationPointsBelowOnlyAtAShownPicker) {
    SettingsFixture f;
    f.settings->setPrimarySource(ModelSource::openAI);
    SettingsWindow& window = f.window();
    window.show();
    open(window, "Context");
    QWidget* pane = window.pane(SettingsSection::context);
    auto explanation = [&] {
        for (QLabel* label : pane->findChildren<QLabel*>())
            if (label->text().startsWith("Quorvel will take a picture")) return label->text();
        return QString();
    };
    QComboBox* picker = pane->findChild<QComboBox*>();
    ASSERT_NE(picker, nullptr);
    EXPECT_FALSE(picker->isVisibleTo(&window));
    EXPECT_EQ(explanation(),
              "Quorvel will take a picture of the frontmost window and have the Anthropic API read "
              "it, so a rewrite knows what it is replying to.");
    f.settings->setPrimarySource(ModelSource::anthropic);
    EXPECT_TRUE(picker->isVisibleTo(&window));
    EXPECT_EQ(explanation(),
              "Quorvel will take a picture of the frontmost window and send it to the model below, "
              "so a rewrite knows what it is replying to.");
}

TEST(SettingsWindowTest, DebugPaneOffersAccessibilitySettingsOnlyWhereTheDesktopHasThem) {
    for (bool present : {true, false}) {
        SettingsFixture f;
        f.accessibilitySettings = present;
        f.settings->setShowsAdvancedSettings(true);
        SettingsWindow& window = f.window();
        window.show();
        open(window, "Debug");
        QPushButton* button = findByText<QPushButton>(&window, "Open Accessibility settings");
        EXPECT_EQ(button != nullptr && button->isVisibleTo(&window), present);
        for (QLabel* label : window.pane(SettingsSection::debug)->findChildren<QLabel*>())
            EXPECT_FALSE(label->text().contains("the system's own prompt"));
    }
}

TEST(SettingsWindowTest, ClearHistoryBadgeRestartsWithEachClick) {
    SettingsFixture f;
    f.timing.confirmationHold = std::chrono::milliseconds(200);
    SettingsWindow& window = f.window();
    window.show();
    open(window, "Privacy");
    QPushButton* clear = findByText<QPushButton>(&window, "Clear history now");
    ASSERT_NE(clear, nullptr);
    QLabel* badge = nullptr;
    for (QLabel* label : window.pane(SettingsSection::privacy)->findChildren<QLabel*>())
        if (label->accessibleName() == "History cleared") badge = label;
    ASSERT_NE(badge, nullptr);
    clear->click();
    EXPECT_TRUE(badge->isVisibleTo(&window));
    QTest::qWait(130);
    clear->click();
    QTest::qWait(130);  // 260 ms after the first click, 130 ms after the second
    EXPECT_TRUE(badge->isVisibleTo(&window));
    open(window, "General");
    open(window, "Privacy");
    EXPECT_TRUE(badge->isVisibleTo(&window));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !badge->isVisibleTo(&window); }, 1000));
}

TEST(SettingsWindowTest, SaveFailureLineComesAndGoes) {
    SettingsFixture f;
    SettingsWindow& window = f.window();
    window.show();
    EXPECT_FALSE(window.saveErrorLabel()->isVisibleTo(&window));
    f.defaults.failure = StorageError{"write", "settings.json",
                                      std::make_error_code(std::errc::read_only_file_system)};
    f.settings->setShowsAdvancedSettings(true);
    EXPECT_TRUE(window.saveErrorLabel()->isVisibleTo(&window));
    EXPECT_TRUE(window.saveErrorLabel()->text().startsWith("Quorvel couldn't save its settings: "));
    f.defaults.failure.reset();
    f.settings->setShowsAdvancedSettings(true);
    EXPECT_FALSE(window.saveErrorLabel()->isVisibleTo(&window));
}

TEST(SettingsWindowTest, OutsideTextIsShownPlain) {
    SettingsFixture f;
    f.settings->setAppFilter(AppFilter({{"x", "<b>Bold</b> & Co", true}}, true, true));
    SettingsWindow& window = f.window();
    window.show();
    open(window, "Apps");
    QLabel* name = findByText<QLabel>(window.pane(SettingsSection::apps), "<b>Bold</b> & Co");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
}

TEST(LanguageSearchListTest, ReturnPicksTheFirstMatchAndBlankDoesNothing) {
    app();
    std::vector<LanguageCode> picked;
    LanguageSearchList list({LanguageCode("en-gb")}, {LanguageCode("pt-br"), LanguageCode("en")},
                            nullptr);
    list.onPick = [&](const LanguageCode& code) { picked.push_back(code); };
    ASSERT_FALSE(list.matches().empty());
    EXPECT_EQ(list.matches().front(), LanguageCode("pt"));
    for (const auto& code : list.matches()) EXPECT_NE(code.base(), "en");
    QTest::keyClicks(list.searchField(), "   ");
    QTest::keyClick(list.searchField(), Qt::Key_Return);
    EXPECT_TRUE(picked.empty());
    list.searchField()->setText("fr");
    QTest::keyClick(list.searchField(), Qt::Key_Return);
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0], LanguageCode("fr"));
    list.searchField()->setText(" zzqx ");
    EXPECT_TRUE(list.matches().empty());
    EXPECT_EQ(list.noMatchLabel()->text(), "No language matches “ zzqx ”.");
}

}  // namespace
}  // namespace tone::settingstest
