#pragma once
// The benchmark driver's view of the X server: every new top-level window is watched for its
// MapNotify, input is sent through XTest, and the GLib main context (where AT-SPI events
// arrive) runs while the driver waits, so both kinds of event are stamped as they come in.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <X11/Xlib.h>

namespace tone::bench {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start);

struct WindowBox {
    int x = 0, y = 0, width = 0, height = 0;
};

class XSession {
public:
    XSession();
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    /// Waits for a MapNotify of a window that `wanted` accepts; returns that window.
    std::optional<Window> waitForMap(const std::function<bool(Window)>& wanted, double seconds);
    /// Waits until `window` is unmapped or destroyed.
    bool waitForUnmap(Window window, double seconds);
    /// Runs X and GLib events until `done` or the time runs out.
    bool runUntil(const std::function<bool()>& done, double seconds);

    bool isInsideTrayer(Window window);
    std::string title(Window window);
    WindowBox box(Window window);

    /// Presses the keys (X keysym names) in order and releases them in reverse; returns the
    /// moment just before they were sent.
    Clock::time_point keys(std::initializer_list<const char*> names);
    void movePointer(int x, int y);
    /// Presses and releases the first button where the pointer is; returns the moment just
    /// before the press was sent.
    Clock::time_point click();

private:
    void drain();
    void handle(const XEvent& event);
    void watch(Window window);

    Display* display_;
    std::function<bool(Window)> wanted_;
    std::optional<Window> mapped_;
    Window unmapWatch_ = 0;
    bool unmapped_ = false;
    unsigned xSource_ = 0;
    unsigned tickSource_ = 0;
};

}  // namespace tone::bench
