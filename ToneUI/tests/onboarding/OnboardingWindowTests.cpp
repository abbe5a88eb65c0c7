// The first-run window on the offscreen platform with fakes: the flow through the four steps,
// Return in the path and key fields, and the roads by which the window closes.

#include "ToneUI/lion/ReduceMotion.h"
#include "ToneUI/onboarding/GestureDiagram.h"
#include "ToneUITesting/OnboardingFakes.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace tone::onboardingtest {
namespace {

using testing::pump;
using testing::pumpUntil;

// Drives the first-run window through simulated clicks and keystrokes, then checks both what it
// shows and what the fixture's fakes recorded. The tests open it through open(), which overrides
// reduce-motion and presents the controller's window, and then find widgets by their exact visible
// text. Results that arrive through the event loop, such as probes, the saved key and the rewrite,
// are awaited with pumpUntil before the next assertion reads them. The motion override is set by a
// static call, not on the fixture, so it is not tied to the fixture's lifetime.
const std::string kKey = "sk-proj-abcdefghijklmnopqrstuvwxyz";

// Returns the first child of type T whose text matches exactly, or null, so the same lookup serves
// to prove that a widget is absent. isVisibleTo(root) asks whether the child would show if root
// did, so a hidden row is skipped even when its text matches.
template <class T>
T* visible(QWidget* root, const QString& text) {
    for (T* widget : root->findChildren<T*>())
        if (widget->text() == text && widget->isVisibleTo(root)) return widget;
    return nullptr;
}

QLabel* label(QWidget* root, const QString& text) {
    return visible<QLabel>(root, text);
}

QRadioButton* radio(QWidget* root, const QString& text) {
    return visible<QRadioButton>(root, text);
}

// Clicks the widget, or fails the test with what was looked for.
#define CLICK(widget)                               \
    do {                                            \
        QWidget* target_ = (widget);                \
        ASSERT_NE(target_, nullptr) << #widget;     \
        QTest::mouseClick(target_, Qt::LeftButton); \
    } while (false)

// Borrowed pointers, not owners: once the window has closed they are valid only until the event
// loop destroys it.
struct Opened {
    OnboardingWindow* window;
    OnboardingView* view;
};

// Anything that shapes the first screen, such as f.access or f.withDesktopSettings, has to be set
// before this call. The check is EXPECT_NE because gtest's ASSERT macros need a function that
// returns void.
Opened open(OnboardingFixture& f) {
    ReduceMotion::setOverride(true);
    f.controller().present();
    OnboardingWindow* window = f.controller().panel();
    EXPECT_NE(window, nullptr);
    return {window, window->view()};
}

TEST(OnboardingWindowTest, FlowsThroughTheFourSteps) {
    OnboardingFixture f;
    // Codex is signed out whatever the path, and Claude Code is found only at the path typed
    // later. The first round of probes therefore leaves no usable agent, and the second makes
    // Claude Code usable.
    f.probeAnswer = [](CLIVendor vendor, const std::optional<std::string>& path) {
        if (vendor == CLIVendor::codex) return CLISignInStatus::signedOut();
        return path == "/opt/claude/claude" ? CLISignInStatus::signedIn("me", {})
                                            : CLISignInStatus::notFound();
    };
    auto [window, view] = open(f);
    EXPECT_EQ(window->windowTitle(), "Quorvel");
    EXPECT_EQ(window->size(), QSize(460, 440));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);

    // Access: no Back, Next waits for the poll.
    EXPECT_EQ(view->stepLabel()->text(), "Step 1 of 4");
    EXPECT_FALSE(view->backButton()->isVisibleTo(view));
    EXPECT_FALSE(view->skipButton()->isVisibleTo(view));
    EXPECT_FALSE(view->primaryButton()->isEnabled());
    ASSERT_NE(label(view, "Quorvel needs Accessibility access"), nullptr);
    ASSERT_NE(label(view, QString::fromUtf8(OnboardingCopy::restartNote.data())), nullptr);
    // The button asks for confirmation first: a yes gives one confirm call and one turn-on call,
    // and the refusal below leaves the turn-on count at 1.
    CLICK(visible<QPushButton>(view, "Turn on accessibility"));
    EXPECT_EQ(f.confirmCalls, 1);
    EXPECT_EQ(f.turnOnCalls, 1);
    f.confirmAnswer = false;
    CLICK(visible<QPushButton>(view, "Turn on accessibility"));
    EXPECT_EQ(f.turnOnCalls, 1);  // declined: nothing turned on
    CLICK(visible<QPushButton>(view, "Open Accessibility settings"));
    EXPECT_EQ(f.settingsCalls, 1);
    // Granting access on the model takes the place of the poll's answer. The step stays put and
    // only its content changes: the heading switches and the button goes.
    f.model().setAccessGranted(true);
    EXPECT_NE(label(view, "Accessibility access granted"), nullptr);
    EXPECT_EQ(visible<QPushButton>(view, "Turn on accessibility"), nullptr);
    // Return is sent to the view itself, not to the Next button, and still moves on because Next
    // is now enabled.
    QTest::keyClick(view, Qt::Key_Return);

    // Engine: rows at once, the on-device one picked on a default first run.
    ASSERT_EQ(f.model().step(), OnboardingStep::engine);
    // The probe log is cumulative: two entries, one round over both agents, on entering the step,
    // and four after the path is entered.
    ASSERT_TRUE(pumpUntil([&] { return f.probes.size() == 2; }));
    EXPECT_EQ(view->skipButton()->text(), "I'll decide later");
    ASSERT_NE(radio(view, "The local model, on this computer"), nullptr);
    EXPECT_TRUE(radio(view, "The local model, on this computer")->isChecked());
    CLICK(radio(view, "Claude Code — a subscription you already pay for"));
    EXPECT_FALSE(view->primaryButton()->isEnabled());
    // Kept for both field searches below, so the engine step's widget has to survive a change of
    // engine and of key vendor.
    auto* step = view->stepWidget();
    QLineEdit* path = nullptr;
    // findChildren also returns the fields of rows that are not showing, hence the visibility
    // test. The echo mode then tells the path field (Normal) from the key field (Password).
    for (QLineEdit* edit : step->findChildren<QLineEdit*>())
        if (edit->isVisibleTo(step) && edit->echoMode() == QLineEdit::Normal) path = edit;
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->placeholderText(), "Path to Claude Code");
    QTest::keyClicks(path, "/opt/claude/claude");
    QTest::keyClick(path, Qt::Key_Return);  // probes again, never presses Next
    ASSERT_TRUE(pumpUntil([&] { return f.probes.size() == 4; }));
    EXPECT_EQ(f.model().step(), OnboardingStep::engine);
    // Index 2 is the first probe of the second round, the one that carries the typed path.
    EXPECT_EQ(f.probes[2].path, "/opt/claude/claude");
    EXPECT_EQ(f.settings->cliPaths()[CLIVendor::claudeCode], "/opt/claude/claude");
    EXPECT_TRUE(view->primaryButton()->isEnabled());

    // The key row is named after the chosen vendor: it starts as Anthropic's and is renamed when
    // OpenAI is pressed, and the key is then stored for OpenAI.
    CLICK(radio(view, "Your own Anthropic key"));
    CLICK(visible<QPushButton>(view, "OpenAI"));
    ASSERT_NE(radio(view, "Your own OpenAI key"), nullptr);
    QLineEdit* key = nullptr;
    for (QLineEdit* edit : step->findChildren<QLineEdit*>())
        if (edit->isVisibleTo(step) && edit->echoMode() == QLineEdit::Password) key = edit;
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->placeholderText(), "OpenAI API key");
    // The spaces around the key show that it is trimmed before it is stored: the fake receives
    // exactly kKey.
    QTest::keyClicks(key, QString::fromStdString(" " + kKey + " "));
    QTest::keyClick(key, Qt::Key_Return);  // presses Next
    ASSERT_TRUE(pumpUntil([&] { return f.model().step() == OnboardingStep::check; }));
    // Fatal on purpose, since the next lines index the first entry.
    ASSERT_EQ(f.keys.size(), 1u);
    EXPECT_EQ(f.keys[0].key, kKey);
    EXPECT_EQ(f.keys[0].vendor, CloudVendor::openAI);

    // Check: one trial through the window's own session.
    EXPECT_EQ(view->skipButton()->text(), "Skip the check");
    EXPECT_FALSE(view->primaryButton()->isEnabled());
    ASSERT_NE(label(view, "This is the third time I've asked. Just get it done."), nullptr);
    CLICK(visible<QPushButton>(view, "Rewrite it"));
    EXPECT_EQ(visible<QPushButton>(view, "Rewrite it"), nullptr);
    // The fake rewriter holds the call until complete(0, ...) answers it by index. Until then the
    // button stays away, so a second trial cannot be started, and it returns as "Check again" once
    // the suggestion is in.
    ASSERT_EQ(f.rewriter->callCount(), 1u);
    f.rewriter->complete(0, "I've asked a few times now — could you finish it?");
    ASSERT_TRUE(pumpUntil([&] { return label(view, "Quorvel suggests") != nullptr; }));
    EXPECT_NE(visible<QPushButton>(view, "Check again"), nullptr);
    CLICK(view->primaryButton());

    // Gesture: launch at login switched on once; Close is the default.
    ASSERT_EQ(f.model().step(), OnboardingStep::gesture);
    EXPECT_EQ(view->stepLabel()->text(), "Step 4 of 4");
    EXPECT_EQ(view->primaryButton()->text(), "Close");
    ASSERT_TRUE(pumpUntil([&] { return f.launchEnabled; }));
    ASSERT_NE(visible<QCheckBox>(view, "Start Quorvel when I log in"), nullptr);
    EXPECT_TRUE(visible<QCheckBox>(view, "Start Quorvel when I log in")->isChecked());
    int diagrams = 0;
    // dynamic_cast tests the real C++ type, so the count does not depend on the diagram class
    // having a meta-object of its own.
    for (QWidget* child : view->stepWidget()->findChildren<QWidget*>())
        diagrams += dynamic_cast<GestureDiagram*>(child) != nullptr;
    EXPECT_EQ(diagrams, 1);
    EXPECT_NE(label(view, "Select text anywhere, press Ctrl+Shift+T"), nullptr);

    // The window's own close button.
    window->close();
    // The window's own close takes the same road as the controller's: one closed callback, the
    // introduction marked as seen, and panel() null at once.
    EXPECT_EQ(f.closed, 1);
    EXPECT_TRUE(f.settings->hasSeenIntroduction());
    EXPECT_EQ(f.controller().panel(), nullptr);
    f.controller().close();  // nothing left to close
    EXPECT_EQ(f.closed, 1);
    ReduceMotion::setOverride(std::nullopt);
}

// The access step's heading icon is drawn at the heading's own size, whether access is
// missing (a lock) or granted (a check mark).
TEST(OnboardingWindowTest, AccessHeadingIconMatchesItsTitle) {
    for (bool granted : {false, true}) {
        SCOPED_TRACE(granted ? "granted" : "missing");
        OnboardingFixture f;
        f.access = granted;
        auto [window, view] = open(f);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QTest::qWait(300);  // the step area's entrance fade
        QLabel* title = label(
            view, granted ? "Accessibility access granted" : "Quorvel needs Accessibility access");
        ASSERT_NE(title, nullptr);
        const QImage image = window->grab().toImage();
        // The grabbed image is in device pixels while the layout is in widget coordinates, so each
        // sampled point is multiplied by this ratio.
        const qreal ratio = image.devicePixelRatio();
        // Ink in the band of the title's rows, left of the title.
        const QRect band(QPoint(0, title->mapTo(window, QPoint()).y()),
                         QSize(title->mapTo(window, QPoint()).x(), title->height()));
        // One pixel in from the left edge lies in the margin, so it gives the plain background
        // colour.
        const QColor back = image.pixelColor(QPoint(1, band.top()) * ratio);
        // Starts as an inverted range so that a missing icon fails. With rows 100 to 119, top is
        // 119 and bottom 99, which makes a height of -19 if no ink is found.
        int top = band.bottom(), bottom = band.top() - 1;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = 1; x < band.right(); ++x) {
                const QColor c = image.pixelColor(QPoint(x, y) * ratio);
                // Lightness runs from 0 to 255. The threshold drops faint antialiased fringes,
                // which would otherwise make the icon measure taller than it looks.
                if (std::abs(c.lightness() - back.lightness()) > 60) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        const int capHeight = QFontMetrics(title->font()).capHeight();
        // Integer arithmetic rounds the bound down: capitals of 11 px need an icon of at least 55
        // / 4 = 13 px.
        EXPECT_GE(bottom - top + 1, capHeight * 5 / 4)
            << "icon ink " << bottom - top + 1 << " px, capitals " << capHeight << " px";
    }
}

TEST(OnboardingWindowTest, PresentingAgainBringsTheSameWindowForward) {
    OnboardingFixture f;
    // Set before open() so that the access step is built without the settings button.
    f.withDesktopSettings = false;
    auto [window, view] = open(f);
    EXPECT_EQ(visible<QPushButton>(view, "Open Accessibility settings"), nullptr);
    f.controller().present();
    EXPECT_EQ(f.controller().panel(), window);
    EXPECT_EQ(f.model().step(), OnboardingStep::access);
    // A minimized window comes back: show() alone leaves it minimized.
    window->setWindowState(Qt::WindowMinimized);
    f.controller().present();
    EXPECT_FALSE(window->windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(window->isVisible());
    // Closing on the first step marks the introduction as seen too.
    f.controller().close();
    EXPECT_EQ(f.closed, 1);
    EXPECT_TRUE(f.settings->hasSeenIntroduction());
    ReduceMotion::setOverride(std::nullopt);
}

TEST(OnboardingWindowTest, ARewriteOnTheLastStepClosesTheWindowOnce) {
    OnboardingFixture f;
    f.access = true;
    auto [window, view] = open(f);
    // A QPointer turns null when its object is destroyed, which lets the test tell a closed window
    // from a deleted one.
    QPointer<OnboardingWindow> guard(window);
    CLICK(view->primaryButton());
    // Leaving the engine undecided passes over the check step as well, so the next step is the
    // gesture.
    CLICK(view->skipButton());  // I'll decide later
    ASSERT_EQ(f.model().step(), OnboardingStep::gesture);
    // A rewrite seen on the last step finishes the flow and closes the window in the same call,
    // with one callback each.
    f.model().noteRewriteSeen();
    EXPECT_EQ(f.finished, 1);
    EXPECT_EQ(f.closed, 1);
    // The window goes through the event loop, after the call that closed it.
    EXPECT_FALSE(guard.isNull());
    // Runs the deferred deletion. Deleting inside the call above would destroy the window while
    // its own code could still be on the stack.
    releasePending();
    EXPECT_TRUE(guard.isNull());
    ReduceMotion::setOverride(std::nullopt);
}

TEST(OnboardingWindowTest, TheStepAreaFadesInOnce) {
    OnboardingFixture f;
    f.access = true;
    auto [window, view] = open(f);
    EXPECT_TRUE(view->hasAppeared());
    // The fade is a graphics effect on the scroll area, and it is removed when the fade ends.
    ASSERT_TRUE(
        pumpUntil([&] { return view->findChild<QScrollArea*>()->graphicsEffect() == nullptr; }));
    // No events are pumped between this click and the check, so an effect added by the step change
    // would still be there to be seen.
    CLICK(view->primaryButton());
    // Moving on replaces the step without a second entrance.
    EXPECT_EQ(view->findChild<QScrollArea*>()->graphicsEffect(), nullptr);
    ReduceMotion::setOverride(std::nullopt);
}

}  // namespace
}  // namespace tone::onboardingtest
