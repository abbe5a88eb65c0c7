#pragma once
// Timestamps changes of the X server's _NET_ACTIVE_WINDOW, seen on a connection of its own
// read by a thread of its own, so that the moment does not depend on our event loop or on
// how long a tool such as xdotool waits before it returns.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace tone::test {

class ActiveWindowWatch {
public:
    using Clock = std::chrono::steady_clock;

    ActiveWindowWatch() : display_(XOpenDisplay(nullptr)) {
        if (display_ == nullptr) return;
        atom_ = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
        pidAtom_ = XInternAtom(display_, "_NET_WM_PID", False);
        XSelectInput(display_, DefaultRootWindow(display_), PropertyChangeMask);
        XSync(display_, False);
        thread_ = std::thread([this] { run(); });
    }
    ~ActiveWindowWatch() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    ActiveWindowWatch(const ActiveWindowWatch&) = delete;
    ActiveWindowWatch& operator=(const ActiveWindowWatch&) = delete;

    bool ok() const { return display_ != nullptr; }

    /// When a window of process `pid` first became the active window after the watch started.
    std::optional<Clock::time_point> firstActivationOf(pid_t pid) {
        std::lock_guard lock(mutex_);
        for (const auto& [owner, moment] : changes_) {
            if (owner == pid) return moment;
        }
        return std::nullopt;
    }

private:
    // Polls with a short bound so that the destructor's stop request is seen promptly.
    void run() {
        pollfd descriptor{ConnectionNumber(display_), POLLIN, 0};
        while (!stop_) {
            if (XPending(display_) == 0 && poll(&descriptor, 1, 5) <= 0) continue;
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                const auto seen = Clock::now();
                if (event.type == PropertyNotify && event.xproperty.atom == atom_) record(seen);
            }
        }
    }

    void record(Clock::time_point seen) {
        const auto window = cardinal(DefaultRootWindow(display_), atom_, XA_WINDOW);
        const auto pid = window ? cardinal(*window, pidAtom_, XA_CARDINAL) : std::nullopt;
        if (!pid) return;
        std::lock_guard lock(mutex_);
        changes_.emplace_back(static_cast<pid_t>(*pid), seen);
    }

    // One 32-bit value of a window property.
    std::optional<unsigned long> cardinal(Window window, Atom property, Atom kind) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::optional<unsigned long> value;
        if (XGetWindowProperty(display_, window, property, 0, 1, False, kind, &type, &format,
                               &count, &after, &data) == Success &&
            data != nullptr && count == 1 && format == 32) {
            value = *reinterpret_cast<unsigned long*>(data);
        }
        if (data != nullptr) XFree(data);
        return value == 0ul ? std::nullopt : value;
    }

    Display* display_;
    Atom atom_ = 0;
    Atom pidAtom_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::pair<pid_t, Clock::time_point>> changes_;
    std::thread thread_;
};

}  // namespace tone::test
