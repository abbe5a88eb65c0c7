// The GTK side of the desktop tests: zenity's editable text view counts offsets in code
// points, where Qt counts UTF-16 units.

#include "ToneCapture/AccessibilityBus.h"
#include "ToneCapture/SystemAXTarget.h"
#include "ToneCapture/UndoCoordinator.h"

#include "DesktopWaits.h"
#include "Fakes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atspi/atspi.h>

using namespace tone;
using namespace tone::test;

namespace {

// The editable text object of the process, found by walking its accessibility tree.
AtspiAccessible* findEditable(AtspiAccessible* node, int depth = 0) {
    // The root is depth 0 and nodes past depth 25 are not entered, which bounds the recursion
    // whatever tree the application reports.
    if (depth > 25) return nullptr;
    AtspiStateSet* states = atspi_accessible_get_state_set(node);
    const bool editable = states && atspi_state_set_contains(states, ATSPI_STATE_EDITABLE);
    if (states) g_object_unref(states);
    // The match is returned with a reference of its own, because each caller up the recursion
    // drops the one it holds on the node it passed in.
    if (editable && atspi_accessible_get_role(node, nullptr) == ATSPI_ROLE_TEXT) return static_cast<AtspiAccessible*>(g_object_ref(node));
    const int count = atspi_accessible_get_child_count(node, nullptr);
    for (int i = 0; i < count; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
        if (!child) continue;
        AtspiAccessible* found = findEditable(child, depth + 1);
        // Released before the result is tested, so both paths out of the loop body are covered;
        // `found` stays valid even when it is this same child.
        g_object_unref(child);
        if (found) return found;
    }
    return nullptr;
}

// Goes through the applications on the accessibility desktop and searches the tree of the one
// whose process id matches. The caller owns the returned reference and must unref it; null means
// that the process is not listed yet or has no editable text so far.
AtspiAccessible* findEditableOf(qint64 pid) {
    AtspiAccessible* desktop = atspi_get_desktop(0);
    AtspiAccessible* found = nullptr;
    const int count = atspi_accessible_get_child_count(desktop, nullptr);
    for (int i = 0; i < count && !found; ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (app && atspi_accessible_get_process_id(app, nullptr) == static_cast<guint>(pid)) found = findEditable(app);
        if (app) g_object_unref(app);
    }
    g_object_unref(desktop);
    return found;
}

// An end offset of -1 reads up to the end of the text. A failed read gives an empty string, which
// the startup loop below treats as text that is not there yet.
std::string allText(AtspiAccessible* object) {
    AtspiText* text = atspi_accessible_get_text_iface(object);
    gchar* value = atspi_text_get_text(text, 0, -1, nullptr);
    std::string result = value ? value : "";
    g_free(value);
    g_object_unref(text);
    return result;
}

}  // namespace

TEST(DesktopGtk, ReplacesAndUndoesInCodePoints) {
    if (!qEnvironmentVariableIsSet("QUORVEL_DESKTOP_SESSION")) GTEST_SKIP() << "runs inside run-desktop-session.sh";
    app();
    QTemporaryDir folder;
    QFile file(folder.filePath("draft.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Say hello world now");
    // Closing flushes the text to disk before zenity is started on it.
    file.close();
    QProcess zenity;
    zenity.start("zenity", {"--text-info", "--editable", "--filename=" + file.fileName()});
    ASSERT_TRUE(zenity.waitForStarted(desktopWaitMs));
    // Kills zenity on every way out of the test, including the early return of a failed ASSERT.
    // Being declared after `zenity`, it is destroyed first, while the process object still exists.
    struct Stop {
        QProcess& process;
        ~Stop() {
            process.kill();
            process.waitForFinished(2000);
        }
    } stop{zenity};

    AtspiAccessible* editor = nullptr;
    QElapsedTimer timer;
    timer.start();
    while (!editor && timer.elapsed() < desktopWaitMs) {
        pump(100);
        editor = findEditableOf(zenity.processId());
        // The view can be on the bus before the file's text is in it. Such an editor is released
        // and looked up again, so the offsets below apply to the full sentence.
        if (editor && allText(editor) != "Say hello world now") {
            g_object_unref(editor);
            editor = nullptr;
        }
    }
    ASSERT_TRUE(editor) << "zenity's text view did not appear on the accessibility bus";
    QProcess::execute("xdotool", {"search", "--sync", "--pid", QString::number(zenity.processId()), "windowactivate"});
    AtspiComponent* component = atspi_accessible_get_component_iface(editor);
    if (component) {
        atspi_component_grab_focus(component, nullptr);
        g_object_unref(component);
    }
    AtspiText* text = atspi_accessible_get_text_iface(editor);
    // "Say " takes offsets 0 to 3 and "hello world" is 11 characters long, so the selection runs
    // from 4 to the exclusive end 15.
    atspi_text_add_selection(text, 4, 15, nullptr);
    g_object_unref(text);

    auto bus = std::make_shared<AccessibilityBus>();
    auto workspace = makeX11Workspace(makeDesktopApplications());
    auto target = std::make_shared<SystemAXTarget>([bus] { return bus->isTrusted(); }, workspace);
    // Focus and selection reach the target asynchronously, so capturing waits until the target
    // itself reports the expected selection.
    ASSERT_TRUE(waitUntil([&] {
        const auto focused = target->focusedElement();
        if (!focused.ok() || !focused.value()) return false;
        const auto selected = target->selectedText(focused.value());
        return selected.ok() && selected.value() == std::string("hello world");
    })) << "zenity's selection did not become the focused one";
    CaptureCoordinator capture{{std::make_shared<AXCaptureStrategy>(target, [workspace] { return workspace->frontmostContext(); })}};
    const auto outcome = run(capture.capture());
    ASSERT_TRUE(outcome.asCaptured());
    EXPECT_EQ(outcome.asCaptured()->selection.text, "hello world");
    EXPECT_EQ(outcome.asCaptured()->selection.sourceApp->bundleIdentifier, "zenity");

    ReplacementCoordinator chain{{std::make_shared<AXReplaceStrategy>(target, target)}, [](const std::string&) {}};
    const auto replaced = run(chain.replace("hi \xF0\x9F\x98\x80 there", outcome.asCaptured()->selection));
    ASSERT_TRUE(replaced.asReplaced());
    const UndoToken token = replaced.undoToken();
    ASSERT_TRUE(token.asAccessibility());
    // "hi " is 3, the emoji 1 and " there" 6. Counted in UTF-16 units it would be 11, and a range
    // of that length from offset 4 would also take in the space before "now".
    EXPECT_EQ(token.asAccessibility()->length, 10);  // code points: the emoji counts 1
    EXPECT_EQ(allText(editor), "Say hi \xF0\x9F\x98\x80 there now");

    UndoCoordinator undo{target, nullptr, {}, {}, eventLoopSleep, 0.02, 15};
    EXPECT_EQ(run(undo.undo(replaced.undoToken())), UndoOutcome::reverted);
    EXPECT_EQ(allText(editor), "Say hello world now");
    // Released last, since the text checks above still read through this reference.
    g_object_unref(editor);
}
