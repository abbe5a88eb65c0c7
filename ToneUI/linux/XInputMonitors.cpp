// Global Escape and mouse-press monitors over XInput2 raw events selected on the root window.
// Raw events reach every client that selects them, whichever window has focus and without
// any grab, so the other application still receives its key or click. Each monitor has its
// own X connection and listening thread; events are posted to the Qt main thread.
// Of a key event only the key code is compared with Escape's; nothing of it is kept.
#include "ToneUI/lion/GlobalInputMonitors.h"

#include "ToneUI/lion/DesktopCoordinates.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <atomic>
#include <memory>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

namespace tone {

namespace {

enum class Watch { escape, mousePress };

// Owns one X connection, a wake-up eventfd and the thread that reads them. start() does the setup
// that can fail before the thread exists, so it can close what it opened and return null. Once the
// thread runs, and until the destructor has joined it, the connection is used by that thread
// alone, and post_ is called on it too.
class XInputListener final : public InputMonitorToken {
public:
    using Post = std::function<void(int rootX, int rootY)>;

    static std::unique_ptr<XInputListener> start(Watch watch, Post post) {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) return nullptr;
        int opcode = 0;
        int event = 0;
        int error = 0;
        // XIQueryVersion reads these as the version the client wants and overwrites them with the
        // server's answer.
        int major = 2;
        int minor = 2;
        if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error) ||
            XIQueryVersion(display, &major, &minor) != Success) {
            XCloseDisplay(display);
            return nullptr;
        }
        const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake < 0) {
            XCloseDisplay(display);
            return nullptr;
        }
        // One bit per XInput2 event type; only the one this watch needs is set, so a mouse monitor
        // is sent no key events.
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, watch == Watch::escape ? XI_RawKeyPress : XI_RawButtonPress);
        XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof(bits)), bits};
        XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
        XFlush(display);
        return std::unique_ptr<XInputListener>(
            new XInputListener(display, opcode, wake, watch, std::move(post)));
    }

    ~XInputListener() override {
        // An eventfd write needs an 8-byte integer. The counter is not read back, so the
        // descriptor stays readable and poll() returns even if the thread was busy at the time of
        // the write. The join must come before both closes, as the thread still uses the
        // descriptor and the connection.
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = write(wake_, &one, sizeof(one));
        if (thread_.joinable()) thread_.join();
        close(wake_);
        XCloseDisplay(display_);
    }

private:
    XInputListener(Display* display, int opcode, int wake, Watch watch, Post post)
        : display_(display),
          opcode_(opcode),
          wake_(wake),
          watch_(watch),
          post_(std::move(post)),
          escape_(XKeysymToKeycode(display, XK_Escape)) {
        // Started in the constructor body, when the other fields are set: listen() may read them
        // at once.
        thread_ = std::thread([this] { listen(); });
    }

    void listen() {
        pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_, POLLIN, 0}};
        for (;;) {
            // poll() sees only the socket. Events that Xlib has already read into its queue, for
            // instance while waiting for the XQueryPointer reply in handle(), would lie there
            // unnoticed, so the queue is emptied before each sleep.
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                handle(event);
            }
            if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
            if (fds[1].revents != 0) return;
            if ((fds[0].revents & (POLLERR | POLLHUP)) != 0) return;
        }
    }

    void handle(XEvent& event) {
        XGenericEventCookie* cookie = &event.xcookie;
        // Extensions share the GenericEvent type; the opcode, which the server assigns at run
        // time, tells XInput2's events apart.
        if (cookie->type != GenericEvent || cookie->extension != opcode_) return;
        if (!XGetEventData(display_, cookie)) return;
        if (cookie->evtype == XI_RawKeyPress && watch_ == Watch::escape) {
            // detail is the key code, and it must be read before XFreeEventData releases the data
            // it sits in.
            const bool isEscape = static_cast<XIRawEvent*>(cookie->data)->detail == escape_;
            XFreeEventData(display_, cookie);
            if (isEscape) post_(0, 0);
            return;
        }
        XFreeEventData(display_, cookie);
        if (cookie->evtype == XI_RawButtonPress && watch_ == Watch::mousePress) {
            // Raw events carry no position: ask where the pointer is now.
            Window root = 0;
            Window child = 0;
            int rootX = 0;
            int rootY = 0;
            int winX = 0;
            int winY = 0;
            unsigned int buttons = 0;
            XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rootX, &rootY,
                          &winX, &winY, &buttons);
            post_(rootX, rootY);
        }
    }

    Display* display_;
    int opcode_;
    int wake_;
    Watch watch_;
    Post post_;
    int escape_;
    std::thread thread_;
};

// A handler that runs on the main thread while its monitor still exists.
class Delivery {
public:
    Delivery() : alive_(std::make_shared<std::atomic<bool>>(true)) {}
    ~Delivery() { alive_->store(false); }
    template <class Work>
    void post(Work work) const {
        // Queued, so the listening thread does not wait for the main thread, and joining it from
        // the main thread cannot deadlock on a delivery. The lambda holds its own share of the
        // flag, which therefore outlives this object.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive = alive_, work = std::move(work)] {
                if (alive->load()) work();
            },
            Qt::QueuedConnection);
    }

private:
    std::shared_ptr<std::atomic<bool>> alive_;
};

class Monitor final : public InputMonitorToken {
public:
    // The listener's callback holds a raw pointer to this object, so it must outlive the
    // listener's thread.
    std::unique_ptr<Delivery> delivery = std::make_unique<Delivery>();
    std::unique_ptr<XInputListener> listener;
    ~Monitor() override {
        listener.reset();  // the thread has ended: nothing more is posted
        delivery.reset();  // and nothing already queued runs
    }
};

class XInputMonitors final : public GlobalInputMonitors {
public:
    std::unique_ptr<InputMonitorToken> addEscapeMonitor(std::function<void()> handler) override {
        auto monitor = std::make_unique<Monitor>();
        const Delivery* delivery = monitor->delivery.get();
        monitor->listener = XInputListener::start(
            Watch::escape, [delivery, handler](int, int) { delivery->post(handler); });
        if (!monitor->listener) return nullptr;
        return monitor;
    }

    std::unique_ptr<InputMonitorToken> addMousePressMonitor(
        std::function<void(QPointF)> handler) override {
        auto monitor = std::make_unique<Monitor>();
        const Delivery* delivery = monitor->delivery.get();
        monitor->listener =
            XInputListener::start(Watch::mousePress, [delivery, handler](int x, int y) {
                // Screens are looked up on the main thread when the press is delivered. The device
                // pixel position goes into the y-up space and comes back out in Qt's logical
                // coordinates, with a zero-sized rectangle standing for the point.
                delivery->post([handler, x, y] {
                    const auto desktop = DesktopCoordinates::current();
                    const Rect yUp = desktop.fromAccessibilityRect(QRectF(x, y, 0, 0));
                    handler(desktop.toQt(Point{yUp.x, yUp.y}));
                });
            });
        if (!monitor->listener) return nullptr;
        return monitor;
    }
};

}  // namespace

std::shared_ptr<GlobalInputMonitors> makeXInputMonitors() {
    // Only the environment is checked here; a display that cannot be opened shows later, as a null
    // token from the add methods.
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen")) return nullptr;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return nullptr;
    return std::make_shared<XInputMonitors>();
}

}  // namespace tone
