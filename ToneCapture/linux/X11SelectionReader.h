#pragma once
// Reading the X11 clipboard of another application without blocking: each selection
// conversion is requested on a connection of our own and waited for with the injected sleep,
// so the Qt event loop keeps running, for at most a short bound. (QClipboard converts
// synchronously and waits up to 5 s per format for an owner that does not answer.)

#include "ToneCapture/Pasteboard.h"

#include <deque>
#include <memory>

struct xcb_connection_t;

namespace tone {

class X11SelectionReader {
public:
    X11SelectionReader(ClipboardReadTimings timings, AsyncSleep sleep);
    ~X11SelectionReader();
    X11SelectionReader(const X11SelectionReader&) = delete;
    X11SelectionReader& operator=(const X11SelectionReader&) = delete;

    /// False outside an X11 session.
    bool available() const { return connection_ != nullptr; }
    /// The clipboard's content format by format (X11 text targets as "text/plain").
    QCoro::Task<PasteboardRead<std::vector<PasteboardItem>>> readItems();
    QCoro::Task<PasteboardRead<std::optional<std::string>>> plainText();

private:
    QCoro::Task<PasteboardRead<std::optional<QByteArray>>> convert(unsigned int target);
    QCoro::Task<bool> waitFor(const std::function<bool(const void*)>& matches);
    QCoro::Task<PasteboardRead<std::optional<QByteArray>>> readIncrementally(unsigned int property);
    unsigned int intern(const char* name);
    std::string atomName(unsigned int atom);
    bool hasOwner();

    ClipboardReadTimings timings_;
    AsyncSleep sleep_;
    xcb_connection_t* connection_ = nullptr;
    unsigned int window_ = 0;
    unsigned int clipboard_ = 0;
    unsigned int targets_ = 0;
    unsigned int incr_ = 0;
    unsigned int nextProperty_ = 0;
};

}  // namespace tone
