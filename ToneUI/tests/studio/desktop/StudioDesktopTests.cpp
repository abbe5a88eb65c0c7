// The studio against a real X server, window manager and accessibility bus, beside the text
// fixture: Expand in the lion's menu opens the studio below the selection, and Replace text
// brings the fixture back to the front and writes the draft into its field through
// accessibility. Runs inside run-lion-desktop-session.sh; elsewhere it is skipped.

#include "ToneCapture/AXStrategies.h"
#include "ToneCapture/AccessibilityBus.h"
#include "ToneCapture/CaptureChain.h"
#include "ToneCapture/DesktopApplications.h"
#include "ToneCapture/ReplacementChain.h"
#include "ToneCapture/SelectionProbes.h"
#include "ToneCapture/SystemAXTarget.h"
#include "ToneCapture/Workspace.h"
#include "ToneStorageTesting/MemoryDefaults.h"
#include "ToneUI/lion/LionPanelController.h"
#include "ToneUI/studio/StudioController.h"
#include "ToneUI/studio/StudioView.h"
#include "ToneUITesting/ScriptedLionServices.h"

#include "../../desktop/DesktopHarness.h"
#include "../../lionview/LionSamples.h"
#include "../../lionview/LionViewTestSupport.h"

#include <QCursor>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tone;
using namespace tone::desktop;

namespace {

// The lion, the studio and their coordinator run here with real windows and real accessibility
// calls, while the rewrite and the tone verdict are scripted. The fixture window must be active
// with its text selected before the lion's menu opens, since capture and replacement both work on
// the focused field. Window manager, accessibility bus and fixture answer in their own time, so a
// step waits for its visible result before the next one begins. This text is the scripted rewrite,
// which takes the place of "Make" in the field.
constexpr const char* draftText = "Kindly make";

// Captures with a chain that holds the accessibility strategy alone, so a failure there is not
// hidden by some other way of reading the selection.
class AXCapturer final : public SelectionCapturing {
public:
    AXCapturer(std::shared_ptr<SystemAXTarget> target, std::shared_ptr<Workspace> workspace)
        : target_(std::move(target)), workspace_(std::move(workspace)) {}
    QCoro::Task<CaptureOutcome> capture() override {
        CaptureCoordinator chain{{std::make_shared<AXCaptureStrategy>(
            target_, [w = workspace_] { return w->frontmostContext(); })}};
        // Awaited here and not just returned: the chain is a local of this coroutine and must live
        // until its task has finished.
        co_return co_await chain.capture();
    }

private:
    std::shared_ptr<SystemAXTarget> target_;
    std::shared_ptr<Workspace> workspace_;
};

// Writes through accessibility alone, for the same reason as the capturer. The chain's text
// callback and copyToClipboard() do nothing, so this class never changes the desktop's clipboard.
class AXReplacer final : public SelectionReplacing {
public:
    AXReplacer(std::shared_ptr<SystemAXTarget> target, std::shared_ptr<Workspace> workspace)
        : target_(std::move(target)), workspace_(std::move(workspace)) {}
    QCoro::Task<ReplacementOutcome> replace(std::string text,
                                            CapturedSelection selection) override {
        ReplacementCoordinator chain{{std::make_shared<AXReplaceStrategy>(target_, target_)},
                                     [](const std::string&) {}};
        co_return co_await chain.replace(std::move(text), std::move(selection));
    }
    SelectionCheck stillSelected(const CapturedSelection& selection) override {
        // The check is built anew and called at once, so it compares the selection with the
        // focused element and front application of this moment.
        return makeCurrentSelectionCheck(
            target_, [w = workspace_] { return w->frontmostBundleIdentifier(); })(selection);
    }
    void copyToClipboard(const std::string&) override {}

private:
    std::shared_ptr<SystemAXTarget> target_;
    std::shared_ptr<Workspace> workspace_;
};

// Returns what the program wrote to standard output. A program that cannot be started gives an
// empty string, and one that runs past waitMs gives what it had written by then.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(waitMs);
    return QString::fromUtf8(process.readAllStandardOutput());
}

/// The top-left corner of a top-level window's frame as the window manager placed it: Qt's own
/// idea of it can lag behind the frame extents under a reparenting window manager.
QPoint frameOnScreen(WId window) {
    const QString id = QString::number(window);
    const QString info = run("xwininfo", {"-id", id});
    // Finds the label, a colon and a whole number that may be negative: "Absolute upper-left X:
    // 412" gives 412. A missing label gives 0.
    const auto number = [&](const char* label) {
        const QRegularExpression pattern(QString::fromLatin1(label) + R"(:\s*(-?\d+))");
        return pattern.match(info).captured(1).toInt();
    };
    // The property lists left, right, top and bottom, so the top is at index 2: "= 1, 1, 24, 1"
    // gives left 1 and top 24. A window without the property has no "=" in the output, and both
    // stay 0.
    const QStringList extents = run("xprop", {"-id", id, "_NET_FRAME_EXTENTS"})
                                    .section('=', 1)
                                    .split(',', Qt::SkipEmptyParts);
    const int left = extents.size() == 4 ? extents[0].trimmed().toInt() : 0;
    const int top = extents.size() == 4 ? extents[2].trimmed().toInt() : 0;
    // xwininfo reports the corner of the content, inside the frame. Content at (412, 330) with the
    // extents 1 and 24 means a frame at (411, 306).
    return QPoint(number("Absolute upper-left X") - left, number("Absolute upper-left Y") - top);
}

// Lets a callback that returns nothing start a coroutine. The task moves into this coroutine's own
// frame and is held there until it ends, so the caller can drop the result.
QCoro::Task<> detached(QCoro::Task<> task) {
    co_await std::move(task);
}

// The lion and the studio are given the same coordinator and the same bounds probe, so a selection
// captured through one is known to the other.
class StudioDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        // The variable marks the prepared session. Skipping here keeps the test body from running,
        // but TearDown still runs.
        if (!qEnvironmentVariableIsSet("QUORVEL_DESKTOP_SESSION"))
            GTEST_SKIP() << "runs inside run-lion-desktop-session.sh";
        tone::testing::ensureWidgetsApplication();
        workspace = makeX11Workspace(applications);
        ASSERT_TRUE(workspace) << "no X11 display";
        target = std::make_shared<SystemAXTarget>([b = bus] { return b->isTrusted(); }, workspace);
        ASSERT_TRUE(bus->isTrusted()) << "the accessibility bus is not on";
        ASSERT_TRUE(fixture.start()) << "the fixture did not start";
        window = fixture.window();
        // With --sync the command returns once the window is active.
        tool({"windowactivate", "--sync", window});

        rewriter->answerAtOnce = draftText;
        coordinator = std::make_shared<LionCoordinator>(
            std::make_shared<AXCapturer>(target, workspace),
            std::make_shared<AXReplacer>(target, workspace), session, history, [] { return false; },
            [] { return std::chrono::system_clock::now(); }, nullptr, nullptr, [] {});
        settings =
            std::make_unique<SettingsStore>(defaults, std::vector{LanguageCode("en")}, AppFilter());
        // One probe for both controllers, so the lion and the studio are placed by the same
        // measurement.
        const auto bounds = [t = target] { return SelectionBoundsProbe{t}.bounds(); };

        StudioServices studioServices;
        studioServices.settings = settings.get();
        studioServices.history = history;
        studioServices.tones = samples::tones();
        studioServices.session = session;
        studioServices.coordinator = coordinator;
        studioServices.selectionBounds = bounds;
        studioServices.pointer = [] { return QPointF(QCursor::pos()); };
        studioServices.sourceFocus = makeX11SourceWindowFocus();
        ASSERT_TRUE(studioServices.sourceFocus) << "no X11 display";
        // Clipboard writes of the studio land in a member, which lets the test prove that none
        // took place.
        studioServices.setClipboard = [this](const std::string& text) { clipboard = text; };
        studio = std::make_unique<StudioController>(
            std::move(studioServices),
            [this](ReceiptState receipt) { receipts.push_back(receipt); }, [] {});

        // The rows are fixed to samples::shortRows(). The test works out where to click from the
        // same rows, so the two must stay in step.
        lion = std::make_unique<LionModel>([] { return true; }, [] { return samples::shortRows(); },
                                           [] { return std::vector<LanguageCode>{}; },
                                           [] { return false; }, [](bool) {},
                                           [] { return ProviderReadiness::ready(); });
        LionPanelServices lionServices;
        lionServices.model = lion.get();
        lionServices.rewrite = [c = coordinator](LionMenuRow row) {
            return c->rewrite(std::move(row));
        };
        lionServices.measure = [](std::string) -> QCoro::Task<ToneVerdict> {
            co_return samples::verdict(0.2, ToneVerdict::Level::calm);
        };
        lionServices.selectionBounds = bounds;
        lionServices.monitors = makeXInputMonitors();
        // Expand calls this from a plain callback, while open() is a coroutine, hence detached().
        lionController = std::make_unique<LionPanelController>(
            lionServices, [this] { detached(studio->open()); }, [] {}, [](ProviderReadiness) {});
    }

    // The controllers go first, while the services, the model and the receipts they refer to still
    // exist. After a skipped SetUp both pointers are null and reset() does nothing.
    void TearDown() override {
        studio.reset();
        lionController.reset();
    }

    // Empty when nothing has the focus, when the text cannot be read, or when the element reports
    // no selection. A caller can therefore poll it without handling errors.
    std::optional<std::string> focusedSelection() {
        auto element = target->focusedElement();
        if (!element.ok()) return std::nullopt;
        auto text = target->selectedText(element.value());
        return text.ok() ? text.value() : std::nullopt;
    }

    /// "Make" selected in the fixture, the lion's menu open beside it.
    void openLionMenu() {
        ASSERT_TRUE(fixture.command("set Make this kinder please"));
        // Characters 0 up to 4, which is "Make".
        ASSERT_TRUE(fixture.command("select 0 4"));
        tool({"windowactivate", "--sync", window});
        // The selection reaches the accessibility bus some time after the fixture has made it.
        // Going on too early would let the capture read an old state.
        ASSERT_TRUE(waitUntil([&] { return focusedSelection() == "Make"; }))
            << "AT-SPI does not show the selection";
        // The model is told of the selection directly, so the test does not depend on when the
        // monitors would report it.
        lion->update("Make");
        lionController->render();
        ASSERT_TRUE(waitUntil(
            [&] { return lionController->panel() && lionController->panel()->isVisible(); }));
        clickAt(lionController->renderedFrame()->center());
        ASSERT_TRUE(waitUntil([&] { return lion->state().asMenu() != nullptr; }));
        // The click on a row is computed from the rendered frame, so the menu has to be at rest
        // first.
        ASSERT_TRUE(waitUntil([&] { return !lionController->hasRunningTimers(); }));
    }

    std::shared_ptr<DesktopApplications> applications = makeDesktopApplications();
    std::shared_ptr<AccessibilityBus> bus = std::make_shared<AccessibilityBus>();
    // Both need the application's X11 connection: made in SetUp.
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<SystemAXTarget> target;
    std::shared_ptr<tone::testing::ScriptedRewriter> rewriter =
        std::make_shared<tone::testing::ScriptedRewriter>();
    std::shared_ptr<RewriteSession> session = std::make_shared<RewriteSession>(rewriter);
    // Declared before the history, so the folder is removed after the store that writes into it is
    // gone.
    QTemporaryDir folder;
    std::shared_ptr<HistoryStore> history =
        std::make_shared<HistoryStore>(folder.path().toStdString(), 50);
    testdoubles::MemoryDefaults defaults;
    // The studio gets a raw pointer to this, so it is declared first and outlives the controller.
    std::unique_ptr<SettingsStore> settings;
    std::shared_ptr<LionCoordinator> coordinator;
    TextFixture fixture;
    QString window;
    std::unique_ptr<StudioController> studio;
    std::unique_ptr<LionModel> lion;
    std::unique_ptr<LionPanelController> lionController;
    std::optional<std::string> clipboard;
    std::vector<ReceiptState> receipts;
};

TEST_F(StudioDesktop, ExpandOpensTheStudioBelowTheSelectionAndReplaceWritesTheDraftBack) {
    openLionMenu();
    // Measured while the fixture still has the focus. Once the studio is open, the focused element
    // is no longer the fixture's field.
    const auto selection = SelectionBoundsProbe{target}.bounds();
    ASSERT_TRUE(selection);

    // Expand, the menu's last row.
    const QRectF menu = *lionController->renderedFrame();
    const double expandTop = LionMetrics::rowTops(samples::shortRows()).back();
    // The last row's top plus 15 points lands inside the row, not on its edge.
    clickAt(QPointF(menu.left() + 100, menu.top() + expandTop + 15));
    ASSERT_TRUE(waitUntil([&] { return studio->window() && studio->window()->isVisible(); }))
        << "Expand did not open the studio";
    ASSERT_TRUE(waitUntil([&] {
        const auto* view = studio->view();
        return view && view->model()->result().isReady() && view->model()->draft() == draftText;
    })) << "the first draft did not arrive";
    // The studio's lifetime is tied to the text it was opened for.
    EXPECT_EQ(studio->lifetime(), StudioLifetime{"Make"});
    EXPECT_TRUE(waitUntil([&] { return lion->state().isHidden(); }));

    // Beside the selection: the window's frame, as the window manager placed it, starts at the
    // selection's left edge and 10 points below it.
    const QPoint frame = frameOnScreen(studio->window()->winId());
    // A tolerance of 2 allows for rounding between the accessibility bounds and the window
    // manager's placement.
    EXPECT_NEAR(frame.x(), selection->left(), 2.0);
    EXPECT_NEAR(frame.y(), selection->bottom() + 10, 2.0);

    auto* replace = studio->view()->parts().replace;
    ASSERT_TRUE(replace->isEnabled()) << "the fixture's application was not recognised";
    // The studio has the keyboard focus: Ctrl+Return is Replace text.
    const QString studioWindow = QString::number(studio->window()->winId());
    // The key press below goes to whichever window is active, so it must wait until that is the
    // studio.
    ASSERT_TRUE(waitUntil([&] { return tool({"getactivewindow"}) == studioWindow; }))
        << "the studio did not take the focus";
    tool({"key", "ctrl+Return"});
    ASSERT_TRUE(waitUntil([&] { return !studio->window(); })) << "Replace did not close the studio";
    // The window closes before the replacement is over. The coordinator letting go of the
    // selection is the sign that it has finished.
    ASSERT_TRUE(waitUntil([&] { return !coordinator->lastSelection(); }))
        << "Replace did not finish";
    EXPECT_TRUE(receipts.empty()) << "the draft went to the clipboard";

    // "Make" gives way to the draft and the rest stays: "Kindly make this kinder please".
    const QString expected = QString::fromUtf8(draftText) + " this kinder please";
    ASSERT_TRUE(waitUntil([&] { return fixture.command("get") == expected; }))
        << fixture.command("get")->toStdString();
    EXPECT_FALSE(studio->lifetime());
    EXPECT_FALSE(clipboard);
    EXPECT_TRUE(waitUntil([&] { return tool({"getactivewindow"}) == window; }))
        << "the focus did not return to the fixture";

    // Read back through accessibility: the whole field, selected.
    ASSERT_TRUE(fixture.command("select 0 1000"));
    EXPECT_TRUE(waitUntil([&] { return focusedSelection() == expected.toStdString(); }))
        << focusedSelection().value_or("(none)");
}

}  // namespace
