// The active top-level window read from the X server, scaled so that its longer edge is at
// most 1568 pixels, encoded as PNG. Every failure gives no picture.

#include "ToneCapture/WindowSnapshot.h"
#include "ToneCapture/Workspace.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <unistd.h>

#include <cmath>

namespace tone {

namespace {

bool isOwnWindow(const Workspace::ActiveWindow& active) {
    // The pid settles most cases; the loop below recognizes our windows by id when the pid is
    // missing or different.
    if (active.pid && *active.pid == getpid()) return true;
    for (const QWindow* window : QGuiApplication::topLevelWindows()) {
        // The handle is checked first because winId() would create a native window for one that
        // has none yet.
        if (window->handle() != nullptr && window->winId() == active.window) return true;
    }
    return false;
}

double screenScale() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->devicePixelRatio();
    const auto screens = QGuiApplication::screens();
    return screens.isEmpty() ? 1.0 : screens.front()->devicePixelRatio();
}

class X11WindowSnapshotter final : public WindowSnapshotting {
public:
    explicit X11WindowSnapshotter(std::shared_ptr<Workspace> workspace) : workspace_(std::move(workspace)) {}

    // Never suspends: the grab, scaling and encoding all run on the calling thread before the task
    // completes.
    QCoro::Task<std::optional<WindowSnapshot>> snapshot() override { co_return take(); }

private:
    std::optional<WindowSnapshot> take() {
        const auto active = workspace_ ? workspace_->activeWindow() : std::nullopt;
        if (!active || isOwnWindow(*active)) return std::nullopt;
        const double scale = screenScale();
        // The frame is in X server pixels: 3000 pixels at scale 2 are 1500 points.
        const double widthPoints = active->frame.width() / scale;
        const double heightPoints = active->frame.height() / scale;
        // Also refuses the null rectangle that the workspace reports when the window's geometry
        // could not be read.
        if (!(widthPoints > 1) || !(heightPoints > 1)) return std::nullopt;
        QScreen* screen = QGuiApplication::primaryScreen();
        if (screen == nullptr) return std::nullopt;
        const QPixmap picture = screen->grabWindow(static_cast<WId>(active->window));
        if (picture.isNull()) return std::nullopt;
        const auto [width, height] = SnapshotScaling::fit(widthPoints, heightPoints, scale);
        // fit() has already settled both edges, so the image is forced to exactly that rounded
        // size.
        const QImage scaled = picture.toImage().scaled(static_cast<int>(std::lround(width)),
                                                       static_cast<int>(std::lround(height)), Qt::IgnoreAspectRatio,
                                                       Qt::SmoothTransformation);
        QByteArray png;
        QBuffer buffer(&png);
        // The order matters: the buffer must be open before save() can write through it into png.
        if (scaled.isNull() || !buffer.open(QIODevice::WriteOnly) || !scaled.save(&buffer, "PNG") || png.isEmpty()) {
            return std::nullopt;
        }
        std::optional<CaptureContext> source;
        // An unidentified application does not cost the picture; only its source stays empty.
        if (active->app) {
            source = CaptureContext{active->app->name.empty() ? active->app->id : active->app->name, active->app->id};
        }
        return WindowSnapshot{png, source};
    }

    std::shared_ptr<Workspace> workspace_;
};

}  // namespace

std::shared_ptr<WindowSnapshotting> makeX11WindowSnapshotter(std::shared_ptr<Workspace> workspace) {
    return std::make_shared<X11WindowSnapshotter>(std::move(workspace));
}

}  // namespace tone
