// The lion against a real X server, window manager and accessibility bus, beside a text
// application: the badge appears beside a real selection without taking focus, Escape typed
// into the application dismisses the menu and still reaches the application, a click
// elsewhere dismisses, and a click on a row rewrites the text through a fake engine. The
// session runs no compositing manager, as many desktops do; one test starts xcompmgr.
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

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>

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
        services.compositing = compositing = makeX11CompositingWatch();
        ASSERT_TRUE(compositing) << "no XFixes";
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
        select("Make this kinder please", 4);
        showBadge("Make");
    }

    void select(const QString& text, int length) {
        ASSERT_TRUE(fixture.command("set " + text));
        ASSERT_TRUE(fixture.command(QStringLiteral("select 0 %1").arg(length)));
        tool({"windowactivate", "--sync", window});
        ASSERT_TRUE(waitUntil([&] {
            return focusedSelection() == text.left(length).toStdString();
        })) << "AT-SPI does not show the selection";
    }

    void showBadge(const std::string& text) {
        model->update(text);
        controller->render();
        ASSERT_TRUE(
            waitUntil([&] { return controller->panel() && controller->panel()->isVisible(); }));
        pump(300);  // give the window manager its chance to move the focus, which it must not
    }

    void expectFocusAndSelectionKept(const std::string& selected = "Make") {
        EXPECT_EQ(tool({"getactivewindow"}), window);
        EXPECT_EQ(focusedSelection(), selected);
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
    std::shared_ptr<CompositingWatch> compositing;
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

// The screen's pixels in a rectangle of global coordinates.
QImage screenPixels(const QRect& area) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

bool isBlack(QRgb pixel) {
    return qRed(pixel) < 40 && qGreen(pixel) < 40 && qBlue(pixel) < 40;
}

// Without a compositing manager the X server shows a translucent window's transparent pixels
// as black: on screen only the lion's own pixels may change. With one (xcompmgr) the glass
// and its shadow blend with what lies below; the lion follows the manager coming and going.
TEST_F(LionDesktop, WithoutACompositorOnlyTheLionIsDrawnAndWithOneItsShadowBlends) {
    ASSERT_FALSE(compositing->isCompositing()) << "the session already runs a compositor";
    const QString xcompmgr = QStandardPaths::findExecutable("xcompmgr");
    ASSERT_FALSE(xcompmgr.isEmpty()) << "install the packages of ToneUI/packages.txt";
    select("Make this kinder please", 4);
    const auto bounds = SelectionBoundsProbe{target}.bounds();
    ASSERT_TRUE(bounds);
    // Around the badge, shadow margin included, down to just above the selection (its caret
    // blinks).
    const int badgeTop = qRound(bounds->top()) - 6 - 26;
    const QRect area(qRound(bounds->right()) - 26 - 20, badgeTop - 20, 66,
                     qRound(bounds->top()) - 2 - (badgeTop - 20));
    const QImage before = screenPixels(area);
    showBadge("Make");
    pump(200);
    const QRect window = controller->panel()->geometry();
    ASSERT_EQ(window.size(), QSize(26, 26)) << "no shadow margin without a compositor";
    const QRegion outline = controller->view()->outline().translated(window.topLeft());
    QImage shown = screenPixels(area);
    int lion = 0;
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            const QPoint global = area.topLeft() + QPoint(x, y);
            if (outline.contains(global)) {
                ++lion;
                continue;
            }
            ASSERT_EQ(shown.pixel(x, y), before.pixel(x, y)) << "changed at " << x << "," << y;
        }
    }
    EXPECT_GT(lion, 400);  // most of the 26 × 26 badge
    const QPoint glass = window.topLeft() + QPoint(4, 10) - area.topLeft();
    EXPECT_GT(qGray(shown.pixel(glass)), 200) << "the glass is opaque and light";

    QProcess manager;
    manager.start(xcompmgr, {});
    ASSERT_TRUE(manager.waitForStarted(waitMs));
    const bool switched = waitUntil(
        [&] { return compositing->isCompositing() && controller->panel()->width() == 54; });
    pump(300);  // the manager's first paint
    shown = screenPixels(area);
    manager.terminate();
    manager.waitForFinished(waitMs);
    ASSERT_TRUE(switched) << "the lion did not take its shadow margin";
    // Around the glass the shadow darkens what lies below by at most its opacity (0.16):
    // nothing turns black.
    const QRect content = controller->renderedFrame()->toRect();
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            if (content.contains(area.topLeft() + QPoint(x, y))) continue;
            const QRgb was = before.pixel(x, y);
            const QRgb now = shown.pixel(x, y);
            if (isBlack(was)) continue;
            ASSERT_FALSE(isBlack(now)) << "black at " << x << "," << y;
            ASSERT_GE(qGray(now), qGray(was) * 0.75 - 4) << "too dark at " << x << "," << y;
        }
    }
    EXPECT_GT(qGray(shown.pixel(glass)), 200);

    EXPECT_TRUE(waitUntil([&] {
        return !compositing->isCompositing() && controller->panel()->width() == 26;
    })) << "the lion did not drop its margin when the compositor stopped";
    EXPECT_TRUE(waitUntil([&] {
        const QImage again = screenPixels(area);
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x)
                if (!outline.contains(area.topLeft() + QPoint(x, y)) &&
                    again.pixel(x, y) != before.pixel(x, y))
                    return false;
        return true;
    })) << "something beside the lion stayed drawn over the application";
}

// A selection near the top of the screen leaves no room above it for the menu: the menu opens
// below the selection instead of being pushed down onto it.
TEST_F(LionDesktop, TheMenuStaysOffASelectionNearTheTopOfTheScreen) {
    tool({"windowmove", "--sync", window, "200", "0"});
    const QString text = "Make this kinder please, and do it before the meeting starts";
    select(text, static_cast<int>(text.size()));
    const auto bounds = SelectionBoundsProbe{target}.bounds();
    ASSERT_TRUE(bounds);
    ASSERT_LT(bounds->top(), 6 + 186 + 8) << "the menu would fit above the selection";
    showBadge(text.toStdString());
    EXPECT_FALSE(controller->renderedFrame()->intersects(*bounds));
    openMenu();
    const QRectF menu = *controller->renderedFrame();
    EXPECT_FALSE(menu.intersects(*bounds));
    EXPECT_NEAR(menu.top(), bounds->bottom() + 6, 1.0);
    EXPECT_NEAR(menu.right(), bounds->right(), 1.0);
    expectFocusAndSelectionKept(text.toStdString());
}

}  // namespace
