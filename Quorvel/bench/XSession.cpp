/*
 * Drives the X server and waits for its answers on one thread. X events reach handle() through
 * drain(), called both by runUntil and by a GLib source on the connection, and handle() only sets
 * mapped_ or unmapped_. The two wait functions set up what to look for, then let runUntil pump
 * events until that state changes or time runs out. Input is sent through XTest and stamped just
 * before sending, on the same clock the waits use.
 */
#include "XSession.h"

#include <glib-unix.h>
#include <glib.h>

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>

namespace tone::bench {
namespace {

// Windows come and go while the driver looks at them: a request on a window that is already
// gone must not end the driver (Xlib's default handler exits).
int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

// The loop wakes at least this often to look at its deadline; events wake it at once.
constexpr guint deadlineTickMs = 5;

}  // namespace

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

XSession::XSession() : display_(XOpenDisplay(nullptr)) {
    if (!display_) throw std::runtime_error("no X display");
    XSetErrorHandler(ignoreErrors);
    // New top-level windows are announced on the root; each is then watched itself.
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    xSource_ = g_unix_fd_add(
        ConnectionNumber(display_), G_IO_IN,
        [](gint, GIOCondition, gpointer self) -> gboolean {
            static_cast<XSession*>(self)->drain();
            return TRUE;
        },
        this);
    // The callback does nothing: its firing is what ends a blocking iteration in runUntil when no
    // event comes.
    tickSource_ = g_timeout_add(
        deadlineTickMs, [](gpointer) -> gboolean { return TRUE; }, nullptr);
    // The server has taken the root selection once this returns, so a program started afterwards
    // cannot create a top-level window unannounced.
    XSync(display_, False);
}

XSession::~XSession() {
    // The sources go first: one holds this object and the connection's descriptor.
    g_source_remove(tickSource_);
    g_source_remove(xSource_);
    XCloseDisplay(display_);
}

void XSession::watch(Window window) {
    XSelectInput(display_, window, StructureNotifyMask);
    // It may have been mapped before the selection took effect.
    XWindowAttributes attributes{};
    // Selecting before asking closes the gap: a map before the selection shows up here as
    // IsViewable, a later one arrives as MapNotify.
    if (XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable &&
        wanted_ && !mapped_ && wanted_(window))
        mapped_ = window;
}

void XSession::drain() {
    // Handlers make round trips that can queue further events, so the queue is checked anew after
    // each one.
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        handle(event);
    }
}

void XSession::handle(const XEvent& event) {
    switch (event.type) {
        case CreateNotify:
            watch(event.xcreatewindow.window);
            break;
        case MapNotify:
            if (wanted_ && !mapped_ && wanted_(event.xmap.window)) mapped_ = event.xmap.window;
            break;
        case UnmapNotify:
            if (event.xunmap.window == unmapWatch_) unmapped_ = true;
            break;
        case DestroyNotify:
            if (event.xdestroywindow.window == unmapWatch_) unmapped_ = true;
            break;
        default:
            break;
    }
}

bool XSession::runUntil(const std::function<bool()>& done, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        // Replies read earlier may have left events in Xlib's own queue, where the descriptor no
        // longer signals them; draining before the blocking iteration keeps them from waiting
        // there.
        drain();
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        // Tested before the deadline, so a condition met in the last pass still counts, and zero
        // seconds still handles what is pending.
        if (done()) return true;
        if (Clock::now() >= deadline) return false;
        g_main_context_iteration(nullptr, TRUE);
    }
}

std::optional<Window> XSession::waitForMap(const std::function<bool(Window)>& wanted,
                                           double seconds) {
    // Maps handled outside a wait are ignored, because wanted_ is empty then. The first accepted
    // window is kept; later ones do not replace it.
    wanted_ = wanted;
    mapped_.reset();
    runUntil([this] { return mapped_.has_value(); }, seconds);
    wanted_ = nullptr;
    return mapped_;
}

bool XSession::waitForUnmap(Window window, double seconds) {
    unmapWatch_ = window;
    unmapped_ = false;
    XWindowAttributes attributes{};
    // A window already hidden or gone would send no further event, so it counts as unmapped at
    // once. The watch is set before this query so that an unmap in between is not lost.
    if (!XGetWindowAttributes(display_, window, &attributes) || attributes.map_state != IsViewable)
        unmapped_ = true;
    const bool gone = runUntil([this] { return unmapped_; }, seconds);
    unmapWatch_ = 0;
    return gone;
}

bool XSession::isInsideTrayer(Window window) {
    for (Window current = window; current != 0;) {
        XClassHint hint{};
        if (XGetClassHint(display_, current, &hint)) {
            const bool trayer = hint.res_class && std::string(hint.res_class) == "trayer";
            XFree(hint.res_name);
            XFree(hint.res_class);
            // The class must belong to an ancestor: trayer's own window gives false, an icon
            // embedded in it true.
            if (trayer) return current != window;
        }
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, current, &root, &parent, &children, &count)) return false;
        if (children) XFree(children);
        if (parent == root) return false;
        current = parent;
    }
    return false;
}

std::string XSession::title(Window window) {
    char* name = nullptr;
    if (!XFetchName(display_, window, &name) || !name) return {};
    std::string out = name;
    XFree(name);
    return out;
}

WindowBox XSession::box(Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window, &attributes);
    int x = 0, y = 0;
    Window child = 0;
    // The attributes give a position relative to the parent, which may be a window manager's
    // frame; translating the window's 0,0 gives root coordinates.
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

Clock::time_point XSession::keys(std::initializer_list<const char*> names) {
    std::vector<KeyCode> codes;
    for (const char* name : names)
        codes.push_back(XKeysymToKeycode(display_, XStringToKeysym(name)));
    // Key codes are looked up beforehand, so the stamp excludes that work. Control_L, Shift_L, t
    // goes down in that order and comes up as t, Shift_L, Control_L, so the modifiers are held
    // throughout the t press.
    const auto sent = Clock::now();
    for (KeyCode code : codes) XTestFakeKeyEvent(display_, code, True, CurrentTime);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        XTestFakeKeyEvent(display_, *it, False, CurrentTime);
    XFlush(display_);
    return sent;
}

void XSession::movePointer(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XFlush(display_);
}

Clock::time_point XSession::click() {
    const auto sent = Clock::now();
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XFlush(display_);
    return sent;
}

}  // namespace tone::bench
