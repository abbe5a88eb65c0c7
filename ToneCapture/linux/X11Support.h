#pragma once
// Small X11 helpers on the display that Qt's xcb platform opened. Include after Qt headers.

#include <QRect>

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace tone::x11 {

/// The X display of this process's Qt application, or null outside an X11 session.
Display* display();

Atom atom(Display* display, const char* name);
std::optional<std::string> stringProperty(Display* display, Window window, const char* name);
std::optional<std::pair<std::string, std::string>> wmClass(Display* display, Window window);
std::optional<pid_t> windowPid(Display* display, Window window);
std::vector<Window> windowListProperty(Display* display, Window window, const char* name);

/// The active top-level client window: _NET_ACTIVE_WINDOW, or without a window manager the
/// input focus walked up to the root's child.
std::optional<Window> activeWindow(Display* display);
/// The window's rectangle on the root window (X server pixels).
std::optional<QRect> windowFrame(Display* display, Window window);
/// Asks the window manager to activate the window (or focuses it directly without one).
void activate(Display* display, Window window);

/// Runs `body` with X errors caught; answers the first error code (0 when none).
template <class Body>
int withErrorTrap(Display* display, Body&& body);

int beginErrorTrap(Display* display);
int endErrorTrap(Display* display);

template <class Body>
int withErrorTrap(Display* display, Body&& body) {
    beginErrorTrap(display);
    body();
    return endErrorTrap(display);
}

}  // namespace tone::x11
