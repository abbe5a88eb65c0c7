// Tests against a real X server, window manager and accessibility bus. They run inside
// run-desktop-session.sh, which starts that session; elsewhere they are skipped.

#include "ToneCapture/AccessibilityBus.h"
#include "ToneCapture/GlobalHotkey.h"
#include "ToneCapture/PasteboardStrategies.h"
#include "ToneCapture/SelectionMonitor.h"
#include "ToneCapture/SystemAXTarget.h"
#include "ToneCapture/UndoCoordinator.h"
#include "ToneCapture/WindowSnapshot.h"

#include "DesktopWaits.h"
#include "Fakes.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <atspi/atspi.h>

#include "ActiveWindowWatch.h"
#include "X11Support.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#undef Status  // Xlib's macro would rewrite ScreenRecordingAuthorization::Status

#include <algorithm>
#include <chrono>
#include <unistd.h>

using namespace tone;
using namespace tone::test;

namespace {

bool inSession() { return qEnvironmentVariableIsSet("QUORVEL_DESKTOP_SESSION"); }

// Blocks without running the event loop. A tool that cannot start gives an empty string rather
// than an error, and one that outlasts the wait is killed when the QProcess goes out of scope.
QString runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(desktopWaitMs);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The capture fixture, driven through its standard input.
class Fixture {
public:
    // A started process is not enough: its first "ready" line shows that it takes commands.
    bool start() {
        process_.start(qEnvironmentVariable("QUORVEL_CAPTURE_FIXTURE"), {});
        return process_.waitForStarted(desktopWaitMs) && readUntilReady().has_value();
    }
    ~Fixture() {
        if (process_.state() != QProcess::NotRunning) {
            // Closing its input lets the fixture end by itself; it is killed if it is still there
            // after 2 s.
            process_.closeWriteChannel();
            if (!process_.waitForFinished(2000)) process_.kill();
            process_.waitForFinished(2000);
        }
    }
    // Sends one line and waits for the "ready" that ends the answer. A command without a text line
    // yields an empty string that still counts as a value, so a test of the result tells just
    // whether the fixture answered; nullopt means it did not answer in time.
    std::optional<QString> command(const QString& line) {
        process_.write((line + "\n").toUtf8());
        process_.waitForBytesWritten(1000);
        return readUntilReady();
    }
    QString text(const QString& field) {
        const auto answer = command("get " + field);
        // Drops the five characters of "text " and turns the two-character escape back into a line
        // break, so that an answer of several lines fits on one: "text a\\nb" in source notation
        // becomes a, line break, b.
        return answer ? answer->mid(5).replace("\\n", "\n") : QString();
    }
    qint64 pid() const { return process_.processId(); }
    // The search can print several ids, one per line; the last is taken. With no output the result
    // is an empty string, since split still returns one part.
    QString window() { return runTool("xdotool", {"search", "--sync", "--pid", QString::number(pid())}).split('\n').last(); }
    void activate() { runTool("xdotool", {"windowactivate", "--sync", window()}); }

private:
    // Collects output until "ready" and keeps the latest text line seen on the way. Other lines
    // are skipped, and nullopt is returned once desktopWaitMs has passed.
    std::optional<QString> readUntilReady() {
        QString textLine;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < desktopWaitMs) {
            while (process_.canReadLine()) {
                // Cuts off the line break alone, so spaces at the end of a field's text survive.
                const QString line = QString::fromUtf8(process_.readLine()).chopped(1);
                if (line == "ready") return textLine;
                if (line.startsWith("text ")) textLine = line;
            }
            // Short waits alternate with our own events, because the fixture may need something
            // from this process before it can answer, such as the contents of a clipboard that we
            // own.
            process_.waitForReadyRead(50);
            QCoreApplication::processEvents();
        }
        return std::nullopt;
    }
    QProcess process_;
};

// The real services, wired together for one test. Default initializers run in the order of
// declaration, so applications must stay above workspace, and bus and workspace above target and
// keys; otherwise a null pointer would be passed on.
struct Services {
    std::shared_ptr<DesktopApplications> applications = makeDesktopApplications();
    std::shared_ptr<Workspace> workspace = makeX11Workspace(applications);
    std::shared_ptr<AccessibilityBus> bus = std::make_shared<AccessibilityBus>();
    // The lambda holds its own share of the bus, so it does not depend on this struct staying
    // alive. The functions below share the workspace in the same way.
    std::shared_ptr<SystemAXTarget> target =
        std::make_shared<SystemAXTarget>([bus = bus] { return bus->isTrusted(); }, workspace);
    std::shared_ptr<Pasteboard> board = makeClipboardPasteboard();
    std::shared_ptr<KeystrokeSynthesizing> keys = makeXTestKeystrokeSynthesizer(workspace, eventLoopSleep);

    FrontmostContextFunction frontmostContext() {
        return [w = workspace] { return w->frontmostContext(); };
    }
    ActivateFunction activate() {
        return [w = workspace](const std::optional<CaptureContext>& c) { return w->activateApplication(c); };
    }
    FrontmostBundleIdentifierFunction frontmostId() {
        return [w = workspace] { return w->frontmostBundleIdentifier(); };
    }
    CaptureCoordinator accessibilityCapture() {
        return CaptureCoordinator{{std::make_shared<AXCaptureStrategy>(target, frontmostContext())}};
    }
    std::shared_ptr<PasteboardCaptureStrategy> pasteboardCapture() {
        return std::make_shared<PasteboardCaptureStrategy>(keys, board, frontmostContext(), 0.12, eventLoopSleep);
    }
    std::shared_ptr<PasteReplaceStrategy> pasteReplace() {
        return std::make_shared<PasteReplaceStrategy>(keys, board, activate(), frontmostId(), 0.12, 0.02, 15,
                                                      eventLoopSleep);
    }
    UndoCoordinator undo() { return UndoCoordinator{target, keys, activate(), frontmostId(), eventLoopSleep, 0.02, 15}; }
    // A failed focus lookup, a failed read and a missing selection all come back as nullopt, so a
    // caller that polls simply tries again.
    std::optional<std::string> focusedSelection() {
        auto element = target->focusedElement();
        if (!element.ok()) return std::nullopt;
        auto text = target->selectedText(element.value());
        return text.ok() ? text.value() : std::nullopt;
    }
};

// Gives each test its own services and its own fixture process. Because fixture is declared after
// owned, it is destroyed first, and the process has ended before the services go.
class Desktop : public ::testing::Test {
protected:
    // The order counts: the application object and the X display come before the services that use
    // them, and the accessibility bus is checked before the fixture starts. A skip or a failed
    // assertion here keeps the test body from running.
    void SetUp() override {
        if (!inSession()) GTEST_SKIP() << "runs inside run-desktop-session.sh";
        app();
        ASSERT_TRUE(x11::display()) << "no X server";
        owned = std::make_unique<Services>();
        ASSERT_TRUE(svc().bus->isTrusted()) << "the accessibility bus is not on";
        ASSERT_TRUE(fixture.start()) << "the capture fixture did not start";
        fixture.activate();
    }

    // Selects in the fixture and waits until the selection is visible through AT-SPI.
    void select(const QString& field, const QString& text, int start, int length) {
        // The text goes in before the range that refers to it.
        ASSERT_TRUE(fixture.command("set " + field + " " + text));
        ASSERT_TRUE(fixture.command(QString("select %1 %2 %3").arg(field).arg(start).arg(length)));
        fixture.activate();
        // Positions count the line break as one character although it is sent as two. For "first
        // line\\nsecond line" with start 6 and length 11 this gives "line", a line break and
        // "second": 4 + 1 + 6.
        const std::string expected = QString(text).replace("\\n", "\n").mid(start, length).toStdString();
        ASSERT_TRUE(waitUntil([&] { return svc().focusedSelection() == expected; }))
            << "AT-SPI does not show the selection";
    }

    // A pointer, because the services can be built just after SetUp has the application and the
    // display; svc() must not be called before that.
    std::unique_ptr<Services> owned;
    Services& svc() { return *owned; }
    Fixture fixture;

};

// Takes 13 bytes in UTF-8, 10 code points and 11 UTF-16 units (3 + 2 + 6), so a length counted in
// the wrong unit shows up in the undo token.
const std::string emojiText = "hi \xF0\x9F\x98\x80 there";

}  // namespace

// Follows one selection through the whole accessibility route: capture, replacement, then undo by
// the token that the replacement returned. "Say " fills positions 0 to 3, so the selection and
// later the token start at 4.
TEST_F(Desktop, CapturesReplacesAndUndoesInAQtLineEdit) {
    select("line", "Say hello world now", 4, 11);
    const auto outcome = run(svc().accessibilityCapture().capture());
    const auto* captured = outcome.asCaptured();
    ASSERT_TRUE(captured);
    EXPECT_EQ(captured->selection.text, "hello world");
    EXPECT_EQ(captured->strategy, "accessibility");
    ASSERT_TRUE(captured->selection.sourceApp);
    EXPECT_EQ(captured->selection.sourceApp->bundleIdentifier, "com.vq.CaptureFixture");
    EXPECT_EQ(captured->selection.sourceApp->appName, "Capture Fixture");

    // Accessibility is the sole strategy and the clipboard callback does nothing, so a failed
    // write cannot pass unnoticed through another route.
    ReplacementCoordinator chain{{std::make_shared<AXReplaceStrategy>(svc().target, svc().target)},
                                 [](const std::string&) {}};
    const auto replaced = run(chain.replace(emojiText, captured->selection));
    ASSERT_TRUE(replaced.asReplaced());
    // Kept in a variable because asAccessibility hands out a pointer, which must not outlive the
    // token.
    const UndoToken undoToken = replaced.undoToken();
    const auto* token = undoToken.asAccessibility();
    ASSERT_TRUE(token);
    EXPECT_EQ(token->start, 4);
    EXPECT_EQ(token->length, 11);  // UTF-16: the emoji counts 2
    EXPECT_EQ(fixture.text("line").toStdString(), "Say " + emojiText + " now");

    EXPECT_EQ(run(svc().undo().undo(replaced.undoToken())), UndoOutcome::reverted);
    EXPECT_EQ(fixture.text("line"), "Say hello world now");
}

// A selection that spans a line break is captured with the break in it, and its replacement may
// hold a break and an emoji. What stays around the range is "first " and " line".
TEST_F(Desktop, CapturesAndReplacesAcrossLinesInTheEditor) {
    select("editor", "first line\\nsecond line", 6, 11);
    const auto outcome = run(svc().accessibilityCapture().capture());
    ASSERT_TRUE(outcome.asCaptured());
    EXPECT_EQ(outcome.asCaptured()->selection.text, "line\nsecond");
    ReplacementCoordinator chain{{std::make_shared<AXReplaceStrategy>(svc().target, svc().target)},
                                 [](const std::string&) {}};
    ASSERT_TRUE(run(chain.replace("row \xF0\x9F\x98\x80\nnext", outcome.asCaptured()->selection)).asReplaced());
    EXPECT_EQ(fixture.text("editor").toStdString(), "first row \xF0\x9F\x98\x80\nnext line");
}

TEST_F(Desktop, PasswordFieldIsNeverCaptured) {
    // The select helper cannot be used here: it waits for the selection to show through AT-SPI,
    // which is just what a password field must not give.
    ASSERT_TRUE(fixture.command("set password secret"));
    ASSERT_TRUE(fixture.command("select password 0 6"));
    fixture.activate();
    SelectionOriginProbe probe(svc().target, [w = svc().workspace] { return w->frontmostApp(); });
    // Waits until the focus has arrived in the password field. Capturing earlier could find
    // nothing for the wrong reason.
    ASSERT_TRUE(waitUntil([&] { return probe.fieldKind() == FieldKind::secure; }));
    const auto reading = probe.currentReading();
    EXPECT_EQ(reading.origin.bundleID, "com.vq.CaptureFixture");
    EXPECT_EQ(reading.appName, "Capture Fixture");
    // Both routes are in the chain, so the outcome shows that the copy route does not bring out
    // what the accessibility route held back.
    CaptureCoordinator chain{{std::make_shared<AXCaptureStrategy>(svc().target, svc().frontmostContext()),
                              svc().pasteboardCapture()}};
    EXPECT_EQ(run(chain.capture()), CaptureOutcome::nothingSelected());
}

TEST_F(Desktop, PasteReplacementAndKeystrokeUndoKeepTheUserClipboard) {
    // The clipboard takes ownership of the object, so it is not deleted here. Two formats are set
    // because a restore of plain text alone would lose the HTML.
    auto* mime = new QMimeData;
    mime->setText("user text");
    mime->setHtml("<b>user</b>");
    QGuiApplication::clipboard()->setMimeData(mime);
    select("line", "Say hello world now", 4, 11);
    // Without a usable replacement handle the paste has just the source application to go by, so
    // the context is read while the fixture is in front.
    const auto selection = CapturedSelection::unchecked("hello world", ReplacementHandle::unavailable(),
                                                        svc().workspace->frontmostContext());
    ReplacementCoordinator chain{{svc().pasteReplace()}, [](const std::string&) {}};
    const auto outcome = run(chain.replace(emojiText, selection));
    ASSERT_TRUE(outcome.asReplaced()) << "the paste was not fetched";
    EXPECT_EQ(outcome.asReplaced()->record.strategy, "paste");
    EXPECT_EQ(fixture.text("line").toStdString(), "Say " + emojiText + " now");
    // Read again from the clipboard, since the paste has put other contents there in between and
    // the earlier object may be gone.
    const QMimeData* now = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->text(), "user text");
    EXPECT_EQ(now->html(), "<b>user</b>");

    EXPECT_EQ(run(svc().undo().undo(outcome.undoToken())), UndoOutcome::reverted);
    // The undo key is handled by the fixture in its own time, so the text is polled instead of
    // read once.
    EXPECT_TRUE(waitUntil([&] { return fixture.text("line") == "Say hello world now"; }));
}

// A workspace that knows nothing but whether a terminal is in front. The flag is public so that a
// test can change it while a shortcut is under way.
struct TerminalWindowInFront final : Workspace {
    bool terminal = true;
    std::optional<ActiveWindow> activeWindow() override { return std::nullopt; }
    std::optional<pid_t> frontmostProcessId() override { return std::nullopt; }
    std::optional<FrontmostApp> frontmostApp() override { return std::nullopt; }
    std::optional<std::string> frontmostBundleIdentifier() override { return std::nullopt; }
    std::optional<CaptureContext> frontmostContext() override { return std::nullopt; }
    bool activateApplication(const std::optional<CaptureContext>&) override { return false; }
    bool frontmostIsTerminal() override { return terminal; }
    void watchActivations(std::function<void()>) override {}
};

// Two separate signs must each block a shortcut: a terminal as the front window, and a callback
// that answers true although the window is no terminal. Copy, paste and undo are tried with both.
TEST_F(Desktop, NoKeystrokesToATerminal) {
    auto window = std::make_shared<TerminalWindowInFront>();
    auto noWidget = makeXTestKeystrokeSynthesizer(window, eventLoopSleep);
    auto idleWindow = std::make_shared<TerminalWindowInFront>();
    idleWindow->terminal = false;
    auto widget = makeXTestKeystrokeSynthesizer(idleWindow, eventLoopSleep, {}, [] { return true; });
    for (const auto& keys : {noWidget, widget}) {
        const std::vector<std::function<QCoro::Task<Result<Ok, CaptureError>>()>> shortcuts{
            [&] { return keys->copy(); }, [&] { return keys->paste(); }, [&] { return keys->undo(); }};
        for (const auto& send : shortcuts) {
            const auto sent = run(send());
            ASSERT_FALSE(sent.ok());
            EXPECT_EQ(sent.error(), CaptureError::systemFailure("Keystrokes are not sent to a terminal."));
        }
    }
}

TEST_F(Desktop, NoKeystrokeToATerminalThatCameToTheFrontWhileShiftWasHeld) {
    auto window = std::make_shared<TerminalWindowInFront>();
    window->terminal = false;
    auto keys = makeXTestKeystrokeSynthesizer(window, eventLoopSleep);
    Display* display = x11::display();
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    XTestFakeKeyEvent(display, shift, True, CurrentTime);
    XFlush(display);
    // The timer fires inside run, while copy is waiting for Shift to be released. The terminal
    // comes to the front in the same callback that releases the key, so a check made just at the
    // start would let the shortcut through; it must be made after the wait.
    QTimer::singleShot(100, [&] {
        window->terminal = true;
        XTestFakeKeyEvent(display, shift, False, CurrentTime);
        XFlush(display);
    });
    const auto sent = run(keys->copy());
    ASSERT_FALSE(sent.ok());
    EXPECT_EQ(sent.error(), CaptureError::systemFailure("Keystrokes are not sent to a terminal."));
}

TEST_F(Desktop, BoundsAreOnTheFixtureWindow) {
    // "first line" takes 10 characters and the break one more, so position 11 with length 6 is
    // "second" on the second line.
    select("editor", "first line\\nsecond line", 11, 6);
    const auto bounds = SelectionBoundsProbe{svc().target}.bounds();
    ASSERT_TRUE(bounds);
    const auto frame = svc().workspace->activeWindow()->frame;
    // One pixel of slack on each side allows for rounding at the window's edge.
    EXPECT_TRUE(QRectF(frame).adjusted(-1, -1, 1, 1).contains(*bounds)) << "bounds outside the window";
}

// A selection in a line far longer than its field runs past the field's edge, wider than the
// screen: its bounds are the part the field shows, so the lion is placed beside it rather
// than by the pointer, on the selected text.
TEST_F(Desktop, BoundsOfALineLongerThanItsFieldAreThePartTheFieldShows) {
    // 29 characters repeated 20 times make a line of 580.
    const QString text = QString("a long line that keeps going ").repeated(20);
    select("line", text, 0, static_cast<int>(text.size()));
    const auto bounds = SelectionBoundsProbe{svc().target}.bounds();
    ASSERT_TRUE(bounds) << "no bounds for a selection wider than the screen";
    const auto frame = svc().workspace->activeWindow()->frame;
    EXPECT_TRUE(QRectF(frame).adjusted(-1, -1, 1, 1).contains(*bounds))
        << "bounds outside the window";
}

TEST_F(Desktop, PasteboardRouteRestoresEveryClipboardFormat) {
    auto* mime = new QMimeData;
    mime->setText("user text");
    mime->setHtml("<b>user</b>");
    QGuiApplication::clipboard()->setMimeData(mime);
    select("line", "copy this please", 5, 4);
    // Just the copy route is in the chain, so the text must have passed through the clipboard, and
    // the user's contents must have been saved before and put back after.
    CaptureCoordinator chain{{svc().pasteboardCapture()}};
    const auto outcome = run(chain.capture());
    ASSERT_TRUE(outcome.asCaptured()) << "nothing was copied";
    EXPECT_EQ(outcome.asCaptured()->selection.text, "this");
    EXPECT_EQ(outcome.asCaptured()->strategy, "pasteboard");
    // Both formats are checked: the copied word "this" would show up as text, and a restore of
    // text alone would lack the HTML.
    const QMimeData* now = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->text(), "user text");
    EXPECT_EQ(now->html(), "<b>user</b>");
}

TEST_F(Desktop, CopyWaitsUntilTheShortcutsModifiersAreReleased) {
    select("line", "copy this please", 5, 4);
    // The user still holds Shift of Ctrl+Shift+T: a Ctrl+C now would arrive as Ctrl+Shift+C.
    Display* display = x11::display();
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    XTestFakeKeyEvent(display, shift, True, CurrentTime);
    XFlush(display);
    // Runs while the capture below is already waiting. A copy that finished before the release
    // would have been sent with Shift still down, which the elapsed time at the end would show.
    QTimer::singleShot(150, [display, shift] {
        XTestFakeKeyEvent(display, shift, False, CurrentTime);
        XFlush(display);
    });
    QElapsedTimer timer;
    timer.start();
    const auto outcome = run(CaptureCoordinator{{svc().pasteboardCapture()}}.capture());
    ASSERT_TRUE(outcome.asCaptured());
    EXPECT_EQ(outcome.asCaptured()->selection.text, "this");
    EXPECT_GE(timer.elapsed(), 150);
}

// Neither strategy can change a label, so the chain has to run to its end and leave the rewritten
// text on the clipboard, with the label untouched.
TEST_F(Desktop, ReadOnlyLabelEndsOnTheClipboard) {
    ASSERT_TRUE(fixture.command("set label A read-only label"));
    // "A " takes positions 0 and 1, so 2 with length 9 is "read-only".
    ASSERT_TRUE(fixture.command("select label 2 9"));
    fixture.activate();
    pump(200);
    const auto selection = CapturedSelection::unchecked("read-only", ReplacementHandle::unavailable(),
                                                        svc().workspace->frontmostContext());
    ReplacementCoordinator chain{{std::make_shared<AXReplaceStrategy>(svc().target, svc().target), svc().pasteReplace()},
                                 [board = svc().board](const std::string& text) { board->setText(text); }};
    const auto outcome = run(chain.replace("rewritten", selection));
    EXPECT_TRUE(outcome.isCopiedToClipboard());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "rewritten");
    EXPECT_EQ(fixture.text("label"), "A read-only label");
}

TEST_F(Desktop, ReadOnlyLineEditIsNotReportedAsReplaced) {
    select("line", "Say hello world now", 4, 5);
    // Made read-only after the selection is in place: the text can still be captured, but neither
    // a write nor a paste may be reported as a success when the field did not change.
    ASSERT_TRUE(fixture.command("readonly line 1"));
    const auto outcome = run(svc().accessibilityCapture().capture());
    ASSERT_TRUE(outcome.asCaptured());
    ReplacementCoordinator chain{{std::make_shared<AXReplaceStrategy>(svc().target, svc().target), svc().pasteReplace()},
                                 [board = svc().board](const std::string& text) { board->setText(text); }};
    EXPECT_TRUE(run(chain.replace("goodbye", outcome.asCaptured()->selection)).isCopiedToClipboard());
    EXPECT_EQ(fixture.text("line"), "Say hello world now");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "goodbye");
}

// A write can go through and still leave the wrong text. The strategy then has to notice the
// difference, put the old text back and report no success, which sends the replacement to the
// clipboard.
TEST_F(Desktop, AWriteTheFieldCutsShortIsPutBackAndSelectedAgain) {
    struct Case {
        QString text;
        int start;
        int length;
        std::string replacement;
    };
    // A line edit of at most 20 characters cuts the text after the selection, or the written text.
    const std::vector<Case> cases{{"Say hello world now", 4, 5, "goodbye!!"}, {"Say hello world", 10, 5, "everyone and all"}};
    // Set once for both cases, which run in the same fixture process. In the first, 19 - 5 + 9
    // gives 23 characters and in the second 15 - 5 + 16 gives 26, so both pass the limit of 20.
    ASSERT_TRUE(fixture.command("maxlength line 20"));
    for (const auto& [text, start, length, replacement] : cases) {
        select("line", text, start, length);
        const auto outcome = run(svc().accessibilityCapture().capture());
        ASSERT_TRUE(outcome.asCaptured());
        ReplacementCoordinator chain{{std::make_shared<AXReplaceStrategy>(svc().target, svc().target)},
                                     [board = svc().board](const std::string& copied) { board->setText(copied); }};
        EXPECT_TRUE(run(chain.replace(replacement, outcome.asCaptured()->selection)).isCopiedToClipboard());
        EXPECT_EQ(fixture.text("line"), text);
        // The old text alone is not enough: a following paste acts on the current selection, so
        // that must be back as well.
        EXPECT_EQ(svc().focusedSelection(), text.mid(start, length).toStdString())
            << "the next strategy would not replace the same text";
    }
}

TEST_F(Desktop, MonitorSettlesAQuickBurstIntoOneReport) {
    ASSERT_TRUE(fixture.command("set line one two three four"));
    auto probe = std::make_shared<SelectionOriginProbe>(svc().target, [w = svc().workspace] { return w->frontmostApp(); });
    SelectionMonitor monitor(svc().target, probe, makeAtspiSelectionObserving(svc().workspace), eventLoopSleep, 0.3);
    std::vector<std::string> texts;
    monitor.start([&](const std::string& text, const SelectionOrigin&) {
        // Reports without text are left out, so the list holds just what the burst of selections
        // produced.
        if (!text.empty()) texts.push_back(text);
    });
    // Selects "one", "two" and "thr" in turn. The 100 ms between them are shorter than the 0.3 s
    // the monitor waits, so each change comes before the previous one has settled and just the
    // last is reported.
    for (int start : {0, 4, 8}) {
        ASSERT_TRUE(fixture.command(QString("select line %1 3").arg(start)));
        pump(100);
    }
    ASSERT_TRUE(waitUntil([&] { return !texts.empty(); }));
    pump(600);  // twice the debounce: room for a second report that must not come
    EXPECT_EQ(texts, std::vector<std::string>{"thr"});
    ASSERT_TRUE(monitor.lastObservedApp());
    EXPECT_EQ(monitor.lastObservedApp()->bundleID, "com.vq.CaptureFixture");
}

TEST_F(Desktop, SnapshotOfTheFixtureWindow) {
    const auto active = svc().workspace->activeWindow();
    ASSERT_TRUE(active);
    const auto picture = run(makeX11WindowSnapshotter(svc().workspace)->snapshot());
    ASSERT_TRUE(picture);
    const QImage image = QImage::fromData(picture->png, "PNG");
    // The expected size comes from the same scaling rule applied to the window's frame and then
    // rounded to whole pixels, so the test holds for any window size the window manager gives.
    const auto [w, h] = SnapshotScaling::fit(active->frame.width(), active->frame.height());
    EXPECT_EQ(image.size(), QSize(static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h))));
    ASSERT_TRUE(picture->source);
    EXPECT_EQ(picture->source->bundleIdentifier, "com.vq.CaptureFixture");
}

namespace {

// Modifiers go down before T and come up after it, in reverse order, so that T is pressed and
// released with both held. The events are queued and sent together by the flush.
void pressCtrlShiftT(Display* display) {
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    const KeyCode t = XKeysymToKeycode(display, XK_t);
    for (KeyCode code : {control, shift, t}) XTestFakeKeyEvent(display, code, True, CurrentTime);
    for (KeyCode code : {t, shift, control}) XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
}

// The first synthesized key of a session costs far more than the hot key path: Xlib sets up
// the XTest extension, and the server switching the core keyboard to the XTest device makes
// every client reload its keymap before the key reaches it. A Shift tap beforehand takes that.
void warmUpSyntheticKeyboard(Display* display) {
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    XTestFakeKeyEvent(display, shift, True, CurrentTime);
    XTestFakeKeyEvent(display, shift, False, CurrentTime);
    XFlush(display);
    pump(100);
}

// Flips the lock state, so a test has to call it a second time to leave the keyboard as it was.
void toggleNumLock(Display* display) {
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    XTestFakeKeyEvent(display, numLock, True, CurrentTime);
    XTestFakeKeyEvent(display, numLock, False, CurrentTime);
    XFlush(display);
}

}  // namespace

// Checks that one press calls the handler once, with and without Num Lock. X reports Num Lock as a
// modifier, so a grab for Ctrl+Shift alone would not match while it is on.
TEST_F(Desktop, HotKeyFiresOncePerPressAlsoWithNumLock) {
    GlobalHotkey hotkey(makeX11HotkeyBackend());
    int presses = 0;
    std::vector<double> latencies;
    QElapsedTimer sent;
    ASSERT_TRUE(hotkey.registerCombo(KeyCombo::defaultCombo(), [&] {
        ++presses;
        // Nanoseconds to milliseconds, counted from the moment just before the keys were sent.
        latencies.push_back(sent.nsecsElapsed() / 1e6);
    }).ok());
    Display* display = x11::display();
    warmUpSyntheticKeyboard(display);
    sent.start();
    pressCtrlShiftT(display);
    EXPECT_TRUE(waitUntil([&] { return presses >= 1; }));
    // Leaves time for a second call that must not come; without it the count would be read as soon
    // as the first arrived.
    pump(100);
    EXPECT_EQ(presses, 1);

    toggleNumLock(display);
    pump(50);
    sent.restart();
    pressCtrlShiftT(display);
    EXPECT_TRUE(waitUntil([&] { return presses >= 2; }));
    // Switched off again before the last check, so that later tests do not start with Num Lock on.
    toggleNumLock(display);
    pump(100);
    EXPECT_EQ(presses, 2);
    // The times are printed and not checked, so a slow machine does not fail the test.
    for (double ms : latencies) std::printf("[ bench    ] hot key reached its handler after %.2f ms\n", ms);
}

TEST_F(Desktop, HotKeyHeldByAnotherClientIsBadAccess) {
    // A connection of its own, because the server refuses a grab just when another client holds
    // it.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_TRUE(other);
    const KeyCode t = XKeysymToKeycode(other, XK_t);
    // Takes the key with no lock, with Caps Lock, with Mod2 and with both, since X treats each
    // combination of modifiers as a separate grab.
    for (unsigned int lock : {0u, static_cast<unsigned int>(LockMask), static_cast<unsigned int>(Mod2Mask),
                              static_cast<unsigned int>(LockMask | Mod2Mask)}) {
        XGrabKey(other, t, ControlMask | ShiftMask | lock, DefaultRootWindow(other), True, GrabModeAsync, GrabModeAsync);
    }
    // Waits until the server has handled the grabs. Requests on two connections have no fixed
    // order, so ours might otherwise come first and succeed.
    XSync(other, False);
    GlobalHotkey hotkey(makeX11HotkeyBackend());
    const auto result = hotkey.registerCombo(KeyCombo::defaultCombo(), [] {});
    // Closing the connection gives up its grabs, which is what lets the second registration below
    // succeed.
    XCloseDisplay(other);
    ASSERT_FALSE(result.ok());
    // 10 is the X error code BadAccess.
    EXPECT_EQ(result.error(), HotkeyError::registrationFailed(10));
    EXPECT_FALSE(hotkey.isRegistered());
    EXPECT_TRUE(hotkey.registerCombo(KeyCombo::defaultCombo(), [] {}).ok()) << "the key is free again";
}

// Times 15 rounds of capture and replacement on 2000 characters and prints the medians. Just the
// calls themselves are timed; selecting again and the pause between rounds are not.
TEST_F(Desktop, BenchmarkOfCaptureAndReplacement) {
    const QString text = QString("x").repeated(2000);
    select("line", text, 0, 2000);
    std::vector<double> captures, replacements;
    ReplacementCoordinator chain{{std::make_shared<AXReplaceStrategy>(svc().target, svc().target)},
                                 [](const std::string&) {}};
    for (int round = 0; round < 15; ++round) {
        QElapsedTimer timer;
        timer.start();
        const auto outcome = run(svc().accessibilityCapture().capture());
        captures.push_back(timer.nsecsElapsed() / 1e6);
        ASSERT_TRUE(outcome.asCaptured());
        // Even rounds write y and odd rounds x, starting from a field full of x, so each round
        // really changes the text.
        const std::string replacement((round % 2) ? 2000 : 2000, (round % 2) ? 'x' : 'y');
        timer.restart();
        const auto replaced = run(chain.replace(replacement, outcome.asCaptured()->selection));
        replacements.push_back(timer.nsecsElapsed() / 1e6);
        ASSERT_TRUE(replaced.asReplaced());
        auto element = svc().target->focusedElement();
        ASSERT_TRUE(element.ok() && element.value());
        // Selects the new text again, since the next round needs a selection to capture.
        ASSERT_TRUE(svc().target->setSelectedRange(0, 2000, *element.value()).ok());
        pump(20);
    }
    // Takes a copy, so sorting leaves the caller's list alone. For 15 values it picks index 7,
    // with seven values on either side.
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::printf("[ bench    ] 2000-character selection: capture median %.2f ms, replacement median %.2f ms\n",
                median(captures), median(replacements));
}

TEST_F(Desktop, PermissionsOfAnX11Session) {
    EXPECT_EQ(ScreenRecordingAuthorization{}.status(), ScreenRecordingAuthorization::Status::granted);

    QTemporaryDir state;
    // The marker lies in a temporary folder, so the test does not touch the state of a real
    // installation.
    auto shared = std::make_shared<AccessibilityBus>(std::filesystem::path(state.filePath("Quorvel/marker").toStdString()));
    AccessibilityBus& bus = *shared;
    // Accessibility that someone else turned on is never turned off by us.
    ASSERT_FALSE(bus.revoke().ok());
    EXPECT_EQ(bus.revoke().error(), AccessibilityResetError::toolMissing());
    EXPECT_TRUE(bus.isTrusted());

    // Changes the switch through another program, as a different application in the session would,
    // so the bus object has no part in it.
    auto setEnabled = [](bool enabled) {
        QProcess::execute("dbus-send", {"--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                                        "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                                        "string:IsEnabled", enabled ? "variant:boolean:true" : "variant:boolean:false"});
    };
    setEnabled(false);
    EXPECT_FALSE(bus.isTrusted());
    // The confirmation always says yes here, so the prompt turns accessibility on. This time it
    // was our doing, and so the revoke that was refused above now succeeds and also clears
    // hasPrompted.
    auto authorization = AccessibilityBus::authorization(shared, [] { return true; });
    authorization.promptIfNeeded();
    EXPECT_TRUE(bus.isTrusted());
    EXPECT_TRUE(authorization.revokeAccess().ok());
    EXPECT_FALSE(bus.isTrusted());
    EXPECT_FALSE(authorization.hasPrompted);
    // Put back for the tests that follow, whose SetUp insists on a bus that is on.
    setEnabled(true);

    bool asked = false;
    bus.prompt([&] {
        asked = true;
        return true;
    });
    EXPECT_FALSE(asked) << "no confirmation while accessibility is already on";
}

// Looks up applications by id, then finds them from the hints of a window, and last checks which
// ones are listed as installed.
TEST_F(Desktop, DesktopEntriesNameTheApplications) {
    auto& apps = *svc().applications;
    const auto fixtureApp = apps.application("com.vq.CaptureFixture");
    ASSERT_TRUE(fixtureApp);
    EXPECT_EQ(fixtureApp->name, "Capture Fixture");
    EXPECT_FALSE(fixtureApp->isTerminal);
    const auto terminal = apps.application("org.example.Terminal");
    ASSERT_TRUE(terminal);
    EXPECT_TRUE(terminal->isTerminal);

    struct Case {
        WindowIdentityHints hints;
        std::optional<std::string> id;
    };
    const std::string xdg = qEnvironmentVariable("XDG_DATA_HOME").toStdString();
    // Each row fills in one kind of hint and leaves the others empty, so a match shows that this
    // kind suffices by itself. The last row fits no entry and must give nothing rather than a near
    // guess.
    const std::vector<Case> cases{
        {{"com.vq.CaptureFixture", {}, {}, {}, {}}, "com.vq.CaptureFixture"},
        {{{}, xdg + "/applications/zenity.desktop", {}, {}, {}}, "zenity"},
        {{{}, {}, "capturefixture", "CaptureFixture", {}}, "com.vq.CaptureFixture"},  // StartupWMClass
        {{{}, {}, "zenity", "Zenity", {}}, "zenity"},
        {{{}, {}, {}, {}, static_cast<pid_t>(fixture.pid())}, "com.vq.CaptureFixture"},  // the executable
        {{{}, {}, "nothing-like-it", "NothingLikeIt", {}}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto found = apps.resolve(c.hints);
        EXPECT_EQ(found ? std::optional<std::string>(found->id) : std::nullopt, c.id);
    }
    std::vector<std::string> installed;
    for (const auto& app : apps.installed()) installed.push_back(app.id);
    EXPECT_NE(std::find(installed.begin(), installed.end(), "com.vq.CaptureFixture"), installed.end());
    // An entry can be present in the session and still be kept out of the list.
    EXPECT_EQ(std::find(installed.begin(), installed.end(), "org.example.Hidden"), installed.end());
}

TEST_F(Desktop, OurOwnWindowIsNeverPicturedOrObserved) {
    QWindow own;
    own.resize(300, 200);
    own.show();
    // The window has to be on the screen before xdotool can activate it.
    ASSERT_TRUE(waitUntil([&] { return own.isExposed(); }));
    runTool("xdotool", {"windowactivate", "--sync", QString::number(own.winId())});
    // Waits until the workspace sees our process in front; before that the snapshot could still
    // show the fixture.
    ASSERT_TRUE(waitUntil([&] { return svc().workspace->frontmostProcessId() == getpid(); }));
    EXPECT_FALSE(run(makeX11WindowSnapshotter(svc().workspace)->snapshot()));
    auto element = svc().target->focusedElement();
    // The lookup succeeds but holds no element: our own window counts as nothing focused and not
    // as an error.
    ASSERT_TRUE(element.ok());
    EXPECT_FALSE(element.value()) << "no element of our own process is handed out";
}

// The report is timed from the moment the X server's active window became zenity's, seen by
// a watcher of its own; xdotool runs without blocking our event loop, which the monitor needs.
TEST_F(Desktop, MonitorReportsAnApplicationSwitch) {
    constexpr double settleDelay = 0.3;
    constexpr double margin = 0.5;  // a loaded 2-core machine; the fault was 1.2 s
    auto probe = std::make_shared<SelectionOriginProbe>(svc().target, [w = svc().workspace] { return w->frontmostApp(); });
    SelectionMonitor monitor(svc().target, probe, makeAtspiSelectionObserving(svc().workspace), eventLoopSleep,
                             settleDelay);
    std::vector<std::pair<std::string, SelectionOrigin>> reports;
    std::optional<ActiveWindowWatch::Clock::time_point> reportedAt;
    monitor.start([&](const std::string& text, const SelectionOrigin& origin) {
        // Just the first report for zenity sets the time, so later ones cannot lengthen the
        // measured delay.
        if (origin.bundleID == "zenity" && !reportedAt) reportedAt = ActiveWindowWatch::Clock::now();
        reports.emplace_back(text, origin);
    });
    // The application in front is known right after start, without waiting for a change.
    ASSERT_EQ(monitor.lastObservedApp()->bundleID, "com.vq.CaptureFixture");
    // Has to be watching before zenity starts, or its activation could be missed.
    ActiveWindowWatch watch;
    ASSERT_TRUE(watch.ok());
    QProcess zenity;
    zenity.start("zenity", {"--info", "--text=switch"});
    ASSERT_TRUE(zenity.waitForStarted(5000));
    QProcess xdotool;
    xdotool.start("xdotool", {"search", "--sync", "--pid", QString::number(zenity.processId()), "windowactivate"});
    const bool switched = waitUntil([&] { return reportedAt.has_value(); });
    const auto activated = watch.firstActivationOf(static_cast<pid_t>(zenity.processId()));
    // Both programs are ended before the assertions, so a failed check does not leave a dialog in
    // front for the next test.
    xdotool.waitForFinished(desktopWaitMs);
    zenity.kill();
    zenity.waitForFinished(2000);
    ASSERT_TRUE(switched);
    ASSERT_TRUE(activated.has_value());
    const double latency = std::chrono::duration<double>(*reportedAt - *activated).count();
    std::printf("[ bench    ] application switch reported after %.3f s\n", latency);
    // The limit is 0.3 + 0.5 = 0.8 s after activation, which the 1.2 s of the old fault would
    // exceed.
    EXPECT_LE(latency, settleDelay + margin);
    const auto& report = *std::find_if(reports.begin(), reports.end(), [](const auto& r) { return r.second.bundleID == "zenity"; });
    // The switch is reported with an empty text, since nothing is selected in the new application.
    EXPECT_EQ(report.first, "");
    EXPECT_EQ(monitor.lastObservedApp()->bundleID, "zenity");
    EXPECT_EQ(monitor.lastObservedApp()->name, "Zenity Text");
}
