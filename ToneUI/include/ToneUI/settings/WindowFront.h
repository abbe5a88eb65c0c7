#pragma once
// Bringing one of our top-level windows to the user: shown, raised and activated, and first
// taken out of the minimized state, which show() leaves as it is.

class QWidget;

namespace tone {

/// Un-minimizes the window through its window state (never showNormal(), which would also
/// undo a maximized or full-screen state), then shows, raises and activates it.
void bringToFront(QWidget& window);

}  // namespace tone
