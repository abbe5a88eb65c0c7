// Capture and replacement in Firefox ESR and Chromium on a local page, each browser started
// once for its suite. They run inside run-desktop-session.sh with the filter "Browser*"; a
// missing browser fails.

#include "ToneCapture/AccessibilityBus.h"
#include "ToneCapture/PasteboardStrategies.h"
#include "ToneCapture/SystemAXTarget.h"
#include "ToneCapture/UndoCoordinator.h"

#include "AtspiSupport.h"
#include "DesktopWaits.h"
#include "Fakes.h"
#include "SelectionOffsets.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <atspi/atspi.h>

#include <algorithm>
#include <cstdio>

namespace {

using namespace tone;
using namespace tone::test;

// Focusing a field (after the neutral button) resets its content and selects the range its
// data-select names: UTF-16 offsets for inputs, (paragraph, offset, paragraph, offset) for the
// contenteditable. Focus that only returns with the window leaves the field alone.
const char* const page = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Quorvel browser page</title></head><body>
<button aria-label="neutral">neutral</button>
<textarea aria-label="area" rows="4" cols="40" data-text="Say h&#x1F600;llo w&#x00E9;rld now&#10;second line &#x4E2D;&#x6587;" data-select="4,16"></textarea>
<div aria-label="rich" contenteditable="true" data-html="<div>alpha one</div><div>beta e&#x0301;t&#x1F600; two</div><div>gamma &#x4E2D;</div>" data-select="1,0,1,4"></div>
<div aria-label="span" contenteditable="true" data-html="<div>alpha one</div><div>beta two</div><div>gamma</div>" data-select="1,5,2,3"></div>
<input aria-label="pw" type="password" data-text="secret" data-select="0,6">
<input aria-label="find" type="search" data-text="weather today" data-select="0,7">
<script>
let armed = false;
document.querySelector('button').addEventListener('focus', () => { armed = true; });
for (const el of document.querySelectorAll('[data-select]')) {
  const reset = () => { if (el.dataset.html !== undefined) el.innerHTML = el.dataset.html; else el.value = el.dataset.text; };
  reset();
  el.addEventListener('focus', () => {
    if (!armed) return;
    armed = false;
    reset();
    const n = el.dataset.select.split(',').map(Number);
    if (el.dataset.html === undefined) { el.setSelectionRange(n[0], n[1]); return; }
    const r = document.createRange();
    r.setStart(el.children[n[0]].firstChild, n[1]); r.setEnd(el.children[n[2]].firstChild, n[3]);
    getSelection().removeAllRanges(); getSelection().addRange(r);
  });
}
</script></body></html>)";

// How long a browser may take to show the page on its accessibility tree (a loaded 2-core
// machine starts Firefox with a new profile in well over 30 s).
constexpr int browserStartMs = 120000;

// Supplies what BrowserTest needs to know of a browser: the toolkit name its accessibility root
// reports, compared exactly, and the command line, program first. The profile lies in the suite's
// temporary folder, so each start begins with a new one.
struct Firefox {
    static constexpr const char* toolkit = "Gecko";
    static QStringList command(const QString& folder, const QString& url) {
        // QFile creates no folders, so the profile folder has to exist before user.js is opened in
        // it.
        QDir().mkpath(folder + "/profile");
        QFile prefs(folder + "/profile/user.js");
        if (prefs.open(QIODevice::WriteOnly)) {
            // Firefox reads user.js at startup, so it must be written before the process starts.
            // The settings keep the default-browser question and first-run pages from covering the
            // test page or taking its focus.
            prefs.write(
                "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
                "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
                "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n");
        }
        // With -no-remote the new process does not hand the address to a Firefox that is already
        // running, which would show the page under another profile.
        return {"firefox-esr", "-profile", folder + "/profile", "-no-remote", url};
    }
};

struct Chromium {
    static constexpr const char* toolkit = "Chromium";
    static QStringList command(const QString& folder, const QString& url) {
        // --force-renderer-accessibility makes Chromium build the accessibility tree of the page's
        // content from the start; findNamed depends on that tree to reach the fields.
        // --password-store=basic avoids the desktop's keyring and its unlock prompt.
        return {"chromium",
                "--no-sandbox",
                "--user-data-dir=" + folder + "/profile",
                "--no-first-run",
                "--force-renderer-accessibility",
                "--disable-background-networking",
                "--disable-component-update",
                "--disable-sync",
                "--password-store=basic",
                url};
    }
};

// The accessible object named `name` in the browser's tree.
AtspiAccessible* findNamed(AtspiAccessible* node, const char* name, int depth = 0) {
    // Bounds the recursion: nodes more than 40 levels below the start are not looked at, and the
    // search goes on with their siblings.
    if (depth > 40) return nullptr;
    gchar* own = atspi_accessible_get_name(node, nullptr);
    const bool hit = own && std::string_view(own) == name;
    g_free(own);
    // The caller receives a reference of its own and has to release it.
    if (hit) return static_cast<AtspiAccessible*>(g_object_ref(node));
    const int count = atspi_accessible_get_child_count(node, nullptr);
    for (int i = 0; i < count; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
        // The tree can change between the count and this call, so a child may be gone by now.
        if (!child) continue;
        AtspiAccessible* found = findNamed(child, name, depth + 1);
        // The match may be this very child. It survives the release because the search took an
        // extra reference on it.
        g_object_unref(child);
        if (found) return found;
    }
    return nullptr;
}

// Searches only the applications whose toolkit name matches, in desktop order, and stops at the
// first hit. The result is null or a reference the caller must release.
AtspiAccessible* findInBrowser(const char* toolkit, const char* name) {
    AtspiAccessible* desktop = atspi_get_desktop(0);
    AtspiAccessible* found = nullptr;
    const int count = atspi_accessible_get_child_count(desktop, nullptr);
    for (int i = 0; i < count && !found; ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (!app) continue;
        gchar* kit = atspi_accessible_get_toolkit_name(app, nullptr);
        if (kit && std::string_view(kit) == toolkit) found = findNamed(app, name);
        g_free(kit);
        g_object_unref(app);
    }
    g_object_unref(desktop);
    return found;
}

// An object without the text interface gives an empty string, the same as an empty field. The
// padding some browsers put next to emoji is removed, so results compare directly with plain UTF-8
// literals.
std::string textOf(AtspiAccessible* object) {
    AtspiText* text = atspi_accessible_get_text_iface(object);
    if (!text) return {};
    gchar* value = atspi_text_get_text(text, 0, -1, nullptr);
    std::string result = value ? value : "";
    g_free(value);
    g_object_unref(text);
    return withoutAstralPadding(result);
}

// A field's text as the user sees it: a contenteditable's paragraphs one per line.
std::string fieldText(AtspiAccessible* field) {
    const int count = atspi_accessible_get_child_count(field, nullptr);
    // An entry is read directly even if it has children. The root of a contenteditable has only a
    // placeholder character for each paragraph in its own text, so there the children are read
    // instead.
    if (count == 0 || atspi_accessible_get_role(field, nullptr) == ATSPI_ROLE_ENTRY)
        return textOf(field);
    std::string joined;
    for (int i = 0; i < count; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(field, i, nullptr);
        if (!child) continue;
        // The break goes before each paragraph but the first: "alpha one", "beta two" and "gamma"
        // become "alpha one\nbeta two\ngamma", with none at the end.
        joined += (i ? "\n" : "") + textOf(child);
        g_object_unref(child);
    }
    return joined;
}

// An object without the component interface is left alone and nothing is reported, so callers have
// to watch for the focused state themselves.
void grabFocus(AtspiAccessible* object) {
    AtspiComponent* component = atspi_accessible_get_component_iface(object);
    if (!component) return;
    atspi_component_grab_focus(component, nullptr);
    g_object_unref(component);
}

// The static members exist once per browser type and are shared by the tests of that browser,
// while the workspace, the bus, the target and the clipboard are new for each test. Tests
// therefore share the page, and focusField resets a field before it is used.
template <class Browser>
class BrowserTest : public ::testing::Test {
protected:
    static inline QTemporaryDir* folder = nullptr;
    static inline QProcess* browser = nullptr;
    // Becomes true only after the page's password field was found on the accessibility bus, not
    // when the process merely runs.
    static inline bool started = false;

    static void SetUpTestSuite() {
        // Outside the desktop session nothing is created; TearDownTestSuite then deletes null
        // pointers, which does nothing.
        if (!qEnvironmentVariableIsSet("QUORVEL_DESKTOP_SESSION")) return;
        app();
        folder = new QTemporaryDir;
        QFile file(folder->filePath("page.html"));
        if (!file.open(QIODevice::WriteOnly)) return;
        file.write(page);
        // Closing flushes the buffered text; a browser started earlier could load a truncated
        // page.
        file.close();
        const QStringList command =
            Browser::command(folder->path(), QUrl::fromLocalFile(file.fileName()).toString());
        browser = new QProcess;
        browser->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        browser->setStandardOutputFile(QProcess::nullDevice());
        browser->start(command.front(), command.mid(1));
        // Covers only the launch of the process. The page appears much later, which the next wait
        // polls for with its own longer bound.
        if (!browser->waitForStarted(desktopWaitMs)) return;
        started = waitUntil(
            [] {
                AtspiAccessible* field = findInBrowser(Browser::toolkit, "pw");
                if (field) g_object_unref(field);
                return field != nullptr;
            },
            browserStartMs);
        // The keys sent by xdotool and XTest go to the window that has the keyboard focus, so the
        // browser's window is made active, and both --sync options wait until that has happened.
        QProcess::execute("xdotool", {"search", "--sync", "--name", "Quorvel browser page",
                                      "windowactivate", "--sync"});
    }

    static void TearDownTestSuite() {
        if (browser) {
            // Asks the browser to quit first and kills it after 10 s. The second wait collects a
            // killed process.
            browser->terminate();
            if (!browser->waitForFinished(10000)) browser->kill();
            browser->waitForFinished(5000);
        }
        // The process goes before the folder: deleting the QTemporaryDir removes the profile,
        // which a running browser would still be writing to.
        delete browser;
        delete folder;
        // BenchBrowser inherits these statics, so a later suite for the same browser starts from
        // null pointers again.
        browser = nullptr;
        folder = nullptr;
    }

    void SetUp() override {
        // Must come before the check of started, which is false in a plain unit run and would turn
        // the skip into a failure.
        if (!qEnvironmentVariableIsSet("QUORVEL_DESKTOP_SESSION"))
            GTEST_SKIP() << "runs inside run-desktop-session.sh";
        ASSERT_TRUE(started)
            << "the browser did not start or did not show its page on the accessibility bus";
        // The lambda holds its own shared pointer to the bus, so the trust check stays valid for
        // as long as the target lives.
        target =
            std::make_shared<SystemAXTarget>([bus = bus] { return bus->isTrusted(); }, workspace);
    }

    // Focuses the field with its preset selection and waits until AT-SPI shows a selection.
    AtspiAccessible* focusField(const char* name, bool hasSelection = true) {
        AtspiAccessible* neutral = findInBrowser(Browser::toolkit, "neutral");
        AtspiAccessible* field = findInBrowser(Browser::toolkit, name);
        if (!neutral || !field) return nullptr;
        // Chromium moves focus asynchronously: a field focused before the button's focus has
        // arrived keeps its old content, and the button then takes the focus (and the paste).
        grabFocus(neutral);
        // The button's focus event also arms the page's script. Without it the field's handler
        // returns early, and neither the content nor the selection is reset.
        waitUntil([&] { return atspi::hasState(neutral, ATSPI_STATE_FOCUSED); }, 5000);
        g_object_unref(neutral);
        grabFocus(field);
        // Hands the reference to TearDown: callers use the returned pointer until the test ends
        // and must not release it.
        fields.push_back(field);
        waitUntil([&] { return atspi::hasState(field, ATSPI_STATE_FOCUSED); }, 5000);
        // A wait that runs out does not fail here; null means only that an element was not found.
        // Without a selection to poll for, as in the password field, a fixed 300 ms has to do.
        if (hasSelection)
            waitUntil([&] { return readSelection().has_value(); }, 5000);
        else
            pump(300);
        return field;
    }

    // Errors and a missing selection both become nullopt, so a caller that polls treats a passing
    // failure as "not yet".
    std::optional<std::string> readSelection() {
        auto element = target->focusedElement();
        if (!element.ok()) return std::nullopt;
        auto text = target->selectedText(element.value());
        return text.ok() ? text.value() : std::nullopt;
    }

    // Tries the accessibility interface first and the copy through the clipboard second. The chain
    // is built anew for each call, and run() keeps the event loop going until it has finished.
    CaptureOutcome capture() {
        CaptureCoordinator chain{{std::make_shared<AXCaptureStrategy>(target, frontmostContext()),
                                  std::make_shared<PasteboardCaptureStrategy>(
                                      keys, board, frontmostContext(), 0.12, eventLoopSleep)}};
        return run(chain.capture());
    }

    ReplacementOutcome replace(const std::string& text, const CapturedSelection& selection) {
        auto paste = std::make_shared<PasteReplaceStrategy>(keys, board, activate(), frontmostId(),
                                                            0.12, 0.02, 15, eventLoopSleep);
        // Both hooks are set before the chain runs. The first lets the paste notice that the
        // selection is no longer the captured one; the second lets it read the field to see
        // whether the text arrived.
        paste->selectionCheck = makeAccessibilitySelectionCheck(target);
        paste->readField = makeAtspiFieldText(target);
        ReplacementCoordinator chain{
            {std::make_shared<AXReplaceStrategy>(target, target), paste},
            [b = board](const std::string& copied) { b->setText(copied); }};
        return run(chain.replace(text, selection));
    }

    // The coordinator is new, so what it knows of the replacement comes from the token alone.
    UndoOutcome undo(const UndoToken& token) {
        UndoCoordinator coordinator{target,         keys, activate(), frontmostId(),
                                    eventLoopSleep, 0.02, 15};
        return run(coordinator.undo(token));
    }

    // This function and the two below copy the shared pointer, so strategies may keep them without
    // depending on the fixture.
    FrontmostContextFunction frontmostContext() {
        return [w = workspace] { return w->frontmostContext(); };
    }
    ActivateFunction activate() {
        return [w = workspace](const std::optional<CaptureContext>& c) {
            return w->activateApplication(c);
        };
    }
    FrontmostBundleIdentifierFunction frontmostId() {
        return [w = workspace] { return w->frontmostBundleIdentifier(); };
    }

    // Runs after a failed ASSERT as well, so the references collected by focusField are released
    // in that case too.
    void TearDown() override {
        for (auto* field : fields) g_object_unref(field);
    }

    // Members are initialised in the order of declaration, and the synthesizer below takes the
    // workspace, so this one has to stay above it.
    std::shared_ptr<Workspace> workspace = makeX11Workspace(makeDesktopApplications());
    std::shared_ptr<AccessibilityBus> bus = std::make_shared<AccessibilityBus>();
    std::shared_ptr<SystemAXTarget> target;
    std::shared_ptr<Pasteboard> board = makeClipboardPasteboard();
    std::shared_ptr<KeystrokeSynthesizing> keys =
        makeXTestKeystrokeSynthesizer(workspace, eventLoopSleep);
    std::vector<AtspiAccessible*> fields;
};

using Browsers = ::testing::Types<Firefox, Chromium>;
TYPED_TEST_SUITE(BrowserTest, Browsers);

// A \x escape swallows each hex digit that follows it, so a letter from a to f right after one
// needs a new literal.
const std::string smile = "\xF0\x9F\x98\x80";
const std::string thumb = "\xF0\x9F\x91\x8D";
// Must equal the data-text of the page's textarea, since the undo check compares the whole field
// with it.
const std::string areaText =
    "Say h" + smile + "llo w\xC3\xA9rld now\nsecond line \xE4\xB8\xAD\xE6\x96\x87";

}  // namespace

// Emoji before and inside the selection (Gecko pads them with U+FEFF, Chromium reports the
// selection's offsets early), accents, CJK and a second line.
TYPED_TEST(BrowserTest, TextareaCaptureAndReplacementAreExact) {
    AtspiAccessible* area = this->focusField("area");
    ASSERT_TRUE(area);
    const auto outcome = this->capture();
    ASSERT_TRUE(outcome.asCaptured());
    // The page selects UTF-16 units 4 to 16. The emoji takes two of them, so in code points the
    // same end is 15; a mix-up of the units would add or drop a character here.
    EXPECT_EQ(outcome.asCaptured()->selection.text, "h" + smile + "llo w\xC3\xA9rld");
    ASSERT_TRUE(outcome.asCaptured()->selection.sourceApp);
    EXPECT_FALSE(outcome.asCaptured()->selection.sourceApp->bundleIdentifier.empty());

    const std::string rewrite = "HI \xF0\x9F\x91\x8D e\xCC\x81 \xE4\xB8\xAD";
    const auto replaced = this->replace(rewrite, outcome.asCaptured()->selection);
    ASSERT_TRUE(replaced.asReplaced()) << "the rewrite went to the clipboard";
    // The accessibility strategy stands first in the chain, so "paste" shows that it passed this
    // field on.
    EXPECT_EQ(replaced.asReplaced()->record.strategy, "paste");
    const std::string expected = "Say " + rewrite + " now\nsecond line \xE4\xB8\xAD\xE6\x96\x87";
    // The accessibility tree follows the paste with a delay, so the text is polled for instead of
    // read once.
    EXPECT_TRUE(waitUntil([&] { return fieldText(area) == expected; }, 5000)) << fieldText(area);
    EXPECT_EQ(this->undo(replaced.undoToken()), UndoOutcome::reverted);
    EXPECT_TRUE(waitUntil([&] { return fieldText(area) == areaText; }, 5000)) << fieldText(area);
}

// Each paragraph of the contenteditable is an embedded object (U+FFFC) of its root.
TYPED_TEST(BrowserTest, ParagraphsOfAContentEditableAreFollowedAndLeftIntact) {
    AtspiAccessible* rich = this->focusField("rich");
    ASSERT_TRUE(rich);
    const std::string original = "alpha one\nbeta e\xCC\x81t" + smile + " two\ngamma \xE4\xB8\xAD";
    // Confirms that the reset has reached the tree; otherwise a later mismatch could come from an
    // earlier test's text.
    ASSERT_EQ(fieldText(rich), original);
    const auto outcome = this->capture();
    ASSERT_TRUE(outcome.asCaptured());
    EXPECT_EQ(outcome.asCaptured()->selection.text, "beta");
    EXPECT_EQ(outcome.asCaptured()->strategy, "accessibility");

    const auto replaced = this->replace("BETA", outcome.asCaptured()->selection);
    ASSERT_TRUE(replaced.asReplaced());
    const std::string expected = "alpha one\nBETA e\xCC\x81t" + smile + " two\ngamma \xE4\xB8\xAD";
    EXPECT_TRUE(waitUntil([&] { return fieldText(rich) == expected; }, 5000)) << fieldText(rich);
    EXPECT_EQ(this->undo(replaced.undoToken()), UndoOutcome::reverted);
    EXPECT_TRUE(waitUntil([&] { return fieldText(rich) == original; }, 5000)) << fieldText(rich);

    AtspiAccessible* span = this->focusField("span");
    ASSERT_TRUE(span);
    const auto across = this->capture();
    ASSERT_TRUE(across.asCaptured());
    // The range starts at offset 5 of "beta two" and ends at offset 3 of "gamma", and the
    // paragraph boundary between them has to come out as one line break.
    EXPECT_EQ(across.asCaptured()->selection.text, "two\ngam");
}

TYPED_TEST(BrowserTest, ASelectionChangedBeforeThePasteSendsTheRewriteToTheClipboard) {
    AtspiAccessible* rich = this->focusField("rich");
    ASSERT_TRUE(rich);
    const std::string original = fieldText(rich);
    const auto outcome = this->capture();
    ASSERT_TRUE(outcome.asCaptured());
    QProcess::execute("xdotool", {"key", "shift+Right"});  // the user widens the selection
    // The wider selection must be visible on the bus before the replacement starts, or its check
    // could still read "beta" and let the paste through.
    ASSERT_TRUE(waitUntil(
        [&] { return this->readSelection() == std::optional<std::string>("beta "); }, 5000));
    const auto replaced = this->replace("BETA", outcome.asCaptured()->selection);
    EXPECT_TRUE(replaced.isCopiedToClipboard());
    EXPECT_EQ(run(this->board->plainText()).valueOr(std::nullopt),
              std::optional<std::string>("BETA"));
    // That nothing happens cannot be polled for, so a late paste gets 200 ms to show before the
    // field is compared.
    pump(200);
    EXPECT_EQ(fieldText(rich), original);
}

// A paste whose last line holds an emoji (Gecko pads it with U+FEFF) into the paragraph that
// holds the caret (the editable area's root shows only U+FFFC): no false failure, and the
// user's clipboard, held by another application, comes back byte for byte.
TYPED_TEST(BrowserTest, AMultiLinePasteIntoAParagraphGivesTheUsersClipboardBackWhole) {
    const QByteArray keepsake = "caf\xC3\xA9 \xF0\x9F\x91\x8D\nsecond line\n";
    QProcess holder;
    // With -quiet xclip stays in the foreground instead of forking, so this QProcess keeps hold of
    // the process that owns the clipboard.
    holder.start("xclip", {"-selection", "clipboard", "-quiet"});
    holder.write(keepsake);
    // xclip reads its input to the end before it offers the text, so the channel has to be closed.
    holder.closeWriteChannel();
    const auto clipboard = [] {
        QProcess reader;  // waited for with our event loop running: a restored clipboard is ours
        reader.start("xclip", {"-o", "-selection", "clipboard"});
        waitUntil([&] { return reader.state() == QProcess::NotRunning; });
        return reader.readAllStandardOutput();
    };
    // The keepsake must be on the clipboard before the replacement saves it.
    ASSERT_TRUE(waitUntil([&] { return clipboard() == keepsake; }));

    AtspiAccessible* rich = this->focusField("rich");
    ASSERT_TRUE(rich);
    const std::string original = fieldText(rich);
    const auto outcome = this->capture();
    ASSERT_TRUE(outcome.asCaptured());
    ASSERT_EQ(outcome.asCaptured()->selection.text, "beta");
    const auto replaced =
        this->replace("BETA " + thumb + "\nG\xC3\xA9", outcome.asCaptured()->selection);
    ASSERT_TRUE(replaced.asReplaced()) << "a paste that worked was reported as failed";
    // The line break in the rewrite splits the second paragraph: three paragraphs become four, and
    // the rest of the old one follows the last pasted line.
    const std::string expected =
        "alpha one\nBETA " + thumb + "\nG\xC3\xA9 e\xCC\x81t" + smile + " two\ngamma \xE4\xB8\xAD";
    EXPECT_TRUE(waitUntil([&] { return fieldText(rich) == expected; }, 5000)) << fieldText(rich);
    EXPECT_EQ(clipboard(), keepsake) << "the user's clipboard did not come back whole";
    EXPECT_EQ(this->undo(replaced.undoToken()), UndoOutcome::reverted);
    EXPECT_TRUE(waitUntil([&] { return fieldText(rich) == original; }, 5000)) << fieldText(rich);
    // If an ASSERT above ends the test early, the QProcess destructor kills xclip instead.
    holder.kill();
    holder.waitForFinished(5000);
}

// The lion stays out of these with "Stay out of search and address fields" on: the address bar,
// the find bar and a page's search field.
TYPED_TEST(BrowserTest, TheAddressBarAndSearchFieldsAreSearchOrAddress) {
    SelectionOriginProbe probe(this->target, [w = this->workspace] { return w->frontmostApp(); });
    ASSERT_TRUE(this->focusField("area"));
    // Shows that the probe does not start out with the answer expected below, so the change must
    // come from Ctrl+L.
    EXPECT_EQ(probe.fieldKind(), FieldKind::ordinary);
    QProcess::execute("xdotool", {"key", "--clearmodifiers", "ctrl+l"});
    EXPECT_TRUE(waitUntil([&] { return probe.fieldKind() == FieldKind::searchOrAddress; }, 5000))
        << "the address bar (Ctrl+L)";
    QProcess::execute("xdotool", {"key", "Escape"});
    // The find bar (Ctrl+F): Chromium's is a window of its own, Firefox's a tool bar. Typing
    // waits until the focus has left the page's field.
    AtspiAccessible* area = this->focusField("area");
    ASSERT_TRUE(area);
    QProcess::execute("xdotool", {"key", "--clearmodifiers", "ctrl+f"});
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto element = this->target->focusedElement();
            // No answer, or no focused element, does not count as the focus having left the field;
            // a different object has to hold it.
            if (!element.ok() || !element.value()) return false;
            const auto* item = dynamic_cast<const atspi::Element*>(element.value()->get());
            return item && item->object() != area;
        },
        5000))
        << "the find bar did not take the focus";
    QProcess::execute("xdotool", {"type", "--delay", "50", "weather"});
    QProcess::execute("xdotool", {"key", "shift+Home"});
    // Seeing the typed word selected proves that the keys reached the find bar, so the probe below
    // judges that bar and not the page.
    EXPECT_TRUE(waitUntil(
        [&] { return this->readSelection() == std::optional<std::string>("weather"); }, 5000))
        << "no selection in the find bar";
    EXPECT_EQ(probe.fieldKind(), FieldKind::searchOrAddress) << "the find bar (Ctrl+F)";
    QProcess::execute("xdotool", {"key", "Escape"});
    ASSERT_TRUE(this->focusField("find"));
    EXPECT_EQ(this->readSelection(), std::optional<std::string>("weather"));
    EXPECT_EQ(probe.fieldKind(), FieldKind::searchOrAddress) << "the page's search field";
}

TYPED_TEST(BrowserTest, APasswordFieldIsRefused) {
    // The page does select all six characters, but no selection is expected to be readable, so
    // focusField must not wait for one.
    ASSERT_TRUE(this->focusField("pw", false));
    SelectionOriginProbe probe(this->target, [w = this->workspace] { return w->frontmostApp(); });
    EXPECT_EQ(probe.fieldKind(), FieldKind::secure);
    // The clipboard strategy is in the chain too, so this also covers the copy by keystroke.
    EXPECT_EQ(this->capture(), CaptureOutcome::nothingSelected());
}

// Not a test: scripts/bench-browsers.sh runs it for docs/capture.md's figures
// (filter "BenchBrowser*").
template <class Browser>
class BenchBrowser : public BrowserTest<Browser> {};
// The suite's name does not begin with "Browser", so the filter "Browser*" leaves it out.
TYPED_TEST_SUITE(BenchBrowser, Browsers);

TYPED_TEST(BenchBrowser, CaptureAndReplacement) {
    std::vector<double> captures, replacements;
    for (int round = 0; round < 10; ++round) {
        AtspiAccessible* area = this->focusField("area");
        ASSERT_TRUE(area);
        QElapsedTimer timer;
        timer.start();
        const auto outcome = this->capture();
        captures.push_back(timer.nsecsElapsed() / 1e6);
        ASSERT_TRUE(outcome.asCaptured());
        // Restarted after the check, so the replacement's time starts at zero. Focusing and
        // resetting the field lie outside both measurements.
        timer.restart();
        const auto replaced =
            this->replace("HI \xF0\x9F\x91\x8D there", outcome.asCaptured()->selection);
        replacements.push_back(timer.nsecsElapsed() / 1e6);
        ASSERT_TRUE(replaced.asReplaced());
    }
    // Averages the two middle values, at indexes 4 and 5 for the ten rounds, so the count must be
    // even and not zero. The vector is taken by value, and sorting leaves the caller's order
    // alone.
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return (values[values.size() / 2 - 1] + values[values.size() / 2]) / 2;
    };
    std::printf(
        "[ bench    ] %s: capture median %.1f ms, replacement (paste, clipboard saved and "
        "restored) median %.1f ms\n",
        TypeParam::toolkit, median(captures), median(replacements));
}
