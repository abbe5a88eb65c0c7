#pragma once
// Whether a compositing manager blends translucent windows into the screen. Without one the X
// server shows a translucent window's transparent pixels as black, so the lion then draws
// itself opaque and cuts its window to its outline. On X11 a compositing manager owns the
// screen's _NET_WM_CM_Sn selection (linux/X11CompositingWatch.cpp); tests use a fake.

#include <functional>
#include <memory>

namespace tone {

class CompositingWatch {
public:
    virtual ~CompositingWatch() = default;

    /// Whether a compositing manager draws the screen now.
    virtual bool isCompositing() const = 0;

    /// Calls `handler` on the main thread with the new answer whenever a compositing manager
    /// starts or stops; a later call replaces the handler.
    virtual void onChange(std::function<void(bool)> handler) = 0;
};

/// The watch of the default screen's _NET_WM_CM_Sn owner; none without an X server or XFixes.
std::shared_ptr<CompositingWatch> makeX11CompositingWatch();

}  // namespace tone
