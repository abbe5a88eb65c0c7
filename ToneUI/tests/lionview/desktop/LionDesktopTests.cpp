// The lion against a real X server, window manager and accessibility bus, beside a text
// application: the badge appears beside a real selection without taking focus, Escape typed
// into the application dismisses the menu and still reaches the application, a click
// elsewhere dismisses, and a click on a row rewrites the text through a fake engine.
// Runs inside run-lion-desktop-session.sh; elsewhere it is skipped.

#include "ToneCapture/AXStrategies.h"
#include "ToneCapture/AccessibilityBus.h"
#include "ToneCapture/CaptureChain.h"
#include "ToneCapture/DesktopApplications.h"
#include "ToneCapture/ReplacementChain.h"
#include "ToneCapture/SelectionProbes.h"
#include "ToneCapture/SystemAXTarget.h"
#include "ToneCapture/Workspace.h"
#include "ToneUI/lion/LionPanelController.h"

#include "../../desktop/DesktopHarness.h"
#include "../LionSamples.h"
#include "../LionViewTestSupport.h"

#include <gtest/gtest.h>

using namespace tone;
using namespace tone::desktop;

namespace {

class LionDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!qEnvironmentVariableIsSet("QUORVEL_DESKTOP_SESSION"))
            GTEST_SKIP() << "runs inside run-lion-desktop-session.sh";
        tone::testing::ensureWidgetsApplication();
        ASSERT_TRUE(bus->isTrusted()) << "the accessibility bus is not on";
        ASSERT_TRUE(fixture.start()) << "the fixture did not start";
        window = fixture.window();
        tool({"windowactivate", "--sync", window});
        model = samples::readyModel();
        LionPanelServices services;
        services.model = model.get();
        services.rewrite = [this](LionMenuRow row) { return fakeEngineRewrite(std::move(row)); };
        services.measure = [](std::string) -> QCoro::Task<ToneVerdict> {
            co_return samples::verdict(0.2, ToneVerdict::Level::calm);
        };
        services.selectionBounds = [this] { return SelectionBoundsProbe{target}.bounds(); };
        services.monitors = makeXInputMonitors();
        ASSERT_TRUE(services.monitors) << "no XInput2";
        controller = std::make_unique<LionPanelController>(
            services, [] {}, [] {}, [](ProviderReadiness) {});
    }

    // Capture through accessibility, "rewrite" in upper case, write back through accessibility.
    QCoro::Task<ApplyResult> fakeEngineRewrite(LionMenuRow row) {
        rewrittenRows.push_back(row);
        CaptureCoordinator capture{{std::make_shared<AXCaptureStrategy>(
            target, [w = workspace] { return w->frontmostContext(); })}};
        const auto outcome = co_await capture.capture();
        const auto* captured = outcome.asCaptured();
        if (captured == nullptr) co_return ApplyResult::failed(TransformError::nothingSelected());
        capturedText = captured->selection.text;
        ReplacementCoordinator replace{{std::make_shared<AXReplaceStrategy>(target, target)},
                                       [](const std::string&) {}};
        const auto replaced = co_await replace.replace(
            QString::fromStdString(capturedText).toUpper().toStdString(), captured->selection);
        co_return replaced.asReplaced() ? ApplyResult::done()
                                        : ApplyResult::failed(TransformError::replacementFailed());
    }

    std::optional<std::string> focusedSelection() {
        auto element = target->focusedElement();
        if (!element.ok()) return std::nullopt;
        auto text = target->selectedText(element.value());
        return text.ok() ? text.value() : std::nullopt;
    }

    void selectAndShowBadge() {
        ASSERT_TRUE(fixture.command("set Make this kinder please"));
        ASSERT_TRUE(fixture.command("select 0 4"));
        tool({"windowactivate", "--sync", window});
        ASSERT_TRUE(waitUntil([&] { return focusedSelection() == "Make"; }))
            << "AT-SPI does not show the selection";
        model->update("Make");
        controller->render();
        ASSERT_TRUE(
            waitUntil([&] { return controller->panel() && controller->panel()->isVisible(); }));
        pump(300);  // give the window manager its chance to move the focus, which it must not
    }

    void expectFocusAndSelectionKept() {
        EXPECT_EQ(tool({"getactivewindow"}), window);
        EXPECT_EQ(focusedSelection(), "Make");
    }

    void openMenu() {
        clickAt(controller->renderedFrame()->center());
        ASSERT_TRUE(waitUntil([&] { return model->state().asMenu() != nullptr; }))
            << "the badge did not open the menu";
        ASSERT_TRUE(
            waitUntil([&] { return !controller->hasRunningTimers(); }));  // moved into place
    }

    std::shared_ptr<DesktopApplications> applications = makeDesktopApplications();
    std::shared_ptr<Workspace> workspace = makeX11Workspace(applications);
    std::shared_ptr<AccessibilityBus> bus = std::make_shared<AccessibilityBus>();
    std::shared_ptr<SystemAXTarget> target =
        std::make_shared<SystemAXTarget>([b = bus] { return b->isTrusted(); }, workspace);
    TextFixture fixture;
    QString window;
    std::unique_ptr<LionModel> model;
    std::unique_ptr<LionPanelController> controller;
    std::vector<LionMenuRow> rewrittenRows;
    std::string capturedText;
};

TEST_F(LionDesktop, BadgeAppearsBesideTheSelectionWithoutTakingFocus) {
    selectAndShowBadge();
    const auto bounds = SelectionBoundsProbe{target}.bounds();
    ASSERT_TRUE(bounds);
    const QRectF frame = *controller->renderedFrame();
    EXPECT_NEAR(frame.right(), bounds->right(), 1.0);
    EXPECT_NEAR(frame.bottom(), bounds->top() - 6, 1.0);
    expectFocusAndSelectionKept();
}

TEST_F(LionDesktop, EscapeTypedIntoTheApplicationDismissesTheMenuAndStillReachesIt) {
    selectAndShowBadge();
    openMenu();
    expectFocusAndSelectionKept();
    const int before = fixture.command("escapes")->toInt();
    tool({"key", "Escape"});
    EXPECT_TRUE(waitUntil([&] { return model->state().isHidden(); }));
    EXPECT_TRUE(waitUntil([&] { return fixture.command("escapes")->toInt() == before + 1; }));
    EXPECT_TRUE(waitUntil(
        [&] { return controller->panel() == nullptr && !controller->hasRunningTimers(); }));
}

TEST_F(LionDesktop, AClickElsewhereDismisses) {
    selectAndShowBadge();
    openMenu();
    clickAt(QPointF(1200, 760));  // the bare desktop
    EXPECT_TRUE(waitUntil([&] { return model->state().isHidden(); }));
}

TEST_F(LionDesktop, AClickOnARowRewritesTheSelectionInTheApplication) {
    selectAndShowBadge();
    openMenu();
    const QRectF frame = *controller->renderedFrame();
    clickAt(QPointF(frame.left() + 100, frame.top() + LionMetrics::firstRowTop + 15));
    ASSERT_TRUE(waitUntil([&] { return fixture.command("get") == "MAKE this kinder please"; }))
        << fixture.command("get")->toStdString();
    ASSERT_EQ(rewrittenRows.size(), 1u);
    EXPECT_EQ(rewrittenRows[0], samples::shortRows()[0]);
    EXPECT_EQ(capturedText, "Make");  // the selection was intact after the click
    EXPECT_EQ(tool({"getactivewindow"}), window);
    EXPECT_TRUE(waitUntil([&] { return model->state().isHidden(); }));
}

}  // namespace
