#pragma once
// The window the selected text lives in, found before the studio takes the keyboard focus and
// brought back to the front before the studio's text is written into it. Under X11 through the
// window manager's _NET_ACTIVE_WINDOW; without X11 there is none.

#include <memory>
#include <optional>

namespace tone {

class SourceWindowFocus {
public:
    using Window = unsigned long;
    virtual ~SourceWindowFocus() = default;
    /// The window with the keyboard focus now; none when it cannot be told.
    virtual std::optional<Window> activeWindow() = 0;
    /// Asks the window manager to activate the window; returns at once.
    virtual void activate(Window window) = 0;
};

/// The X11 implementation on this process's display; none outside an X11 session.
std::shared_ptr<SourceWindowFocus> makeX11SourceWindowFocus();

}  // namespace tone
