/*
 * Reads window properties, finds the active client window and requests activation over the Xlib
 * display that Qt opened. The property readers share one bounded fetch and turn a missing property
 * or an unexpected format into an empty result. The search for the active window takes the window
 * manager's answer first, else climbs from the input focus to the root's child and descends again
 * to the client. Calls that may meet a vanished window run between beginErrorTrap and
 * endErrorTrap, which share file-level state, so traps must be paired and never nested.
 */
#include <QGuiApplication>

#include "X11Support.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstring>

namespace tone::x11 {

Display* display() {
    auto* app = qGuiApp;
    if (app == nullptr) {
        return nullptr;
    }
    // Null when Qt runs on a platform plugin other than xcb, such as Wayland.
    auto* native = app->nativeInterface<QNativeInterface::QX11Application>();
    return native ? native->display() : nullptr;
}

// False lets the server create a missing atom, so a name that no client has used yet simply leads
// to an absent property.
Atom atom(Display* display, const char* name) { return XInternAtom(display, name, False); }

namespace {

// Owns the buffer that Xlib allocates, so early returns in the readers still free it. Pass it by
// reference: a copy would free the same buffer twice.
struct PropertyData {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned char* data = nullptr;
    ~PropertyData() {
        if (data) XFree(data);
    }
};

bool readProperty(Display* display, Window window, const char* name, Atom requested, PropertyData& out) {
    unsigned long remaining = 0;
    // The length counts 32-bit units, so one read covers at most 65536 * 4 = 262144 bytes. If the
    // stored type differs from the requested one, the server returns no items, hence the callers'
    // checks of format and count.
    const int status = XGetWindowProperty(display, window, atom(display, name), 0, 1 << 16, False, requested,
                                          &out.type, &out.format, &out.count, &remaining, &out.data);
    // An absent property also reports Success, but with type 0, so the status alone does not prove
    // that it exists.
    return status == Success && out.data != nullptr && out.type != 0;
}

}  // namespace

std::optional<std::string> stringProperty(Display* display, Window window, const char* name) {
    PropertyData property;
    // Text may be stored as STRING or UTF8_STRING, so the type is left open; format 8 makes count
    // a number of bytes.
    if (!readProperty(display, window, name, AnyPropertyType, property) || property.format != 8) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(property.data), property.count);
}

std::optional<std::pair<std::string, std::string>> wmClass(Display* display, Window window) {
    PropertyData property;
    if (!readProperty(display, window, "WM_CLASS", XA_STRING, property) || property.format != 8) {
        return std::nullopt;
    }
    const char* data = reinterpret_cast<const char*>(property.data);
    // WM_CLASS holds two null-terminated strings. For "xterm\0XTerm\0" count is 12, the instance
    // takes 5 bytes, rest is 6 and the class is read from there. With only one string the class
    // stays empty.
    const std::string instance(data, strnlen(data, property.count));
    const std::size_t rest = instance.size() + 1;
    const std::string name = rest < property.count ? std::string(data + rest, strnlen(data + rest, property.count - rest)) : "";
    return std::make_pair(instance, name);
}

std::optional<pid_t> windowPid(Display* display, Window window) {
    PropertyData property;
    if (!readProperty(display, window, "_NET_WM_PID", XA_CARDINAL, property) || property.format != 32 ||
        property.count < 1) {
        return std::nullopt;
    }
    // Xlib delivers format 32 items as longs, 8 bytes each on 64-bit Linux, so reading them as a
    // 32-bit type would misplace every item after the first.
    return static_cast<pid_t>(reinterpret_cast<unsigned long*>(property.data)[0]);
}

std::vector<Window> windowListProperty(Display* display, Window window, const char* name) {
    PropertyData property;
    if (!readProperty(display, window, name, XA_WINDOW, property) || property.format != 32) {
        return {};
    }
    const auto* ids = reinterpret_cast<unsigned long*>(property.data);
    return std::vector<Window>(ids, ids + property.count);
}

namespace {

bool hasWmState(Display* display, Window window) {
    PropertyData property;
    return readProperty(display, window, "WM_STATE", AnyPropertyType, property);
}

// A reparenting window manager puts the client inside a frame: look for the child that
// carries WM_STATE, one level at a time.
Window clientWindowOf(Display* display, Window window, int depth = 0) {
    // The search stops at depth 4, which bounds the number of round trips.
    if (hasWmState(display, window) || depth > 3) {
        return window;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) {
        return window;
    }
    Window found = window;
    for (unsigned int i = 0; i < count && found == window; ++i) {
        const Window candidate = clientWindowOf(display, children[i], depth + 1);
        // The recursive call returns its argument both when that child is the client and when
        // nothing was found, so WM_STATE is checked again to tell the two apart. A deeper client
        // differs from the child and is accepted at once.
        if (candidate != children[i] || hasWmState(display, children[i])) {
            found = candidate;
        }
    }
    if (children) XFree(children);
    return found;
}

Window topLevelOf(Display* display, Window window) {
    const Window root = DefaultRootWindow(display);
    Window current = window;
    while (true) {
        Window rootOut = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, current, &rootOut, &parent, &children, &count)) {
            return current;
        }
        if (children) XFree(children);
        // With focus in widget W of client C inside frame F, the climb ends at F. A parent of 0
        // means that current is itself a root.
        if (parent == root || parent == 0) {
            return current;
        }
        current = parent;
    }
}

}  // namespace

std::optional<Window> activeWindow(Display* display) {
    const Window root = DefaultRootWindow(display);
    const auto active = windowListProperty(display, root, "_NET_ACTIVE_WINDOW");
    // A window manager may publish 0 while no window is active; the input focus is then tried
    // instead.
    if (!active.empty() && active.front() != 0) {
        return active.front();
    }
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus == 0 || focus == PointerRoot || focus == root) {
        return std::nullopt;
    }
    std::optional<Window> found;
    // The focus window can be destroyed between these requests; the trap absorbs the resulting
    // errors.
    withErrorTrap(display, [&] { found = clientWindowOf(display, topLevelOf(display, focus)); });
    return found;
}

std::optional<QRect> windowFrame(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes)) {
        return std::nullopt;
    }
    int x = 0, y = 0;
    Window child = 0;
    // The attributes give a position relative to the parent, often a frame, so the window's own
    // origin is translated to root coordinates.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return QRect(x, y, attributes.width, attributes.height);
}

void activate(Display* display, Window window) {
    const Window root = DefaultRootWindow(display);
    // EWMH window managers keep this property on the root. Without it focus is set directly,
    // trapped because XSetInputFocus fails on a window that is not viewable.
    if (windowListProperty(display, root, "_NET_SUPPORTING_WM_CHECK").empty()) {
        withErrorTrap(display, [&] {
            XRaiseWindow(display, window);
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
        });
        return;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(display, "_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // source: a pager, which window managers obey without focus-stealing checks
    event.xclient.data.l[1] = CurrentTime;
    // The request goes to the root, where the window manager listens, and names the target inside
    // the event. Nothing waits for the activation to take place.
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

namespace {

int trappedError = 0;
// Xlib keeps one error handler per process; an inner trap would overwrite this with recordError
// and lose the original.
int (*previousHandler)(Display*, XErrorEvent*) = nullptr;

int recordError(Display*, XErrorEvent* event) {
    if (trappedError == 0) {
        trappedError = event->error_code;
    }
    return 0;
}

}  // namespace

int beginErrorTrap(Display* display) {
    // Errors of earlier requests must reach the old handler before the trap starts, or they would
    // be counted here.
    XSync(display, False);
    trappedError = 0;
    previousHandler = XSetErrorHandler(recordError);
    return 0;
}

int endErrorTrap(Display* display) {
    // X errors arrive asynchronously, so the server must answer everything from the body while
    // recordError is still installed.
    XSync(display, False);
    XSetErrorHandler(previousHandler);
    return trappedError;
}

}  // namespace tone::x11
