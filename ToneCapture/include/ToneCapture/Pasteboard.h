#pragma once
// The clipboard as the pasteboard strategies see it, a saved copy of it, and the synthesized
// copy, paste and undo shortcuts.

#include "ToneCapture/Async.h"
#include "ToneCore/Result.h"
#include "ToneCore/TransformRequest.h"

#include <QByteArray>
#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tone {

/// One clipboard item: every format it offers with its bytes, in the order offered.
using PasteboardItem = std::vector<std::pair<std::string, QByteArray>>;

/// Why the clipboard could not be read: the application that holds it did not answer within
/// the short bounded wait (reads never block the main thread's event loop).
enum class PasteboardReadError { ownerDidNotAnswer };

template <class T>
using PasteboardRead = Result<T, PasteboardReadError>;

class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    /// Every item with every format (the X11 clipboard holds one item).
    virtual QCoro::Task<PasteboardRead<std::vector<PasteboardItem>>> readItems() = 0;
    virtual void clear() = 0;
    virtual void writeItems(const std::vector<PasteboardItem>& items) = 0;
    /// Advances on every change of the clipboard's content, ours or another application's.
    virtual long changeCount() const = 0;
    virtual QCoro::Task<PasteboardRead<std::optional<std::string>>> plainText() = 0;
    /// Clears the clipboard and sets the text as its only plain-text content.
    virtual void setText(const std::string& text) = 0;
    /// Like setText, but marked so that clipboard managers do not keep it.
    virtual void setTemporaryText(const std::string& text) = 0;
    /// How many times another application has fetched text that we put on the clipboard.
    virtual long textRequestCount() const = 0;
};

struct PasteboardSnapshot {
    enum class State { read, unreadable };

    std::vector<PasteboardItem> items;
    /// `unreadable` when the clipboard's owner did not answer: nothing is known of its content.
    State state = State::read;

    static QCoro::Task<PasteboardSnapshot> take(Pasteboard& board);
    bool isReadable() const { return state == State::read; }
    /// Clears the clipboard, then puts the recorded items back (an empty snapshot leaves it
    /// empty). An unreadable snapshot restores nothing: clearing would lose the user's content.
    void restore(Pasteboard& board) const;
};

bool pasteboardUnchanged(long since, const Pasteboard& board);

/// Synthesized editing shortcuts (Ctrl+C, Ctrl+V, Ctrl+Z on Linux).
class KeystrokeSynthesizing {
public:
    virtual ~KeystrokeSynthesizing() = default;
    virtual QCoro::Task<Result<Ok, CaptureError>> copy() = 0;
    virtual QCoro::Task<Result<Ok, CaptureError>> paste() = 0;
    virtual QCoro::Task<Result<Ok, CaptureError>> undo() = 0;
    /// Waits for and asks the target what a paste keystroke needs (the released modifiers, no
    /// terminal) before the paste's text is put on the clipboard: a target that reads every new
    /// clipboard at once (Qt Linguist) answers no accessibility call until we have served it.
    /// The paste() that follows asks the target nothing. Nothing to ask by default.
    virtual QCoro::Task<Result<Ok, CaptureError>> prepareToPaste() { co_return Ok{}; }
};

}  // namespace tone

namespace tone {

class Workspace;

/// Reading another application's clipboard: each X11 selection conversion is waited for
/// with the event loop running, checked every `pollInterval`, for at most `answerTimeout`.
struct ClipboardReadTimings {
    double pollInterval = 0.005;
    double answerTimeout = 0.3;
};

/// The X11 clipboard through QClipboard (needs a QGuiApplication); another application's
/// content is read through asynchronous selection conversions of its own.
std::shared_ptr<Pasteboard> makeClipboardPasteboard(ClipboardReadTimings timings = {},
                                                    AsyncSleep sleep = eventLoopSleep);

/// Ctrl+C, Ctrl+V and Ctrl+Z through XTest, sent only after the user has released every
/// modifier (checked every `pollInterval`, for at most `releaseTimeout`) and never to a terminal:
/// neither a terminal window (the workspace) nor a focused terminal widget (`focusIsTerminal`,
/// SystemAXTarget::focusIsTerminal in the program), checked again after the wait. A paste
/// after prepareToPaste() in the same active window asks only the workspace.
struct XTestKeystrokeTimings {
    double pollInterval = 0.01;
    double releaseTimeout = 2.0;
};
std::shared_ptr<KeystrokeSynthesizing> makeXTestKeystrokeSynthesizer(std::shared_ptr<Workspace> workspace,
                                                                     std::function<QCoro::Task<>(double)> sleep,
                                                                     XTestKeystrokeTimings timings = {},
                                                                     std::function<bool()> focusIsTerminal = {});

}  // namespace tone
