// The clipboard of other applications in the desktop session: read without blocking our event
// loop, left alone when its owner never answers, and restored byte for byte.

#include "ToneCapture/PasteboardStrategies.h"

#include "DesktopWaits.h"
#include "Fakes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "X11Support.h"

namespace {

using namespace tone;
using namespace tone::test;

// Asks the X server itself, so a change of owner by another client is seen; 0 means that nobody
// owns the clipboard.
Window clipboardOwner() {
    Display* display = x11::display();
    return XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False));
}

// Measures the longest pause of the event loop while it runs.
struct LoopWatch {
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longestPauseMs = 0;
    int ticks = 0;
    LoopWatch() {
        clock.start();
        // A pause is the gap between two ticks: ticks at 40 ms and 540 ms give 500. The lambda
        // holds this, so a watch must stay where it was built.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            longestPauseMs = std::max(longestPauseMs, clock.elapsed() - last);
            last = clock.elapsed();
            ++ticks;
        });
        timer.start(10);
    }
};

// Reports success without sending a key; the count shows whether a strategy tried.
struct NoKeys final : KeystrokeSynthesizing {
    int sent = 0;
    QCoro::Task<Result<Ok, CaptureError>> key() {
        ++sent;
        co_return Ok{};
    }
    QCoro::Task<Result<Ok, CaptureError>> copy() override { return key(); }
    QCoro::Task<Result<Ok, CaptureError>> paste() override { return key(); }
    QCoro::Task<Result<Ok, CaptureError>> undo() override { return key(); }
};

}  // namespace

TEST(DesktopClipboard, AnOwnerThatNeverAnswersFreezesNothingAndKeepsTheClipboard) {
    if (!qEnvironmentVariableIsSet("QUORVEL_DESKTOP_SESSION")) GTEST_SKIP() << "runs inside run-desktop-session.sh";
    app();
    QProcess silent;
    silent.start(qEnvironmentVariable("QUORVEL_SILENT_OWNER"), {});
    ASSERT_TRUE(silent.waitForStarted(desktopWaitMs));
    // Ends the helper also when an assertion returns early. It is declared after the process, so
    // it runs while that still exists.
    struct Stop {
        QProcess& process;
        ~Stop() {
            process.kill();
            process.waitForFinished(2000);
        }
    } stop{silent};
    ASSERT_TRUE(waitUntil([&] { return silent.canReadLine(); })) << "the helper did not take the clipboard";
    // The second word of the helper's line is its window id in decimal.
    const Window owner = static_cast<Window>(QString::fromUtf8(silent.readLine()).split(' ').at(1).trimmed().toULong());
    ASSERT_EQ(clipboardOwner(), owner);

    auto board = makeClipboardPasteboard();
    auto keys = std::make_shared<NoKeys>();
    LoopWatch watch;
    // From here on each read asks an owner that stays silent, so the snapshot, the capture, the
    // paste and the plain text must end by giving up, while the watch ticks in the same loop.
    const auto snapshot = run(PasteboardSnapshot::take(*board));
    EXPECT_FALSE(snapshot.isReadable());
    PasteboardCaptureStrategy capture(keys, board, [] { return std::optional<CaptureContext>{}; }, 0.12, eventLoopSleep);
    const auto captured = run(capture.capture());
    EXPECT_FALSE(captured.ok());
    PasteReplaceStrategy paste(keys, board, [](const std::optional<CaptureContext>&) { return true; },
                               [] { return std::optional<std::string>{}; }, 0.01, 0.01, 1, eventLoopSleep);
    const auto pasted = run(paste.replace("rewritten", CapturedSelection::unchecked("old", ReplacementHandle::unavailable(),
                                                                                    CaptureContext{"Unknown", ""})));
    EXPECT_FALSE(pasted.ok());
    const auto text = run(board->plainText());
    EXPECT_FALSE(text.ok());
    EXPECT_EQ(keys->sent, 0) << "no copy or paste over a clipboard that could not be saved";
    EXPECT_EQ(clipboardOwner(), owner) << "the user's clipboard was cleared or replaced";
    // At one tick per 10 ms this needs about 200 ms of running loop, so the pause limit below is
    // not met merely because nothing was timed.
    EXPECT_GE(watch.ticks, 20);
    // A synchronous conversion would have stopped the loop for 5 s per read.
    EXPECT_LT(watch.longestPauseMs, 1500);
}

TEST(DesktopClipboard, AnotherApplicationsFormatsAreRestoredByteForByte) {
    if (!qEnvironmentVariableIsSet("QUORVEL_DESKTOP_SESSION")) GTEST_SKIP() << "runs inside run-desktop-session.sh";
    app();
    QTemporaryDir folder;
    // Characters of two and four UTF-8 bytes, which a detour through another encoding could alter.
    const QByteArray html = "<p>caf\xC3\xA9 \xF0\x9F\x98\x80</p>";
    QFile file(folder.filePath("clip.html"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(html);
    // Closed first, so that xclip finds the bytes in the file and not still in our buffer.
    file.close();
    // xclip keeps serving from a background process until another owner takes over.
    ASSERT_EQ(QProcess::execute("xclip", {"-selection", "clipboard", "-t", "text/html", "-i", file.fileName()}), 0);
    ASSERT_TRUE(waitUntil([] { return clipboardOwner() != 0; }));
    auto board = makeClipboardPasteboard();
    const auto snapshot = run(PasteboardSnapshot::take(*board));
    ASSERT_TRUE(snapshot.isReadable());
    ASSERT_EQ(snapshot.items.size(), 1u);
    EXPECT_EQ(snapshot.items.front(), (PasteboardItem{{"text/html", html}}));
    // Takes the clipboard away from xclip, so the HTML read below can come from the snapshot
    // alone.
    board->setText("something else");
    snapshot.restore(*board);
    QProcess reader;
    reader.start("xclip", {"-o", "-selection", "clipboard", "-t", "text/html"});
    ASSERT_TRUE(waitUntil([&] { return reader.state() == QProcess::NotRunning; }));  // we serve it meanwhile
    EXPECT_EQ(reader.readAllStandardOutput(), html);
}
