// The studio controller over a real lion coordinator with scripted capture and replacement.

#include "ToneUI/studio/StudioController.h"

#include "StudioTestSupport.h"
#include "ToneStorage/SettingsStore.h"
#include "ToneStorageTesting/MemoryDefaults.h"
#include "ToneUI/studio/StudioView.h"
#include "ToneUITesting/FakeSourceWindowFocus.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

using namespace tone;
using namespace tone::testing;
using tone::testdoubles::MemoryDefaults;

namespace {

// The window the fake focus reports as active while the studio opens. Tests later switch to 0x999,
// so a focus request for this value shows that the controller remembered the window from opening
// time.
constexpr SourceWindowFocus::Window sourceWindow = 0x4200007;

// Builds a controller over a real session, coordinator, settings and history, while capture,
// replacement, window focus and time are driven by the test. The callbacks append to plain
// vectors, so a test reads the outcome of an action from receipts, clipboard and settingsOpened.
class StudioControllerTest : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        settings =
            std::make_unique<SettingsStore>(defaults, std::vector{LanguageCode("en")}, AppFilter());
        // The first favourite names no tone on purpose. Choosing a starting tone therefore has to
        // skip it and go on to "formal".
        settings->setFavoriteToneIDs({ToneID{"missing"}, ToneID{"formal"}});
        history = std::make_shared<HistoryStore>(folder.path().toStdString(), 50);
        capturer = std::make_shared<ScriptedCapturer>();
        replacer = std::make_shared<ScriptedReplacer>();
        // The history switch is passed as a function that reads the settings when it is called, so
        // turning history off in the middle of a test takes effect without a new coordinator.
        coordinator = std::make_shared<LionCoordinator>(
            capturer, replacer, session, history, [this] { return settings->historyEnabled(); },
            [] { return std::chrono::system_clock::now(); }, nullptr, nullptr, [] {});
        focus = std::make_shared<FakeSourceWindowFocus>();
        // Has to be set before the studio opens, because the tests expect later focus requests to
        // name the window that was active then.
        focus->active = sourceWindow;

        StudioServices services;
        services.settings = settings.get();
        services.history = history;
        // Two tones share the id "formal". Lookups by id have to settle on the first, and the
        // title "Twin" makes a wrong pick visible in a comparison.
        services.tones = {makeTone("polite"), makeTone("formal"), makeTone("formal", "Twin")};
        services.session = session;
        services.coordinator = coordinator;
        services.selectionBounds = [] { return std::optional<QRectF>(); };
        services.pointer = [] { return QPointF(100, 100); };
        services.sourceFocus = focus;
        services.setClipboard = [this](const std::string& text) { clipboard.push_back(text); };
        // Waits inside the controller end only when a test advances the manual clock, so no test
        // depends on real time.
        services.sleep = clock.sleep();
        controller = std::make_unique<StudioController>(
            services, [this](ReceiptState receipt) { receipts.push_back(receipt); },
            [this] { ++settingsOpened; });
    }

    // The controller holds a raw pointer to the settings and callbacks that write into receipts
    // and clipboard. Those vectors are declared after it and would be destroyed first, so it is
    // released here while everything it uses is still alive.
    void TearDown() override { controller.reset(); }

    /// Opens on a fresh capture of `text` and lets the first rewrite finish with `draft`.
    void openOn(std::string text, std::string draft = "Rewritten.",
                std::optional<CaptureContext> app = CaptureContext{"Mail", "org.example.Mail"}) {
        // Rewrites are numbered over the whole test, so a second openOn must wait for and answer
        // the request after the ones already made. With one earlier call, calls is 1 and the new
        // request has index 1.
        const auto calls = rewriter->callCount();
        auto opening = start(controller->open());
        // The scripted reply needs a capture that is already waiting, hence the pump first. A
        // failed ASSERT returns from this helper only, and the calling test carries on.
        ASSERT_TRUE(pumpUntil([&] { return capturer->waiting() == 1; }));
        capturer->reply(CaptureOutcome::captured(
            CapturedSelection::unchecked(std::move(text), ReplacementHandle::unavailable(), app),
            "accessibility"));
        ASSERT_TRUE(pumpUntil([&] { return rewriter->callCount() == calls + 1; }));
        rewriter->complete(calls, std::move(draft));
        ASSERT_TRUE(pumpUntil([&] { return controller->view()->model()->result().isReady(); }));
        // Keeps the started open() alive until the fixture goes, since nothing here waits for it
        // to finish.
        opened.push_back(std::move(opening));
    }

    MemoryDefaults defaults;
    QTemporaryDir folder;
    std::unique_ptr<SettingsStore> settings;
    std::shared_ptr<HistoryStore> history;
    std::shared_ptr<ScriptedCapturer> capturer;
    std::shared_ptr<ScriptedReplacer> replacer;
    std::shared_ptr<LionCoordinator> coordinator;
    std::shared_ptr<FakeSourceWindowFocus> focus;
    ManualClock clock;
    std::unique_ptr<StudioController> controller;
    std::vector<std::string> clipboard;
    std::vector<ReceiptState> receipts;
    std::vector<StartedVoid> opened;
    int settingsOpened = 0;
};

}  // namespace

TEST_F(StudioControllerTest, NoSelectionOpensNothing) {
    // A failed capture must end open() normally, with neither a window nor a lifetime left behind.
    auto opening = start(controller->open());
    capturer->reply(CaptureOutcome::failed(CaptureError::noSelection()));
    ASSERT_TRUE(pumpUntil([&] { return opening.done(); }));
    EXPECT_FALSE(controller->window());
    EXPECT_FALSE(controller->lifetime());
}

// Covers the three steps of the choice: "missing" is skipped and "formal" found, no favourites
// gives the first tone in the list, and no tones at all gives the built-in "Softer".
TEST_F(StudioControllerTest, TheStartingToneIsTheFirstFavouriteThatNamesATone) {
    EXPECT_EQ(controller->initialTone(), makeTone("formal"));  // the first of two twins
    settings->setFavoriteToneIDs({});
    EXPECT_EQ(controller->initialTone(), makeTone("polite"));
    StudioServices bare;
    bare.settings = settings.get();
    // This controller gets only settings and empty callbacks, so initialTone() has to work without
    // any other service.
    StudioController empty(bare, {}, {});
    const Tone softer = empty.initialTone();
    EXPECT_EQ(softer.id, ToneID{"softer"});
    EXPECT_EQ(softer.title, "Softer");
    EXPECT_EQ(softer.emoji, "\U0001F60C");
}

// Each round resizes the window, closes it in a different way and checks the size of the next one:
// 700 by 400 after dismiss(), 720 by 410 after the window's own close, 600 by 360 after a second
// open. The first two also check that the coordinator forgets its selection.
TEST_F(StudioControllerTest, TheLastSizeIsRememberedAcrossEveryWayOfClosing) {
    openOn("Hello");
    EXPECT_EQ(controller->window()->size(), StudioView::defaultSize);
    EXPECT_EQ(controller->lifetime(), StudioLifetime{"Hello"});
    EXPECT_EQ(rewriter->request(0).tone, makeTone("formal"));

    controller->window()->resize(700, 400);
    controller->dismiss();  // Escape
    EXPECT_FALSE(controller->window());
    EXPECT_FALSE(controller->lifetime());
    EXPECT_FALSE(coordinator->lastSelection());

    openOn("Hello again");
    EXPECT_EQ(controller->window()->size(), QSize(700, 400));
    controller->window()->resize(720, 410);
    controller->window()->close();  // the close button
    // Closing through the window gets a turn of the event loop before the checks, whereas
    // dismiss() above is checked straight away.
    pump();
    EXPECT_FALSE(controller->window());
    EXPECT_FALSE(controller->lifetime());
    EXPECT_FALSE(coordinator->lastSelection());

    openOn("Third");
    EXPECT_EQ(controller->window()->size(), QSize(720, 410));
    controller->window()->resize(600, 360);
    // Kept for its address alone. The window behind it may be gone after the second open, so it
    // must not be dereferenced.
    QWidget* first = controller->window();
    openOn("Third");  // a second open (on the same selection) closes the first
    EXPECT_NE(controller->window(), first);
    EXPECT_EQ(controller->window()->size(), QSize(600, 360));
    EXPECT_EQ(controller->lifetime(), StudioLifetime{"Third"});
}

// The order matters: the studio closes inside replaceText(), then the source window is asked for,
// and only then does the replacer get the text. Writing while the studio still had the focus would
// aim at the wrong window.
TEST_F(StudioControllerTest, ReplaceBringsTheSourceWindowBackBeforeWriting) {
    openOn("Hello", "Hi there.");
    focus->active = 0x999;  // the studio has the focus
    controller->replaceText();
    EXPECT_FALSE(controller->window());  // closed before anything is written
    ASSERT_TRUE(pumpUntil([&] { return replacer->waiting() == 1; }));
    EXPECT_EQ(focus->requested, (std::vector<SourceWindowFocus::Window>{sourceWindow}));
    replacer->reply(ReplacementOutcome::copiedToClipboard());
    ASSERT_TRUE(pumpUntil([&] { return !receipts.empty(); }));
    // Each pair holds the new text first and the captured original second.
    EXPECT_EQ(replacer->written,
              (std::vector<std::pair<std::string, std::string>>{{"Hi there.", "Hello"}}));
    // A replacer that could only copy is reported as the fallback, yet the rewrite still counts as
    // used and gets its history entry.
    EXPECT_EQ(receipts, std::vector{ReceiptState::clipboardFallback});
    EXPECT_FALSE(coordinator->lastSelection());
    ASSERT_EQ(history->entries().size(), 1u);
}

TEST_F(StudioControllerTest, ASourceWindowThatStaysBehindGetsTheClipboardInstead) {
    openOn("Hello", "Hi there.");
    focus->active = 0x999;
    // The fake now ignores the request, so the source window never becomes active and the
    // controller has to give up waiting.
    focus->obeys = false;
    controller->replaceText();
    // Time may only move once the controller is asleep on the clock, otherwise the first steps
    // would pass before anyone waits for them.
    ASSERT_TRUE(pumpUntil([&] { return clock.sleeping() == 1; }));
    // At most 30 steps of 0.05, or 1.5 in total, and the loop stops at the first receipt. Each
    // step needs its pump so that the woken coroutine can check the focus and go back to sleep.
    for (int i = 0; i < 30 && receipts.empty(); ++i) {
        clock.advance(0.05);
        pump();
    }
    EXPECT_EQ(receipts, std::vector{ReceiptState::clipboardFallback});
    EXPECT_EQ(clipboard, std::vector<std::string>{"Hi there."});
    EXPECT_TRUE(replacer->written.empty());
    EXPECT_EQ(history->entries().size(), 1u);
    EXPECT_FALSE(coordinator->lastSelection());
}

TEST_F(StudioControllerTest, AFailedWriteLeavesTheDraftOnTheClipboardAndSaysSo) {
    openOn("Hello", "Hi there.");
    // The source window is still active here, so the write is reached without any clock steps and
    // it is the replacer itself that fails.
    controller->replaceText();
    ASSERT_TRUE(pumpUntil([&] { return replacer->waiting() == 1; }));
    replacer->reply(ReplacementOutcome::failed(CaptureError::timedOut()));
    ASSERT_TRUE(pumpUntil([&] { return !receipts.empty(); }));
    EXPECT_EQ(receipts, std::vector{ReceiptState::clipboardFallback});
    EXPECT_EQ(clipboard, std::vector<std::string>{"Hi there."});
    EXPECT_FALSE(coordinator->lastSelection());
}

TEST_F(StudioControllerTest, CopyKeepsTheStudioAndRecordsOnlyWithHistoryOn) {
    openOn("Hello", "Hi there.");
    controller->copyText();
    EXPECT_TRUE(controller->window());
    EXPECT_EQ(clipboard, std::vector<std::string>{"Hi there."});
    ASSERT_EQ(history->entries().size(), 1u);
    EXPECT_EQ(history->entries()[0].appName, "Mail");
    EXPECT_EQ(history->entries()[0].original, "Hello");
    // The second copy runs with history off, so the count has to stay at 1.
    settings->setHistoryEnabled(false);
    controller->copyText();
    EXPECT_EQ(history->entries().size(), 1u);
}

// Opening the settings and collapsing are separate actions. Collapsing also changes the stored
// preference, which plain dismissal is not asked to do here.
TEST_F(StudioControllerTest, CollapseTurnsOffTheDirectOpeningAndCloses) {
    settings->setOpensStudioDirectly(true);
    openOn("Hello");
    controller->manageLanguages();
    EXPECT_EQ(settingsOpened, 1);
    controller->collapse();
    EXPECT_FALSE(settings->opensStudioDirectly());
    EXPECT_FALSE(controller->window());
    EXPECT_FALSE(coordinator->lastSelection());
}

// With no source application there is nothing to write back to, so the button is disabled even
// though the draft is ready.
TEST_F(StudioControllerTest, WithoutASourceApplicationReplaceIsNotOffered) {
    openOn("Hello", "Hi.", std::nullopt);
    EXPECT_FALSE(controller->view()->parts().replace->isEnabled());
}
