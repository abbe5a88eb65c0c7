#pragma once
// Global Escape and outside-click monitors: the lion hears Escape and mouse presses meant for
// other applications without taking focus or grabbing anything. On X11 they listen to passive
// XInput2 raw events on the root window (linux/XInputMonitors.cpp); tests use a fake.

#include <QPointF>

#include <functional>
#include <memory>

namespace tone {

/// Removes its monitor when destroyed.
class InputMonitorToken {
public:
    virtual ~InputMonitorToken() = default;
};

class GlobalInputMonitors {
public:
    virtual ~GlobalInputMonitors() = default;

    /// Calls `handler` on the main thread for every press of the Escape key, whichever window
    /// has focus; the key event is neither swallowed nor kept. None when the system refuses.
    virtual std::unique_ptr<InputMonitorToken> addEscapeMonitor(std::function<void()> handler) = 0;

    /// Calls `handler` on the main thread with the pointer's global position (Qt logical
    /// coordinates) for every press of any mouse button. None when the system refuses.
    virtual std::unique_ptr<InputMonitorToken> addMousePressMonitor(
        std::function<void(QPointF)> handler) = 0;
};

/// The X11 monitors over XInput2 raw events; none without an X server or XInput 2.
std::shared_ptr<GlobalInputMonitors> makeXInputMonitors();

}  // namespace tone
