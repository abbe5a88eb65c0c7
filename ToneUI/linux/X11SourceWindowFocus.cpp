/*
 * Asks X which window is active and requests that another become active, both through the root
 * window's _NET_ACTIVE_WINDOW atom. The factory opens a connection of its own and hands it to the
 * object, which closes it when destroyed. Off the xcb platform, or when no display opens, the
 * factory returns null.
 */
#include "ToneUI/studio/SourceWindowFocus.h"

#include <QGuiApplication>

// X11 headers come after every Qt header: they define macros such as None and Bool.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tone {

namespace {

class X11SourceWindowFocus final : public SourceWindowFocus {
public:
    explicit X11SourceWindowFocus(Display* display)
        : display_(display), activeAtom_(XInternAtom(display, "_NET_ACTIVE_WINDOW", False)) {}
    ~X11SourceWindowFocus() override { XCloseDisplay(display_); }

    std::optional<Window> activeWindow() override {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const int status =
            XGetWindowProperty(display_, DefaultRootWindow(display_), activeAtom_, 0, 1, False,
                               XA_WINDOW, &type, &format, &count, &after, &data);
        std::optional<Window> window;
        // Xlib hands format 32 data over as C longs, 8 bytes each on 64-bit Linux, so the value is
        // read as unsigned long and not as a 32-bit integer.
        if (status == Success && type == XA_WINDOW && format == 32 && count == 1 && data)
            window = *reinterpret_cast<unsigned long*>(data);
        if (data) XFree(data);
        // A window manager may write 0 for no active window; callers get an empty optional
        // instead.
        if (window && *window == 0) window.reset();
        return window;
    }

    void activate(Window window) override {
        // The pager's source indication (2): window managers honour it without the
        // focus-stealing prevention they apply to applications.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = activeAtom_;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, DefaultRootWindow(display_), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
        // XSendEvent only fills Xlib's output buffer; without the flush the request could wait
        // there until a later call.
        XFlush(display_);
    }

private:
    Display* display_;
    Atom activeAtom_;
};

}  // namespace

std::shared_ptr<SourceWindowFocus> makeX11SourceWindowFocus() {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    return std::make_shared<X11SourceWindowFocus>(display);
}

}  // namespace tone
