// Capture and replacement in real desktop applications: LibreOffice Writer, gnome-text-editor
// (GTK 4), mousepad (GTK 3), featherpad (Qt 5), Qt Linguist (no desktop entry), zenity's
// read-only text view, lxterminal and a small GTK 4 window with secret entries. Each
// application is started once for the suite; a missing one fails the suite. They run inside
// run-desktop-session.sh; elsewhere they are skipped.

#include "ToneCapture/AccessibilityBus.h"
#include "ToneCapture/PasteboardStrategies.h"
#include "ToneCapture/SelectionMonitor.h"
#include "ToneCapture/SystemAXTarget.h"
#include "ToneCapture/UndoCoordinator.h"

#include "AtspiSupport.h"
#include "DesktopWaits.h"
#include "Fakes.h"

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <atspi/atspi.h>

#include "ActiveWindowWatch.h"

#include <algorithm>
#include <map>

using namespace tone;
using namespace tone::test;

namespace {

// The variable counts as soon as it is set, even to an empty value. SetUpTestSuite and SetUp both
// ask here, so that the applications are started exactly when the tests are not skipped.
bool inSession() {
    return qEnvironmentVariableIsSet("QUORVEL_DESKTOP_SESSION");
}

// Blocks until the program ends or desktopWaitMs has passed, and our own event loop does not run
// meanwhile. A program that cannot be started gives an empty string, just like one that printed
// nothing, so callers treat empty output as "not found". The trimming also drops line breaks at
// the end of the output.
QString tool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(desktopWaitMs);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The applications of the suite, started together once and ended by process id.
struct Apps {
    // Declared before the processes, so it is destroyed after them: the documents and the
    // LibreOffice profile stay on disk until the applications have been killed.
    QTemporaryDir folder;
    std::map<std::string, std::unique_ptr<QProcess>> processes;

    // Returns the full path. The text reaches the disk when `out` is closed at the end of the
    // function, which is before the caller can hand the path to an application.
    QString file(const QString& name, const QByteArray& text) {
        QFile out(folder.filePath(name));
        out.open(QIODevice::WriteOnly);
        out.write(text);
        return out.fileName();
    }
    // Does not wait for the program to come up, so the applications load side by side. A failed
    // start is not reported here; it shows later as a missing process id in pidOf(). Standard
    // output is discarded, while errors appear among the test's own.
    void start(const std::string& key, const QString& program, const QStringList& arguments) {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->start(program, arguments);
        processes[key] = std::move(process);
    }
    ~Apps() {
        // soffice.bin outlives the launcher we started: ended by the process id of its window.
        const QString writer =
            tool("xdotool", {"search", "--name", "LibreOffice Writer"}).split('\n').value(0);
        // Splitting empty output still gives one empty entry, so an empty id means that no such
        // window exists.
        if (!writer.isEmpty()) {
            const QString pid = tool("xdotool", {"getwindowpid", writer});
            if (!pid.isEmpty()) QProcess::execute("kill", {pid});
        }
        // The other applications are direct children, so killing the process is enough. The wait,
        // at most 5 seconds for each, lets them go before the folder is removed.
        for (auto& [key, process] : processes) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
};

// Null outside the desktop session and after the suite. pidOf() dereferences it unchecked, so the
// helpers built on it may be called only from tests that SetUp let through.
Apps* apps = nullptr;

// The emoji takes two UTF-16 units but is one character, so offsets after it depend on the unit:
// "first" starts at 14 in UTF-16 units and at 13 in characters. The three lines become three
// Writer paragraphs.
const QByteArray writerText =
    "Café crème 😊 first line\nsecond paragraph 👍 here\nthird 文字 paragraph\n";
// The accent on "Cafe" is a separate combining character, so the visible letter is made of two
// characters; the texts below mix this form with the single-character one.
const QByteArray editorText = "Gtk four 😊 text\nCafe\xCC\x81 文字 line\n";
const QByteArray mousepadText = "one e\xCC\x81t\xC3\xA9 line\nsecond 😀 line\nthird\n";
const QByteArray featherText = "Qt five 😀 cafe\xCC\x81 文字 end";
// One unfinished message: Ctrl+J puts the caret into its translation editor.
const QByteArray linguistStrings = R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en_US">
<context><name>Main</name>
<message><source>Good morning</source><translation type="unfinished">Guten Morgen, schön</translation></message>
</context>
</TS>
)";

// Written to secrets.py and run with python3. The entry grabs the focus once the window is
// presented, so it is the focused object when the window comes to the front. The window title has
// to match the one in `targets`.
const char* gtk4Fixture = R"(
import gi
gi.require_version('Gtk', '4.0')
from gi.repository import Gtk
def build(app):
    window = Gtk.ApplicationWindow(application=app, title='GTK 4 secrets')
    box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
    secret = Gtk.PasswordEntry()
    secret.set_text('hunter2 secret')
    box.append(secret)
    window.set_child(box)
    window.present()
    secret.grab_focus()
app = Gtk.Application(application_id='com.vq.Gtk4Secrets')
app.connect('activate', build)
app.run()
)";

// Empty for an unknown key, a program that never started and one known to have ended, since
// QProcess then gives 0. For "writer" this is the id of the launcher, not of the process that owns
// the window.
std::optional<qint64> pidOf(const std::string& key) {
    const auto found = apps->processes.find(key);
    if (found == apps->processes.end() || found->second->processId() <= 0) return std::nullopt;
    return found->second->processId();
}

// The newest visible top-level window of the process whose title contains `title`; the
// soffice launcher hands over to soffice.bin, whose window is then found by its title.
QString windowOf(qint64 pid, const QString& title) {
    QStringList windows =
        tool("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)}).split('\n');
    if (title == "LibreOffice Writer")
        windows = tool("xdotool", {"search", "--onlyvisible", "--name", title}).split('\n');
    // Walks from the end of the list, where the newest window is expected. An empty title is
    // contained in every name, so for lxterminal the first id met from the end is taken.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (!it->isEmpty() && tool("xdotool", {"getwindowname", *it}).contains(title)) return *it;
    }
    return {};
}

// Every application that takes part, the title its document window shows once it is ready.
struct Target {
    // Has to be a key that was given to Apps::start, because pidOf() looks the process up by it.
    std::string key;
    QString title;
};
// Featherpad is recognised by its document's name, so its window counts only once the title shows
// that file. The empty title of lxterminal accepts any visible window, as nothing here fixes what
// a terminal shows in its title.
const std::vector<Target> targets{{"writer", "LibreOffice Writer"},
                                  {"gte", "Text Editor"},
                                  {"mousepad", "Mousepad"},
                                  {"featherpad", "plain.txt"},
                                  {"linguist", "Qt Linguist"},
                                  {"zenity", "Read only"},
                                  {"lxterminal", ""},
                                  {"gtk4", "GTK 4 secrets"}};

// False when the process or its window is missing. The key has to be listed in `targets`, because
// the entry found there is used without a check. Whether the switch itself worked is not reported;
// tests see that from the focused text or the frontmost application.
bool activate(const std::string& key) {
    const auto target =
        std::find_if(targets.begin(), targets.end(), [&](const Target& t) { return t.key == key; });
    const auto pid = pidOf(key);
    if (!pid) return false;
    const QString window = windowOf(*pid, target->title);
    if (window.isEmpty()) return false;
    tool("xdotool", {"windowactivate", "--sync", window});
    // xdotool ran while our event loop was blocked, so it gets a moment to handle the change of
    // window before the caller goes on.
    pump(150);
    return true;
}

// What the application shell wires, built fresh so that no focus event was seen before.
struct Services {
    // The members are initialised in the order they are declared and later ones use earlier ones:
    // the workspace needs the applications, the target needs the bus and the workspace, the
    // keystrokes need the workspace and the target. Moving one up would hand an empty pointer on.
    std::shared_ptr<DesktopApplications> applications = makeDesktopApplications();
    std::shared_ptr<Workspace> workspace = makeX11Workspace(applications);
    std::shared_ptr<AccessibilityBus> bus = std::make_shared<AccessibilityBus>();
    // The function holds its own reference to the bus rather than a pointer to this struct, so it
    // stays valid for as long as the target does.
    std::shared_ptr<SystemAXTarget> target =
        std::make_shared<SystemAXTarget>([bus = bus] { return bus->isTrusted(); }, workspace);
    std::shared_ptr<Pasteboard> board = makeClipboardPasteboard();
    std::shared_ptr<KeystrokeSynthesizing> keys = makeXTestKeystrokeSynthesizer(
        workspace, eventLoopSleep, {}, [t = target] { return t->focusIsTerminal(); });

    // The workspace is captured by shared pointer, so the strategies that receive this function do
    // not depend on the lifetime of Services.
    FrontmostContextFunction context() {
        return [w = workspace] { return w->frontmostContext(); };
    }
    // The order matters: accessibility is tried first and the clipboard route second. Tests that
    // need the clipboard route alone take it with strategies.at(1). Each call copies the current
    // `keys` pointer, so a test that replaces `keys` has to do it before calling this.
    CaptureCoordinator capture() {
        return CaptureCoordinator{{std::make_shared<AXCaptureStrategy>(target, context()),
                                   std::make_shared<PasteboardCaptureStrategy>(
                                       keys, board, context(), 0.12, eventLoopSleep)}};
    }
    ReplacementCoordinator replace() {
        auto paste = std::make_shared<PasteReplaceStrategy>(
            keys, board, [w = workspace](const auto& c) { return w->activateApplication(c); },
            [w = workspace] { return w->frontmostBundleIdentifier(); }, 0.12, 0.02, 15,
            eventLoopSleep);
        // Gives the paste strategy a way to read the field's text through accessibility. The
        // read-only test depends on a paste that the field did not take being told apart from one
        // that arrived.
        paste->readField = makeAtspiFieldText(target);
        // In-place writing comes first, pasting second, and tests reach the paste strategy with
        // strategies.at(1). The function after them is the last resort: it leaves the rewrite on
        // the clipboard, which the outcome reports as copied instead of replaced.
        return ReplacementCoordinator{
            {std::make_shared<AXReplaceStrategy>(target, target), paste},
            [b = board](const std::string& text) { copyTextKeepingOtherFormats(*b, text); }};
    }
    // Each call builds a new coordinator that knows nothing of earlier replacements, so what is to
    // be reverted comes in with the token that the caller passes to undo().
    UndoCoordinator undo() {
        return UndoCoordinator{target,
                               keys,
                               [w = workspace](const auto& c) { return w->activateApplication(c); },
                               [w = workspace] { return w->frontmostBundleIdentifier(); },
                               eventLoopSleep,
                               0.02,
                               15};
    }
    // A failed query and a desktop without a focused element both become an empty result, so
    // callers can poll this while an application is still starting.
    std::optional<AXElement> focused() {
        auto element = target->focusedElement();
        return element.ok() ? element.value() : std::nullopt;
    }
    // Empty on an error as well as without a selection. Comparing the result with a string is then
    // simply false, which lets waitUntil poll it.
    std::optional<std::string> selection() {
        auto text = target->selectedText(focused());
        return text.ok() ? text.value() : std::nullopt;
    }
    // Start and length are in the application's own unit, because the numbers go to it
    // unconverted. In the GTK 4 editor "four 😊" is 6 long, counted in characters; in featherpad an
    // emoji counts as 2. The application may report the new selection a little later, so most
    // tests wait for selection() afterwards.
    bool select(long start, long length) {
        const auto element = focused();
        if (!element) return false;
        auto done = target->setSelectedRange(start, length, *element);
        return done.ok() && done.value();
    }
};

// The pointer is borrowed from the element: callers release the objects that atspi calls return to
// them, but not this one. Null when the element is not an AT-SPI one.
AtspiAccessible* objectOf(const AXElement& element) {
    const auto* item = dynamic_cast<const atspi::Element*>(element.get());
    return item ? item->object() : nullptr;
}

// An object without a text interface gives an empty string, the same as an empty field. Errors are
// not asked for, so a failed read also ends as empty text. The character count serves as the end
// offset; the returned string and the interface are ours to free.
std::string wholeText(AtspiAccessible* object) {
    AtspiText* text = atspi_accessible_get_text_iface(object);
    if (!text) return {};
    const int count = atspi_text_get_character_count(text, nullptr);
    gchar* value = atspi_text_get_text(text, 0, count, nullptr);
    std::string result = value ? value : "";
    g_free(value);
    g_object_unref(text);
    return result;
}

std::string wholeText(const AXElement& element) {
    return wholeText(objectOf(element));
}

// The texts of the focused object's parent's children (Writer's paragraphs), in order.
std::vector<std::string> paragraphs(const AXElement& element) {
    std::vector<std::string> texts;
    // The parent and each child come with a reference of their own, which is released here; the
    // element keeps its own.
    AtspiAccessible* parent = atspi_accessible_get_parent(objectOf(element), nullptr);
    if (!parent) return texts;
    const int count = atspi_accessible_get_child_count(parent, nullptr);
    for (int i = 0; i < count; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(parent, i, nullptr);
        // A child that cannot be fetched leaves no gap, so the texts after it move up by one
        // index.
        if (!child) continue;
        texts.push_back(wholeText(child));
        g_object_unref(child);
    }
    g_object_unref(parent);
    return texts;
}

// The keys go to whatever window has the focus, so the application has to be in front already.
// Modifiers still held down are lifted for the duration, so that they do not change the meaning of
// a key. Blocks until xdotool is done.
void keys(const QStringList& names) {
    QStringList arguments{"key", "--clearmodifiers", "--delay", "15"};
    tool("xdotool", arguments + names);
}

class App : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Googletest calls this even if all tests will be skipped, so it has to leave early
        // outside the session.
        if (!inSession()) return;
        test::app();
        apps = new Apps;
        // A profile of its own keeps LibreOffice from handing the document to an instance that is
        // already running, and from picking up the user's settings. The option takes a URL, not a
        // path.
        const QString profile = QUrl::fromLocalFile(apps->folder.filePath("lo-profile")).toString();
        apps->start("writer", "soffice",
                    {"--writer", "--norestore", "--nologo", "-env:UserInstallation=" + profile,
                     apps->file("letter.txt", writerText)});
        // In standalone mode the editor opens the file in this very process. Otherwise an instance
        // already running could take it over, and no window would belong to the process id we
        // hold.
        apps->start("gte", "gnome-text-editor",
                    {"--standalone", apps->file("notes.txt", editorText)});
        apps->start("mousepad", "mousepad", {apps->file("draft.txt", mousepadText)});
        apps->start("featherpad", "featherpad", {apps->file("plain.txt", featherText)});
        apps->start("linguist", "/usr/lib/qt6/bin/linguist",
                    {apps->file("strings.ts", linguistStrings)});
        // Without the option that makes it editable, zenity's text view accepts no input; the test
        // of the clipboard fallback is built on that.
        apps->start("zenity", "zenity",
                    {"--text-info", "--title=Read only",
                     "--filename=" + apps->file("terms.txt", "Fixed terms 😀 here\n")});
        apps->start("lxterminal", "lxterminal", {});
        apps->start("gtk4", "/usr/bin/python3", {apps->file("secrets.py", gtk4Fixture)});
    }
    static void TearDownTestSuite() {
        // Ends the applications through the destructor of Apps. Outside the session the pointer is
        // null and this does nothing.
        delete apps;
        apps = nullptr;
    }
    void SetUp() override {
        if (!inSession()) GTEST_SKIP() << "runs inside run-desktop-session.sh";
    }
    // Waits until every application of the suite shows its window (one still starting would
    // take the focus later, whichever test runs first), then brings this one to the front
    // before any service of ours exists.
    void bringToFront(const std::string& key) {
        // The ASSERT macros return from the function they stand in, which is why this helper has
        // to return void.
        ASSERT_TRUE(pidOf(key))
            << key << " did not start: install the packages of ToneCapture/packages-test.txt";
        waitForEveryWindow();
        ASSERT_TRUE(activate(key));
    }
    // Waits until every application of the suite shows its window: none takes the focus later.
    void waitForEveryWindow() {
        for (const auto& target : targets) {
            ASSERT_TRUE(pidOf(target.key)) << target.key << " did not start";
            // The 90 seconds apply to each application, not to all of them together. Once the
            // windows exist, later tests get through this loop without a real wait.
            ASSERT_TRUE(waitUntil(
                [&] { return !windowOf(*pidOf(target.key), target.title).isEmpty(); }, 90000))
                << target.key << " showed no window";
        }
    }
    // A fresh set of services once the application's focused text holds `expected`.
    static std::unique_ptr<Services> servicesWithFocusOn(const std::string& expected) {
        // Built after the application came to the front, so the services have to find the focus by
        // themselves instead of learning it from an event.
        auto svc = std::make_unique<Services>();
        waitUntil(
            [&] {
                // The result of the wait is not passed on: after 30 seconds the services are
                // returned anyway, and the test fails at its first assertion on the focused text
                // or the selection.
                const auto element = svc->focused();
                return element && wholeText(*element).find(expected) != std::string::npos;
            },
            30000);
        return svc;
    }
};

}  // namespace

TEST_F(App, WriterReplacesWithinAParagraphInUtf16UnitsAndUndoes) {
    bringToFront("writer");
    auto svc = servicesWithFocusOn("first line");
    struct Case {
        long start, length;  // UTF-16 units: Writer counts them although it says GTK
        std::string selected, rewrite, paragraph;
    };
    // Counted in "Café crème 😊 first line": "Café " is 5 units, "crème " 6, the emoji 2 and the
    // space after it 1, so "first" starts at 14. The first case also puts an emoji into the
    // paragraph, the second changes text that stands before one.
    const std::vector<Case> cases{
        {14, 5, "first", "soft 👍", "Café crème 😊 soft 👍 line"},
        {5, 5, "crème", "doux", "Café doux 😊 first line"},
    };
    // Both cases use the same document. The offsets of the second hold only because the first one
    // is undone completely.
    for (const auto& c : cases) {
        ASSERT_TRUE(svc->select(c.start, c.length));
        // Waits until Writer itself reports the new selection; a capture made earlier could still
        // see the old one.
        ASSERT_TRUE(waitUntil([&] { return svc->selection() == c.selected; }));
        const auto outcome = test::run(svc->capture().capture());
        ASSERT_TRUE(outcome.asCaptured());
        EXPECT_EQ(outcome.asCaptured()->selection.text, c.selected);
        EXPECT_EQ(outcome.asCaptured()->strategy, "accessibility");
        EXPECT_EQ(outcome.asCaptured()->selection.sourceApp->bundleIdentifier,
                  "libreoffice-writer");
        const auto replaced =
            test::run(svc->replace().replace(c.rewrite, outcome.asCaptured()->selection));
        ASSERT_TRUE(replaced.asReplaced());
        EXPECT_EQ(replaced.asReplaced()->record.strategy, "accessibility");
        const auto element = *svc->focused();
        const std::vector<std::string> expected{c.paragraph, "second paragraph 👍 here",
                                                "third 文字 paragraph"};
        auto now = paragraphs(element);
        // Drops whatever follows the three known paragraphs. If there were fewer, the list would
        // be filled up with empty strings and the comparison would fail.
        now.resize(3);
        EXPECT_EQ(now, expected);
        EXPECT_EQ(test::run(svc->undo().undo(replaced.undoToken())), UndoOutcome::reverted);
        EXPECT_EQ(wholeText(element), "Café crème 😊 first line");
    }
}

TEST_F(App, WriterSelectionAcrossParagraphsIsCapturedWholeOrNotAtAll) {
    bringToFront("writer");
    auto svc = servicesWithFocusOn("first line");
    // Five steps to the right put the caret in front of "crème". Shift+Down then extends the
    // selection into the second paragraph, to a column that depends on the layout, which is why
    // the test works out below how far it reached.
    keys({"ctrl+Home", "Right", "Right", "Right", "Right", "Right", "shift+Down"});
    // The caret moves with the selection's end, so the focus is now on the second paragraph. That
    // object holds only its own part of the selection.
    ASSERT_TRUE(waitUntil(
        [&] { return svc->focused() && wholeText(*svc->focused()).find("second") == 0; }));
    // The accessibility strategy alone, without the clipboard behind it, has to report nothing
    // rather than the part that lies in the focused paragraph.
    const auto accessibilityOnly = test::run(CaptureCoordinator{
        {std::make_shared<AXCaptureStrategy>(
            svc->target, svc->context())}}.capture());
    EXPECT_EQ(accessibilityOnly, CaptureOutcome::nothingSelected())
        << "a part of the selection was handed out";

    const auto outcome = test::run(svc->capture().capture());
    ASSERT_TRUE(outcome.asCaptured());
    const std::string text = outcome.asCaptured()->selection.text;
    // rfind with position 0 tests whether the text starts with this string. The rest, which has to
    // be the beginning of the second paragraph, is checked next.
    ASSERT_EQ(text.rfind("crème 😊 first line\n", 0), 0u) << text;
    const std::string secondPart = text.substr(std::string("crème 😊 first line\n").size());
    ASSERT_FALSE(secondPart.empty());
    ASSERT_EQ(std::string("second paragraph 👍 here").rfind(secondPart, 0), 0u);

    const auto replaced =
        test::run(svc->replace().replace("mild", outcome.asCaptured()->selection));
    ASSERT_TRUE(replaced.asReplaced());
    EXPECT_EQ(replaced.asReplaced()->record.strategy, "paste");
    // What was not selected stays and joins the first paragraph. If the selection ended after
    // "second", the rest is " paragraph 👍 here" and the joined paragraph reads "Café mild
    // paragraph 👍 here".
    const std::string rest = std::string("second paragraph 👍 here").substr(secondPart.size());
    ASSERT_TRUE(waitUntil([&] {
        return svc->focused() && wholeText(*svc->focused()) == "Café mild" + rest;
    })) << wholeText(*svc->focused());
    // Two paragraphs became one, so the former third one is now at index 1.
    EXPECT_EQ(paragraphs(*svc->focused()).at(1), "third 文字 paragraph");
    EXPECT_EQ(test::run(svc->undo().undo(replaced.undoToken())), UndoOutcome::reverted);
    EXPECT_TRUE(waitUntil(
        [&] { return svc->focused() && wholeText(*svc->focused()) == "second paragraph 👍 here"; }));
}

TEST_F(App, Gtk4EditorIsFoundCapturedReplacedAndUndone) {
    bringToFront("gte");
    auto svc = servicesWithFocusOn("Gtk four");
    ASSERT_TRUE(svc->focused()) << "the focused GTK 4 text view was not found";
    SelectionOriginProbe probe(svc->target, [w = svc->workspace] { return w->frontmostApp(); });
    EXPECT_EQ(probe.fieldKind(), FieldKind::ordinary);
    // Taken from the field and not from the file's bytes, so the comparisons below do not depend
    // on how the editor treats the last line break.
    const std::string before = wholeText(*svc->focused());

    auto origin = std::make_shared<SelectionOriginProbe>(
        svc->target, [w = svc->workspace] { return w->frontmostApp(); });
    SelectionMonitor monitor(svc->target, origin, makeAtspiSelectionObserving(svc->workspace),
                             eventLoopSleep, 0.3);
    std::vector<std::string> reports;
    // Started before the selection is made, so that the change happens while the monitor is
    // watching.
    monitor.start(
        [&](const std::string& text, const SelectionOrigin&) { reports.push_back(text); });

    // Counted in characters: "Gtk " is 4, and "four", a space and the emoji make 6. In UTF-16
    // units the same text would be 7 long.
    ASSERT_TRUE(svc->select(4, 6)) << "the GTK 4 selection was not made";
    // Looks through everything reported so far, as other reports may come before the expected one.
    EXPECT_TRUE(waitUntil([&] {
        return std::find(reports.begin(), reports.end(), "four 😊") != reports.end();
    })) << "the monitor did not report the selection";
    const auto outcome = test::run(svc->capture().capture());
    ASSERT_TRUE(outcome.asCaptured());
    EXPECT_EQ(outcome.asCaptured()->selection.text, "four 😊");
    EXPECT_EQ(outcome.asCaptured()->strategy, "accessibility");
    const auto replaced =
        test::run(svc->replace().replace("five 👍 ñ", outcome.asCaptured()->selection));
    ASSERT_TRUE(replaced.asReplaced());
    // The tail is cut by bytes: "Gtk four 😊" is 13 bytes in UTF-8, and what follows them has to be
    // unchanged.
    EXPECT_EQ(wholeText(*svc->focused()),
              "Gtk five 👍 ñ" + before.substr(std::string("Gtk four 😊").size()));
    EXPECT_EQ(test::run(svc->undo().undo(replaced.undoToken())), UndoOutcome::reverted);
    EXPECT_EQ(wholeText(*svc->focused()), before);
}

TEST_F(App, MousepadReplacesAcrossLinesAndItsClipboardHasNoCarriageReturns) {
    bringToFront("mousepad");
    auto svc = servicesWithFocusOn("second 😀");
    const std::string before = wholeText(*svc->focused());
    const std::string selected = "e\xCC\x81t\xC3\xA9 line\nsecond";
    // "e", its accent, "t" and "é" are 4 characters, " line" 5, the line break 1 and "second" 6,
    // together 16. No emoji lies inside, so characters and UTF-16 units agree here.
    ASSERT_TRUE(svc->select(4, 16));
    ASSERT_TRUE(waitUntil([&] { return svc->selection() == selected; }));
    // Runs the clipboard strategy by itself. In the full chain accessibility comes first and could
    // hide a difference in the line breaks.
    const auto copied = test::run(CaptureCoordinator{{svc->capture().strategies.at(1)}}.capture());
    ASSERT_TRUE(copied.asCaptured());
    EXPECT_EQ(copied.asCaptured()->selection.text, selected)
        << "the line breaks differ from the field's";

    const auto outcome = test::run(svc->capture().capture());
    ASSERT_TRUE(outcome.asCaptured());
    EXPECT_EQ(outcome.asCaptured()->selection.text, selected);
    const auto replaced =
        test::run(svc->replace().replace("new 文字\nrow 😀", outcome.asCaptured()->selection));
    ASSERT_TRUE(replaced.asReplaced());
    // substr counts bytes, not characters: the 16 selected characters are 18 bytes, because the
    // accent and the "é" take two each. With "one " before them the tail starts at byte 22.
    EXPECT_EQ(wholeText(*svc->focused()),
              "one new 文字\nrow 😀" + before.substr(std::string("one ").size() + selected.size()));
    EXPECT_EQ(test::run(svc->undo().undo(replaced.undoToken())), UndoOutcome::reverted);
    EXPECT_EQ(wholeText(*svc->focused()), before);
}

TEST_F(App, FeatherpadReplacesAccentsAndEmojiInUtf16Units) {
    bringToFront("featherpad");
    auto svc = servicesWithFocusOn("Qt five");
    // "Qt five " is 8 units, the emoji 2 and the space 1, which gives 11. The word has 4 letters
    // and a combining accent, then come a space and two ideographs, 8 in all. Counted in
    // characters the start would be 10.
    ASSERT_TRUE(svc->select(11, 8));
    ASSERT_TRUE(waitUntil([&] { return svc->selection() == "cafe\xCC\x81 文字"; }));
    const auto outcome = test::run(svc->capture().capture());
    ASSERT_TRUE(outcome.asCaptured());
    const auto replaced =
        test::run(svc->replace().replace("tea 😀", outcome.asCaptured()->selection));
    ASSERT_TRUE(replaced.asReplaced());
    EXPECT_EQ(wholeText(*svc->focused()), "Qt five 😀 tea 😀 end");
    EXPECT_EQ(test::run(svc->undo().undo(replaced.undoToken())), UndoOutcome::reverted);
    EXPECT_EQ(wholeText(*svc->focused()), featherText.toStdString());
}

TEST_F(App, ReadOnlyTextViewEndsOnTheClipboardKeepingTheUsersOtherFormats) {
    bringToFront("zenity");
    auto svc = servicesWithFocusOn("Fixed terms");
    ASSERT_TRUE(svc->select(6, 5));
    ASSERT_TRUE(waitUntil([&] { return svc->selection() == "terms"; }));
    // The clipboard takes ownership of this object in setMimeData, so it is not deleted here.
    auto* mime = new QMimeData;
    mime->setText("user text");
    mime->setHtml("<b>user</b>");
    mime->setData("application/x-quorvel-test", "keep me");
    QGuiApplication::clipboard()->setMimeData(mime);
    // The clipboard was filled before the capture, so the user's formats have to survive both the
    // capture and the attempted paste.
    const auto outcome = test::run(svc->capture().capture());
    ASSERT_TRUE(outcome.asCaptured());
    const auto replaced =
        test::run(svc->replace().replace("rules 文字", outcome.asCaptured()->selection));
    EXPECT_TRUE(replaced.isCopiedToClipboard()) << "a paste the field did not take was counted";
    // The outcome alone does not show that the view was left as it was, so its text is read again.
    EXPECT_EQ(wholeText(*svc->focused()), "Fixed terms 😀 here\n");
    const QMimeData* now = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->text(), "rules 文字");
    EXPECT_FALSE(now->hasHtml()) << "an old HTML form would be pasted instead of the rewrite";
    // A format that is not a rendering of the old text is carried over, unlike the HTML form.
    EXPECT_EQ(now->data("application/x-quorvel-test"), "keep me");
}

TEST_F(App, AnApplicationWithoutDesktopEntryIsKnownByItsWindowClass) {
    bringToFront("linguist");
    auto svc = std::make_unique<Services>();
    const auto context = svc->workspace->frontmostContext();
    ASSERT_TRUE(context);
    EXPECT_EQ(context->bundleIdentifier, "Linguist");
    EXPECT_EQ(context->appName, "Linguist");
    // Another application has to be in front first, otherwise activating Linguist from the stored
    // context would prove nothing.
    bringToFront("featherpad");
    ASSERT_TRUE(svc->workspace->activateApplication(context));
    EXPECT_TRUE(
        waitUntil([&] { return svc->workspace->frontmostBundleIdentifier() == "Linguist"; }));
}

// Qt Linguist reads the clipboard as soon as its owner changes and answers no accessibility
// call until it has it: the terminal check is made before the rewrite goes on the clipboard,
// never while it is ours. The paste route is driven alone, as where accessibility writes fail.
TEST_F(App, APasteIntoLinguistAsksItNothingWhileItReadsTheClipboard) {
    waitForEveryWindow();
    bringToFront("linguist");
    auto svc = std::make_unique<Services>();
    // Gives an empty string while nothing has the focus, so it can be polled and printed at any
    // time.
    const auto fieldText = [&] {
        const auto element = svc->focused();
        return element ? wholeText(*element) : std::string();
    };
    // The window can show before the file is loaded, and a Ctrl+J pressed then finds no message.
    // The whole sequence is therefore repeated until the editor holds the text.
    ASSERT_TRUE(waitUntil([&] {
        activate("linguist");
        keys({"ctrl+j"});  // the next unfinished message: its translation editor takes the focus
        pump(300);
        return fieldText().find("Guten Morgen") != std::string::npos;
    })) << "the translation editor did not take the focus";
    std::vector<bool> askedWhileOurs;
    // Replaced before capture() and replace() are called, because both copy this pointer into
    // their strategies. The check still gives the real answer, but first notes whether this
    // process owned the clipboard when it was asked.
    svc->keys = makeXTestKeystrokeSynthesizer(svc->workspace, eventLoopSleep, {}, [&] {
        askedWhileOurs.push_back(QGuiApplication::clipboard()->ownsClipboard());
        return svc->target->focusIsTerminal();
    });
    // Ends in a line break on purpose: tool() trims it away in the wait below, while the last
    // comparison is made on the exact bytes.
    const QByteArray keepsake = "the user's caf\xC3\xA9 \xF0\x9F\x91\x8D\n";
    QProcess holder;  // the user's clipboard, held by another application
    // With -quiet xclip stays in the foreground, so `holder` remains the process that owns the
    // clipboard. It takes its text from standard input, and closing the channel tells it that the
    // text is complete.
    holder.start("xclip", {"-selection", "clipboard", "-quiet"});
    holder.write(keepsake);
    holder.closeWriteChannel();
    ASSERT_TRUE(waitUntil([&] {
        return tool("xclip", {"-o", "-selection", "clipboard"}) == "the user's café 👍";
    }));

    ASSERT_TRUE(svc->select(6, 6));
    ASSERT_TRUE(waitUntil([&] { return svc->selection() == "Morgen"; }));
    const auto outcome = test::run(svc->capture().capture());
    ASSERT_TRUE(outcome.asCaptured());
    const auto chain = svc->replace();
    // Only the second strategy of the chain, with the same last resort, so the accessibility route
    // cannot do the work first.
    const auto replaced =
        test::run(ReplacementCoordinator{{chain.strategies.at(1)}, chain.copyToClipboard}.replace(
            "Tag \xF0\x9F\x91\x8D", outcome.asCaptured()->selection));
    ASSERT_TRUE(replaced.asReplaced());
    // Linguist now reads the restored clipboard: asked only with our event loop running.
    EXPECT_TRUE(waitUntil([&] {
        return fieldText() == "Guten Tag \xF0\x9F\x91\x8D, sch\xC3\xB6n";
    })) << fieldText();
    // Without this the count below would also be zero if the terminal check had never been made.
    EXPECT_FALSE(askedWhileOurs.empty());
    EXPECT_EQ(std::count(askedWhileOurs.begin(), askedWhileOurs.end(), true), 0)
        << "Linguist was asked while it could be reading the clipboard from us";
    QProcess reader;  // waited for with the event loop running: the restored clipboard is ours
    reader.start("xclip", {"-o", "-selection", "clipboard"});
    ASSERT_TRUE(waitUntil([&] { return reader.state() == QProcess::NotRunning; }));
    EXPECT_EQ(reader.readAllStandardOutput(), keepsake) << "the user's clipboard did not come back";
    EXPECT_EQ(test::run(svc->undo().undo(replaced.undoToken())), UndoOutcome::reverted);
    EXPECT_TRUE(waitUntil([&] { return fieldText() == "Guten Morgen, sch\xC3\xB6n"; }));
    holder.kill();
    holder.waitForFinished(5000);
}

TEST_F(App, Gtk4PasswordEntryIsNeverRead) {
    bringToFront("gtk4");
    auto svc = std::make_unique<Services>();
    SelectionOriginProbe probe(svc->target, [w = svc->workspace] { return w->frontmostApp(); });
    // Waits until the password entry has the focus and is recognised as secure; before that an
    // empty capture would say nothing about secrets.
    ASSERT_TRUE(waitUntil([&] { return probe.fieldKind() == FieldKind::secure; }));
    // Selects the whole entry, so that there is something a capture could take. With no selection
    // the result would be the same for a harmless reason.
    keys({"ctrl+a"});
    pump(200);
    EXPECT_EQ(test::run(svc->capture().capture()), CaptureOutcome::nothingSelected());
}

TEST_F(App, TerminalGetsNoKeystroke) {
    bringToFront("lxterminal");
    auto svc = std::make_unique<Services>();
    EXPECT_TRUE(svc->workspace->frontmostIsTerminal());
    // Built by hand instead of captured. Its handle is unavailable, so there is no field to write
    // into in place, and the paste route is refused by the terminal check. What remains is the
    // clipboard.
    const auto selection = CapturedSelection::unchecked("ls", ReplacementHandle::unavailable(),
                                                        svc->workspace->frontmostContext());
    EXPECT_TRUE(test::run(svc->replace().replace("rm -rf ~", selection)).isCopiedToClipboard());
    // Asks the synthesizer directly: the refusal sits in the keystrokes themselves, so it does not
    // depend on a coordinator asking first.
    const auto sent = test::run(svc->keys->undo());
    ASSERT_FALSE(sent.ok());
    EXPECT_EQ(sent.error(), CaptureError::systemFailure("Keystrokes are not sent to a terminal."));
}

// Timed from the moment the X server's active window became mousepad's; xdotool runs without
// blocking our event loop, which delivers that change to the monitor.
TEST_F(App, MonitorReportsAnApplicationSwitch) {
    bringToFront("featherpad");
    auto svc = std::make_unique<Services>();
    auto origin = std::make_shared<SelectionOriginProbe>(
        svc->target, [w = svc->workspace] { return w->frontmostApp(); });
    SelectionMonitor monitor(svc->target, origin, makeAtspiSelectionObserving(svc->workspace),
                             eventLoopSleep, 0.3);
    std::optional<ActiveWindowWatch::Clock::time_point> reportedAt;
    // Keeps the time of the first report from mousepad. Reports from featherpad, which is in front
    // at the start, are passed over, and later ones do not move the time.
    monitor.start([&](const std::string&, const SelectionOrigin& o) {
        if (o.bundleID == "org.xfce.mousepad" && !reportedAt)
            reportedAt = ActiveWindowWatch::Clock::now();
    });
    // Looked up beforehand, because windowOf() blocks the event loop and would otherwise be part
    // of the measured time.
    const QString window = windowOf(*pidOf("mousepad"), "Mousepad");
    ASSERT_FALSE(window.isEmpty());
    // Has to exist before the switch, so that it can see the change it is asked about later.
    ActiveWindowWatch watch;
    QProcess xdotool;
    xdotool.start("xdotool", {"windowactivate", window});
    ASSERT_TRUE(waitUntil([&] { return reportedAt.has_value(); }));
    xdotool.waitForFinished(desktopWaitMs);
    const auto activated = watch.firstActivationOf(static_cast<pid_t>(*pidOf("mousepad")));
    ASSERT_TRUE(activated.has_value());
    // The time is printed and not checked against a limit; the test fails only if no report or no
    // activation was seen.
    std::printf(
        "[ bench    ] application switch reported %.0f ms after the active window changed\n",
        std::chrono::duration<double, std::milli>(*reportedAt - *activated).count());
}

// Figures for docs/capture.md, run by scripts/bench-capture.sh (not by CTest): median of 10
// captures and in-place replacements of one word per application.
TEST_F(App, BenchmarkOfCaptureAndReplacement) {
    struct Case {
        std::string key, marker;
        long start, length;
    };
    // The marker only tells that the right text has the focus; the word replaced is given by the
    // offsets, such as "one" in mousepad. Apart from Writer's, the words stand before any emoji,
    // so their offsets are the same in either unit.
    const std::vector<Case> cases{{"writer", "first line", 14, 5},
                                  {"gte", "Gtk four", 4, 4},
                                  {"mousepad", "second", 0, 3},
                                  {"featherpad", "Qt five", 0, 2}};
    // Takes a copy, so the caller's order is kept. Meant for an even number of values and not for
    // an empty list: with 10 it is the mean of the fifth and the sixth.
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return (values[values.size() / 2 - 1] + values[values.size() / 2]) / 2;
    };
    for (const auto& c : cases) {
        bringToFront(c.key);
        auto svc = servicesWithFocusOn(c.marker);
        std::vector<double> captures, replacements;
        for (int round = 0; round < 10; ++round) {
            ASSERT_TRUE(svc->select(c.start, c.length));
            pump(30);
            QElapsedTimer timer;
            timer.start();
            const auto outcome = test::run(svc->capture().capture());
            captures.push_back(timer.nsecsElapsed() / 1e6);
            ASSERT_TRUE(outcome.asCaptured());
            // Restarted after the assertion, so the checks are not counted as part of the
            // replacement.
            timer.restart();
            // The word is replaced by itself, so the text stays the same and the offsets hold for
            // all ten rounds without an undo.
            const auto replaced = test::run(svc->replace().replace(
                outcome.asCaptured()->selection.text, outcome.asCaptured()->selection));
            replacements.push_back(timer.nsecsElapsed() / 1e6);
            ASSERT_TRUE(replaced.asReplaced());
        }
        std::printf("[ bench    ] %s: capture median %.1f ms, replacement median %.1f ms\n",
                    c.key.c_str(), median(captures), median(replacements));
    }
}

// Figures for docs/capture.md, run by scripts/bench-capture.sh: the paste route (median of 10
// replacements of a word through the paste strategy alone) into Qt Linguist, which reads the
// clipboard as soon as its owner changes, and into mousepad and featherpad, which do not.
TEST_F(App, BenchmarkOfThePasteRoute) {
    struct Case {
        std::string key, marker, word;
        long start;
    };
    // The words are plain ASCII, so their size in bytes is also their length in the unit of each
    // application. "Morgen" starts at 6, after "Guten ".
    const std::vector<Case> cases{{"linguist", "Guten Morgen", "Morgen", 6},
                                  {"mousepad", "second", "one", 0},
                                  {"featherpad", "Qt five", "Qt", 0}};
    waitForEveryWindow();
    for (const auto& c : cases) {
        bringToFront(c.key);
        auto svc = std::make_unique<Services>();
        // Linguist may still be loading its file when the window shows: Ctrl+J (the next
        // unfinished message) until its translation editor has the text.
        ASSERT_TRUE(waitUntil([&] {
            activate(c.key);
            if (c.key == "linguist") keys({"ctrl+j"});
            pump(300);
            const auto element = svc->focused();
            return element && wholeText(*element).find(c.marker) != std::string::npos;
        })) << c.key
            << " did not show its text in the focused field";
        std::vector<double> routes;
        for (int round = 0; round < 10; ++round) {
            ASSERT_TRUE(svc->select(c.start, static_cast<long>(c.word.size())));
            // The selection is confirmed before the capture, and both lie outside the timed part.
            ASSERT_TRUE(waitUntil([&] { return svc->selection() == c.word; }));
            const auto outcome = test::run(svc->capture().capture());
            ASSERT_TRUE(outcome.asCaptured());
            const auto chain = svc->replace();
            // Put together before the timer starts, so the figure covers the replacement alone.
            const ReplacementCoordinator pasteOnly{{chain.strategies.at(1)}, chain.copyToClipboard};
            QElapsedTimer timer;
            timer.start();
            const auto replaced =
                test::run(pasteOnly.replace(c.word, outcome.asCaptured()->selection));
            routes.push_back(timer.nsecsElapsed() / 1e6);
            ASSERT_TRUE(replaced.asReplaced());
        }
        // Once sorted, the ten values give the median from indices 4 and 5, the fastest at the
        // front and the slowest at the back.
        std::sort(routes.begin(), routes.end());
        std::printf("[ bench    ] %s: paste route median %.1f ms (fastest %.1f, slowest %.1f)\n",
                    c.key.c_str(), (routes[4] + routes[5]) / 2, routes.front(), routes.back());
    }
}
