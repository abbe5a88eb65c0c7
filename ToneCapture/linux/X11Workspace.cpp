// The frontmost application from the X server: the active window, its identity hints
// matched against the installed desktop entries, and activation through the window manager.

#include "ToneCapture/Workspace.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>

#include <xcb/xcb.h>

#include "X11Support.h"

#include <unistd.h>

#include <array>

namespace tone {

namespace {

// Known terminals that may lack a desktop entry with the TerminalEmulator category.
constexpr std::array<std::string_view, 9> terminalClasses{
    "xterm", "uxterm", "urxvt", "rxvt", "st-256color", "kitty", "alacritty", "foot", "wezterm"};

// Ignores case but needs the whole name: "XTerm" matches "xterm", while "xterm-dev" does not. The
// cast to unsigned char is needed because tolower is undefined for negative values.
bool isTerminalClass(const std::optional<std::string>& name) {
    if (!name) return false;
    std::string lower = *name;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (auto known : terminalClasses) {
        if (lower == known) return true;
    }
    return false;
}

// An application without a desktop entry (Qt Linguist ships none) is known by its WM_CLASS
// class (else its instance), so that it still has an identity to activate and check.
std::optional<DesktopApplication> identityFromWmClass(const WindowIdentityHints& hints) {
    // An empty class counts as missing, so the instance is used in its place.
    const auto& name = hints.wmClassName && !hints.wmClassName->empty() ? hints.wmClassName : hints.wmClassInstance;
    if (!name || name->empty()) return std::nullopt;
    return DesktopApplication{*name, *name, isTerminalClass(hints.wmClassName) || isTerminalClass(hints.wmClassInstance)};
}

// Watches _NET_ACTIVE_WINDOW on the root window; Qt's xcb connection delivers the events.
class ActivationFilter final : public QAbstractNativeEventFilter {
public:
    ActivationFilter(xcb_atom_t activeAtom, std::function<void()> onActivated)
        : activeAtom_(activeAtom), onActivated_(std::move(onActivated)) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        // The message is an xcb event only for this type name, so the cast below depends on this
        // check.
        if (type != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        // The top bit marks events sent by another client through SendEvent; it is masked off to
        // leave the event type.
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
        if (property->atom == activeAtom_) {
            // Not from inside Qt's event processing: the handler may make X round trips.
            auto handler = onActivated_;
            // The queued lambda owns a copy of the handler, so it stays valid even if this filter
            // is removed before the queue runs.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [handler] { handler(); }, Qt::QueuedConnection);
        }
        // False lets Qt process the event as usual.
        return false;
    }

private:
    xcb_atom_t activeAtom_;
    std::function<void()> onActivated_;
};

// Borrows Qt's display and keeps at most one activation watcher. Queries read the X server afresh
// on each call; only the last active pid is remembered, for the watcher's sake.
class X11Workspace final : public Workspace {
public:
    X11Workspace(Display* display, std::shared_ptr<DesktopApplications> applications)
        : display_(display), applications_(std::move(applications)) {}

    // An empty callback just unregisters the filter, while the other members still exist.
    ~X11Workspace() override { watchActivations({}); }

    std::optional<ActiveWindow> activeWindow() override {
        const auto window = x11::activeWindow(display_);
        if (!window) return std::nullopt;
        return describe(*window);
    }

    // Reads the pid alone and skips the identity matching of describe(), which keeps the check
    // after each active-window event short.
    std::optional<pid_t> frontmostProcessId() override {
        const auto window = x11::activeWindow(display_);
        return window ? x11::windowPid(display_, *window) : std::nullopt;
    }

    std::optional<FrontmostApp> frontmostApp() override {
        const auto active = activeWindow();
        if (!active || !active->app) return std::nullopt;
        return FrontmostApp{active->app->id, active->app->name.empty() ? active->app->id : active->app->name};
    }

    std::optional<std::string> frontmostBundleIdentifier() override {
        const auto app = frontmostApp();
        return app ? std::optional<std::string>(app->bundleID) : std::nullopt;
    }

    std::optional<CaptureContext> frontmostContext() override {
        const auto active = activeWindow();
        if (!active) return std::nullopt;
        // The name falls back from the application to the window class to "Unknown". The
        // identifier stays empty without an application, and activateApplication refuses such a
        // context.
        std::string name = "Unknown";
        if (active->app && !active->app->name.empty()) {
            name = active->app->name;
        } else if (active->className && !active->className->empty()) {
            name = *active->className;
        }
        return CaptureContext{name, active->app ? active->app->id : std::string()};
    }

    bool activateApplication(const std::optional<CaptureContext>& context) override {
        if (!context || context->bundleIdentifier.empty()) return false;
        const auto current = activeWindow();
        // Already in front: nothing is raised, so the choice among the application's windows stays
        // as it is.
        if (current && current->app && current->app->id == context->bundleIdentifier) return true;
        const auto root = DefaultRootWindow(display_);
        auto windows = x11::windowListProperty(display_, root, "_NET_CLIENT_LIST_STACKING");
        // The stacking list runs from bottom to top, so the reverse walk finds the application's
        // uppermost window: for A1, B1, A2 and application A it activates A2.
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            const auto candidate = describe(*it);
            if (candidate.app && candidate.app->id == context->bundleIdentifier) {
                x11::activate(display_, *it);
                // True means that activation was requested, not that the window is active already.
                return true;
            }
        }
        return false;
    }

    bool frontmostIsTerminal() override {
        const auto active = activeWindow();
        if (!active) return false;
        // The class is tested as well because a terminal's desktop entry may not mark it as one.
        return (active->app && active->app->isTerminal) || isTerminalClass(active->className);
    }

    void watchActivations(std::function<void()> onActivated) override {
        if (filter_) {
            // Qt holds only a raw pointer to the filter, so it is removed there before being
            // destroyed. During shutdown the application object may already be gone.
            if (auto* app = QCoreApplication::instance()) app->removeNativeEventFilter(filter_.get());
            filter_.reset();
        }
        if (!onActivated) return;
        const Window root = DefaultRootWindow(display_);
        XWindowAttributes attributes{};
        XGetWindowAttributes(display_, root, &attributes);
        // The display is shared with Qt: add to Qt's event mask on the root, never replace it.
        XSelectInput(display_, root, attributes.your_event_mask | PropertyChangeMask);
        // Events are selected before the starting pid is read, so a switch in between still
        // produces an event to compare.
        XFlush(display_);
        // _NET_ACTIVE_WINDOW also changes between windows of one application: only a change
        // of the active process is an activation.
        lastActivePid_ = frontmostProcessId();
        std::weak_ptr<bool> alive = alive_;  // the queued call may outlive this workspace
        auto changed = [this, alive, onActivated = std::move(onActivated)] {
            if (alive.expired()) return;
            const auto pid = frontmostProcessId();
            // A window without a pid leaves the remembered one alone: going from pid 100 to such a
            // window and back to 100 reports nothing.
            if (!pid || pid == lastActivePid_) return;
            // Stored before the callback, so a nested check already sees the new process.
            lastActivePid_ = pid;
            onActivated();
        };
        filter_ = std::make_unique<ActivationFilter>(
            static_cast<xcb_atom_t>(x11::atom(display_, "_NET_ACTIVE_WINDOW")), std::move(changed));
        QCoreApplication::instance()->installNativeEventFilter(filter_.get());
    }

private:
    // Gathers every identity hint before matching, because resolve() gets them all at once; the
    // bare WM_CLASS serves only when no installed application fits. Hints that cannot be read stay
    // empty, so a window closing midway yields a partial description.
    ActiveWindow describe(Window window) {
        ActiveWindow active;
        active.window = window;
        active.pid = x11::windowPid(display_, window);
        WindowIdentityHints hints;
        hints.gtkApplicationId = x11::stringProperty(display_, window, "_GTK_APPLICATION_ID");
        hints.kdeDesktopFile = x11::stringProperty(display_, window, "_KDE_NET_WM_DESKTOP_FILE");
        if (const auto wmClass = x11::wmClass(display_, window)) {
            hints.wmClassInstance = wmClass->first;
            hints.wmClassName = wmClass->second;
            active.className = wmClass->second;
        }
        hints.pid = active.pid;
        active.app = applications_->resolve(hints);
        if (!active.app) active.app = identityFromWmClass(hints);
        // A null rectangle stands for unreadable geometry and has width and height 0.
        active.frame = x11::windowFrame(display_, window).value_or(QRect());
        return active;
    }

    Display* display_;
    std::shared_ptr<DesktopApplications> applications_;
    std::unique_ptr<ActivationFilter> filter_;
    std::optional<pid_t> lastActivePid_;
    // The only strong reference: it goes away with the workspace, which makes the watcher's weak
    // pointer expire.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

std::shared_ptr<Workspace> makeX11Workspace(std::shared_ptr<DesktopApplications> applications) {
    Display* display = x11::display();
    // Without an X11 display there is no workspace, so callers must expect null.
    if (display == nullptr) return nullptr;
    return std::make_shared<X11Workspace>(display, std::move(applications));
}

}  // namespace tone
