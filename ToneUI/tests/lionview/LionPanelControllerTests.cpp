// The panel controller offscreen, with fake global monitors and scripted services: where the
// window lands, which monitors exist in which state, what clicks start, and that no timer or
// animation is left running once the lion is hidden.

#include "LionSamples.h"
#include "LionViewTestSupport.h"

#include "ToneUI/lion/LionPanelController.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tone;
using namespace tone::testing;

namespace {

class FakeMonitors : public GlobalInputMonitors {
public:
    struct Token : InputMonitorToken {
        std::shared_ptr<int> count;
        explicit Token(std::shared_ptr<int> c) : count(std::move(c)) { ++*count; }
        ~Token() override { --*count; }
    };
    std::shared_ptr<int> escapes = std::make_shared<int>(0);
    std::shared_ptr<int> presses = std::make_shared<int>(0);
    std::function<void()> escape;
    std::function<void(QPointF)> press;

    std::unique_ptr<InputMonitorToken> addEscapeMonitor(std::function<void()> handler) override {
        escape = std::move(handler);
        return std::make_unique<Token>(escapes);
    }
    std::unique_ptr<InputMonitorToken> addMousePressMonitor(
        std::function<void(QPointF)> handler) override {
        press = std::move(handler);
        return std::make_unique<Token>(presses);
    }
};

class FakeCompositing : public CompositingWatch {
public:
    bool compositing = true;
    std::function<void(bool)> handler;
    bool isCompositing() const override { return compositing; }
    void onChange(std::function<void(bool)> h) override { handler = std::move(h); }
    void set(bool on) {
        compositing = on;
        if (handler) handler(on);
    }
};

bool waitFor(const std::function<bool()>& condition, int ms = 3000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return condition();
}

struct Harness {
    std::vector<LionMenuRow> rewritten;
    std::vector<double> sleeps;
    int measured = 0;
    int contextPrepared = 0;
    int contextCancelled = 0;
    int boundsRead = 0;     // through the service
    int decisionsRead = 0;  // through the service
    int rewritesCancelled = 0;
    int expanded = 0;
    double now = 0;                  // the clock of the double-click guard
    double doubleClickInterval = 0;  // no guard unless a test sets one
    std::vector<ContextDecision> preparedDecisions;
    ApplyResult result = ApplyResult::done();
    std::shared_ptr<FakeMonitors> monitors = std::make_shared<FakeMonitors>();
    std::shared_ptr<FakeCompositing> compositing = std::make_shared<FakeCompositing>();
    std::unique_ptr<LionModel> model;
    std::unique_ptr<LionPanelController> controller;

    explicit Harness(std::unique_ptr<LionModel> custom = nullptr) {
        ensureWidgetsApplication();
        model = custom ? std::move(custom) : samples::readyModel();
        LionPanelServices services;
        services.model = model.get();
        services.rewrite = [this](LionMenuRow row) -> QCoro::Task<ApplyResult> {
            rewritten.push_back(row);
            co_return result;
        };
        services.prepareContext = [this](ContextDecision decision) -> QCoro::Task<> {
            ++contextPrepared;
            preparedDecisions.push_back(decision);
            co_return;
        };
        services.cancelContext = [this] { ++contextCancelled; };
        services.cancelRewrite = [this] { ++rewritesCancelled; };
        services.steadyClock = [this] { return now; };
        services.doubleClickInterval = [this] { return doubleClickInterval; };
        services.doubleClickDistance = [] { return 5.0; };
        services.contextDecision = [this] {
            ++decisionsRead;
            return ContextDecision::disabledBySetting;
        };
        services.measure = [this](std::string) -> QCoro::Task<ToneVerdict> {
            ++measured;
            co_return samples::verdict(0.5, ToneVerdict::Level::neutral);
        };
        services.selectionBounds = [this] {
            ++boundsRead;
            return std::optional<QRectF>(QRectF(400, 300, 100, 20));
        };
        services.pointer = [] { return QPointF(900, 700); };
        services.desktop = [] {
            return DesktopCoordinates({{QRect(0, 0, 1280, 800), QRect(0, 0, 1280, 800), 1.0}});
        };
        services.reduceMotion = [] { return false; };
        services.sleep = [this](double seconds) -> QCoro::Task<> {
            sleeps.push_back(seconds);
            co_return;
        };
        services.monitors = monitors;
        services.compositing = compositing;
        controller = std::make_unique<LionPanelController>(
            services, [this] { ++expanded; }, [] {}, [](ProviderReadiness) {});
    }
    void select(const std::string& text) {
        model->update(text);
        controller->render();
    }
    void clickAt(double x, double y) { controller->handleClick(QPointF(x, y)); }
    bool settled() {
        return waitFor([&] {
            return controller->closingPanel() == nullptr && !controller->hasRunningTimers();
        });
    }
};

TEST(LionPanelController, BadgeAndMenuSitAboveTheSelectionsRightEdgeAndMonitorsFollowTheState) {
    Harness h;
    h.select("You never answer my mails");
    ASSERT_NE(h.controller->panel(), nullptr);
    EXPECT_EQ(h.controller->renderedFrame(), QRectF(474, 268, 26, 26));  // bottom 6 above y = 300
    EXPECT_EQ(h.controller->panel()->geometry().size(), LionView::windowSize(QSizeF(26, 26)));
    EXPECT_EQ(*h.monitors->escapes, 1);
    EXPECT_EQ(*h.monitors->presses, 0);

    h.clickAt(13, 13);  // the badge opens the menu and measures the text
    ASSERT_NE(h.model->state().asMenu(), nullptr);
    EXPECT_EQ(h.measured, 1);
    EXPECT_EQ(h.contextPrepared, 1);
    EXPECT_EQ(h.model->state().asMenu()->risk,
              RiskState::known(samples::verdict(0.5, ToneVerdict::Level::neutral)));
    const auto frame = *h.controller->renderedFrame();
    EXPECT_EQ(frame.right(), 500);
    EXPECT_EQ(frame.bottom(), 294);
    EXPECT_EQ(frame.width(), 216);
    EXPECT_EQ(*h.monitors->presses, 1);

    h.monitors->press(frame.center());  // a press on the lion itself is not an outside click
    EXPECT_NE(h.model->state().asMenu(), nullptr);
    h.monitors->press(QPointF(100, 100));
    EXPECT_TRUE(h.model->state().isHidden());
    EXPECT_EQ(h.controller->panel(), nullptr);
    EXPECT_EQ(*h.monitors->escapes, 0);
    EXPECT_EQ(*h.monitors->presses, 0);
    EXPECT_EQ(h.contextCancelled, 1);
    EXPECT_TRUE(h.settled());
}

// Without a compositing manager transparent pixels show black: the window is the lion alone,
// cut to its outline. It follows a manager that starts or stops while it is shown, and a
// click on its own pixels lands on the lion.
TEST(LionPanelController, WithoutACompositorTheWindowIsTheLionAloneCutToItsOutline) {
    Harness h;
    h.compositing->compositing = false;
    h.select("You never answer my mails");
    QWidget* panel = h.controller->panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(h.controller->renderedFrame(), QRectF(474, 268, 26, 26));
    EXPECT_EQ(panel->geometry(), QRect(474, 268, 26, 26));
    EXPECT_EQ(panel->mask(), h.controller->view()->outline());
    EXPECT_FALSE(panel->mask().contains(QPoint(0, 0)));   // the capsule's rounded corner
    EXPECT_TRUE(panel->mask().contains(QPoint(13, 24)));  // its pointer
    EXPECT_FALSE(panel->mask().contains(QPoint(4, 24)));  // beside the pointer

    h.compositing->set(true);  // the glass with its shadow, in the transparent margin
    EXPECT_EQ(panel->geometry(), QRect(460, 254, 54, 54));
    EXPECT_TRUE(panel->mask().isEmpty());
    h.compositing->set(false);
    EXPECT_EQ(panel->geometry(), QRect(474, 268, 26, 26));
    EXPECT_EQ(panel->mask(), h.controller->view()->outline());

    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(13, 10));
    ASSERT_NE(h.model->state().asMenu(), nullptr);
    ASSERT_TRUE(waitFor([&] { return !h.controller->hasRunningTimers(); }));  // grown
    EXPECT_EQ(QRectF(panel->geometry()), *h.controller->renderedFrame());
    EXPECT_EQ(panel->mask(), h.controller->view()->outline());
    EXPECT_TRUE(panel->mask().contains(QPoint(108, 2)));
    EXPECT_FALSE(panel->mask().contains(QPoint(0, 0)));  // the pane's rounded corner
}

TEST(LionPanelController, ASummonUsesTheShortcutsReadingInsteadOfReadingAgain) {
    Harness h;
    h.model->update("You never answer my mails");  // no badge on screen yet
    int readingBounds = 0;
    int readingDecisions = 0;
    SummonReading reading;
    reading.selectionBounds = [&] {
        ++readingBounds;
        return std::optional<QRectF>(QRectF(600, 400, 100, 20));
    };
    reading.contextDecision = [&] {
        ++readingDecisions;
        return ContextDecision::blockedByApp;
    };
    h.controller->summon(reading);
    ASSERT_NE(h.model->state().asMenu(), nullptr);
    EXPECT_EQ(readingBounds, 1);
    EXPECT_EQ(readingDecisions, 1);
    EXPECT_EQ(h.boundsRead, 0);
    EXPECT_EQ(h.decisionsRead, 0);
    EXPECT_EQ(h.preparedDecisions, std::vector<ContextDecision>{ContextDecision::blockedByApp});
    const auto frame = *h.controller->renderedFrame();
    EXPECT_EQ(frame.right(), 700);  // against the reading's rectangle
    EXPECT_EQ(frame.bottom(), 394);

    // Later renders of the same appearance keep the anchor and read nothing.
    h.controller->render();
    EXPECT_EQ(h.boundsRead, 0);
    EXPECT_EQ(readingBounds, 1);
}

// Where the badge is switched off (in the settings, or in an application the shortcut's
// question switched on) the lion holds no text of its own: the menu measures the shortcut's.
TEST(LionPanelController, TheShortcutsMenuMeasuresTheTextTheShortcutRead) {
    Harness h;
    h.select("");
    SummonReading reading;
    reading.selectionText = [] { return std::optional<std::string>("You never answer"); };
    h.controller->summon(reading);
    EXPECT_EQ(h.measured, 1);
    EXPECT_EQ(h.contextPrepared, 1);
    EXPECT_EQ(h.model->selectionText(), "You never answer");
    ASSERT_NE(h.model->state().asMenu(), nullptr);
    EXPECT_EQ(h.model->state().asMenu()->risk,
              RiskState::known(samples::verdict(0.5, ToneVerdict::Level::neutral)));

    h.model->hide();
    h.select("reported text");
    reading.selectionText = [] { return std::optional<std::string>(" \n"); };
    h.controller->summon(reading);  // a blank reading leaves the reported text
    EXPECT_EQ(h.measured, 2);
    EXPECT_EQ(h.model->selectionText(), "reported text");
}

// The menu grows up and to the left from the badge, so the second click of a double-click on
// the badge lands on Expand, which would switch the badge to opening the studio for good.
TEST(LionPanelController, TheSecondClickOfADoubleClickOnTheBadgePicksNoRow) {
    bool studioMode = false;
    Harness h(std::make_unique<LionModel>(
        [] { return true; }, [] { return samples::shortRows(); },
        [] { return std::vector<LanguageCode>{}; }, [] { return false; },
        [&](bool value) { studioMode = value; }, [] { return ProviderReadiness::ready(); }));
    h.doubleClickInterval = 0.4;
    h.select("text");
    const QPointF onBadge = h.controller->renderedFrame()->topLeft() + QPointF(13, 13);
    const auto inPanel = [&](QPointF global) {
        return global - h.controller->renderedFrame()->topLeft();
    };
    h.clickAt(13, 13);
    ASSERT_NE(h.model->state().asMenu(), nullptr);
    ASSERT_EQ(LionMetrics::row(inPanel(onBadge).y(), samples::shortRows()),
              LionMenuBuilder::expandRow());

    h.now = 0.39;
    h.controller->handleClick(inPanel(onBadge));
    EXPECT_NE(h.model->state().asMenu(), nullptr);
    EXPECT_FALSE(studioMode);
    EXPECT_EQ(h.expanded, 0);

    h.now = 0.41;  // a click of its own
    h.controller->handleClick(inPanel(onBadge));
    EXPECT_TRUE(studioMode);
    EXPECT_EQ(h.expanded, 1);

    // A quick click elsewhere, on a tone, is no double-click.
    h.select("text");
    h.now = 10;
    h.clickAt(13, 13);
    h.now = 10.2;
    h.clickAt(100, LionMetrics::firstRowTop + 5);
    EXPECT_EQ(h.rewritten.size(), 1u);
}

TEST(LionPanelController, EscapeWhileTheLionWorksCancelsTheRewrite) {
    Harness h;
    h.select("text");
    h.controller->summon();
    h.monitors->escape();  // the menu: nothing runs yet
    EXPECT_EQ(h.rewritesCancelled, 0);
    h.select("text");
    h.model->beginWorking(samples::tone("polite", "🙂", "Polite"));
    h.controller->render();
    h.monitors->escape();
    EXPECT_EQ(h.rewritesCancelled, 1);
    EXPECT_TRUE(h.model->state().isHidden());
    EXPECT_EQ(h.contextCancelled, 2);
    EXPECT_TRUE(h.settled());
}

TEST(LionPanelController, HoverHighlightsTheRowUnderThePointerAndClearsOverTheHeader) {
    Harness h;
    h.select("text");
    h.controller->summon();
    h.controller->updateHighlight(49 + 30 + 2);
    EXPECT_EQ(h.controller->highlightedRowIndex(), 1);
    EXPECT_EQ(h.controller->view()->highlightedRowIndex(), 1);
    h.controller->updateHighlight(20);
    EXPECT_EQ(h.controller->highlightedRowIndex(), std::nullopt);
    h.controller->updateHighlight(49 + 90 + 5);  // the separator above Expand
    EXPECT_EQ(h.controller->highlightedRowIndex(), std::nullopt);
}

TEST(LionPanelController, ARowClickRewritesAndTheReceiptGoesAfterItsTime) {
    Harness h;
    h.result = ApplyResult::receipt(ReceiptState::clipboardFallback);
    h.select("text");
    h.controller->summon();
    EXPECT_EQ(h.contextPrepared, 1);
    h.clickAt(100, 49 + 15);
    ASSERT_EQ(h.rewritten.size(), 1u);
    EXPECT_EQ(h.rewritten[0], samples::shortRows()[0]);
    EXPECT_EQ(h.sleeps, std::vector<double>{8.0});
    EXPECT_TRUE(h.model->state().isHidden());  // the scripted sleep ends at once
    EXPECT_TRUE(h.settled());
}

TEST(LionPanelController, AFailureStaysUntilEscapeAndAStaleReceiptDismissalChangesNothing) {
    Harness h;
    h.result = ApplyResult::failed(samples::failure());
    h.select("text");
    h.controller->summon();
    h.clickAt(100, 49 + 15);
    ASSERT_NE(h.model->state().asFailed(), nullptr);
    EXPECT_EQ(*h.monitors->presses, 1);
    h.monitors->escape();
    EXPECT_TRUE(h.model->state().isHidden());
    EXPECT_EQ(*h.monitors->escapes, 0);

    h.model->showReceipt(ReceiptState::nothingSelected);
    h.controller->render();
    h.controller->dismissReceipt(ReceiptState::clipboardFallback);
    EXPECT_NE(h.model->state().asReceipt(), nullptr);
    h.controller->dismissReceipt(ReceiptState::nothingSelected);
    EXPECT_TRUE(h.model->state().isHidden());
    EXPECT_TRUE(h.settled());
}

// The failure pane has one line for its message: an agent's error output of many lines is
// readable whole in the panel's tooltip, shown although the panel is never active.
TEST(LionPanelController, AFailedLionCarriesTheWholeMessageInItsTooltip) {
    Harness h;
    std::string crash;
    for (int line = 6; line <= 25; ++line)
        crash += "fake crash <b>" + std::to_string(line) + "</b> of 25\n";
    h.result =
        ApplyResult::failed(TransformError::providerFailed(ProviderID::claudeCodeCLI, crash));
    h.select("text");
    h.controller->summon();
    h.clickAt(100, 49 + 15);
    ASSERT_NE(h.model->state().asFailed(), nullptr);
    ASSERT_NE(h.controller->panel(), nullptr);
    EXPECT_TRUE(h.controller->panel()->testAttribute(Qt::WA_AlwaysShowToolTips));
    const QString tip = h.controller->panel()->toolTip();
    for (int line = 6; line <= 25; ++line)
        EXPECT_TRUE(
            tip.contains(QStringLiteral("fake crash &lt;b&gt;%1&lt;/b&gt; of 25").arg(line)))
            << line << " " << tip.toStdString();
    EXPECT_GE(tip.count(QStringLiteral("<br")), 19) << tip.toStdString();
    h.monitors->escape();
    h.select("other text");
    if (h.controller->panel()) {
        EXPECT_TRUE(h.controller->panel()->toolTip().isEmpty());
    }
}

TEST(LionPanelController, FrameTimerRunsOnlyWhileSomethingMovesAndNothingRunsOnceHidden) {
    Harness h;
    h.select("text");
    ASSERT_TRUE(waitFor([&] { return !h.controller->hasRunningTimers(); }));  // the badge rests
    h.model->openMenu();  // measuring: the sweep redraws every frame
    h.controller->render();
    EXPECT_TRUE(h.controller->view()->isFrameTimerRunning());
    h.model->setRisk(samples::verdict(0.3, ToneVerdict::Level::calm), "text");
    h.controller->render();
    EXPECT_TRUE(waitFor([&] { return !h.controller->view()->isFrameTimerRunning(); }));
    h.model->beginWorking(samples::tone("polite", "🙂", "Polite"));  // the ring turns
    h.controller->render();
    EXPECT_TRUE(h.controller->view()->isFrameTimerRunning());
    h.model->hide();
    h.controller->render();
    EXPECT_TRUE(h.settled());
    for (auto* timer : QCoreApplication::instance()->findChildren<QTimer*>())
        EXPECT_FALSE(timer->isActive());
}

}  // namespace
