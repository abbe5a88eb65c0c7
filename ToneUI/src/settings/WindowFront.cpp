#include "ToneUI/settings/WindowFront.h"

#include <QWidget>

namespace tone {

void bringToFront(QWidget& window) {
    // An iconified window is still visible to Qt: show() does nothing for it, and the window
    // manager keeps it iconic until its state changes.
    if (window.windowState() & Qt::WindowMinimized)
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace tone
