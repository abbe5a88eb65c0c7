// A compositing manager announces itself by owning the selection _NET_WM_CM_Sn of the screen
// it composites (n the screen number). XFixes reports every change of that selection's owner;
// the events arrive on a connection of our own, read on the main thread when its socket has
// data, so nothing ever waits for the X server beyond one round trip per change.
#include "ToneUI/lion/CompositingWatch.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <string>

// X11 headers come after every Qt header: they define macros such as None and Bool.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace tone {

namespace {

class X11CompositingWatch final : public CompositingWatch {
public:
    X11CompositingWatch(Display* display, int fixesEvent)
        : display_(display),
          fixesEvent_(fixesEvent),
          selection_(XInternAtom(
              display, ("_NET_WM_CM_S" + std::to_string(DefaultScreen(display))).c_str(), False)),
          notifier_(ConnectionNumber(display), QSocketNotifier::Read) {
        XFixesSelectSelectionInput(display_, DefaultRootWindow(display_), selection_,
                                   XFixesSetSelectionOwnerNotifyMask |
                                       XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
        compositing_ = ownerPresent();
        QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { drain(); });
    }
    ~X11CompositingWatch() override {
        notifier_.setEnabled(false);
        XCloseDisplay(display_);
    }

    bool isCompositing() const override { return compositing_; }
    void onChange(std::function<void(bool)> handler) override { handler_ = std::move(handler); }

private:
    bool ownerPresent() const { return XGetSelectionOwner(display_, selection_) != 0; }

    void drain() {
        // Events that came in with a reply wait in Xlib's queue without the socket being
        // readable again: keep going until the queue stays empty.
        while (XPending(display_) > 0) {
            bool ownerChanged = false;
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == fixesEvent_ + XFixesSelectionNotify) ownerChanged = true;
            }
            if (!ownerChanged) continue;
            // The event names an owner, but a manager that quit since may still be named:
            // asking again gives the owner of now.
            const bool now = ownerPresent();
            if (now == compositing_) continue;
            compositing_ = now;
            if (handler_) handler_(now);
        }
    }

    Display* display_;
    int fixesEvent_;
    Atom selection_;
    QSocketNotifier notifier_;
    bool compositing_ = false;
    std::function<void(bool)> handler_;
};

}  // namespace

std::shared_ptr<CompositingWatch> makeX11CompositingWatch() {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return nullptr;
    int event = 0;
    int error = 0;
    if (!XFixesQueryExtension(display, &event, &error)) {
        XCloseDisplay(display);
        return nullptr;
    }
    int major = 0;
    int minor = 0;
    XFixesQueryVersion(display, &major, &minor);  // required before any other XFixes request
    return std::make_shared<X11CompositingWatch>(display, event);
}

}  // namespace tone
