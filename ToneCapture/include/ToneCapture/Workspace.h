#pragma once
// The frontmost application and its window, as the capture services ask for them.

#include "ToneCapture/DesktopApplications.h"
#include "ToneCapture/SelectionProbes.h"

#include <QRect>

#include <functional>

namespace tone {

class Workspace {
public:
    struct ActiveWindow {
        unsigned long window = 0;
        std::optional<pid_t> pid;
        std::optional<DesktopApplication> app;
        std::optional<std::string> className;  // WM_CLASS class, the name of an application without entry
        QRect frame;                           // in the X server's pixels
    };

    virtual ~Workspace() = default;
    virtual std::optional<ActiveWindow> activeWindow() = 0;
    /// The process of the active window, without looking up its application (cheap).
    virtual std::optional<pid_t> frontmostProcessId() = 0;
    /// (desktop-entry id, name); an application without an entry is known by its WM_CLASS
    /// class; nothing without a frontmost application.
    virtual std::optional<FrontmostApp> frontmostApp() = 0;
    virtual std::optional<std::string> frontmostBundleIdentifier() = 0;
    /// ("Unknown" or the name, "" or the id); nothing without a frontmost window.
    virtual std::optional<CaptureContext> frontmostContext() = 0;
    /// Brings a window of the application to the front; false without a context, without an
    /// id or without a window of it.
    virtual bool activateApplication(const std::optional<CaptureContext>& context) = 0;
    /// A terminal gets no synthesized Ctrl+C, Ctrl+V or Ctrl+Z: they signal its processes.
    virtual bool frontmostIsTerminal() = 0;
    /// Calls the function on the main thread when the active window changes; empty stops.
    virtual void watchActivations(std::function<void()> onActivated) = 0;
};

/// The X11 workspace of this process's display; nothing outside an X11 session.
std::shared_ptr<Workspace> makeX11Workspace(std::shared_ptr<DesktopApplications> applications);

}  // namespace tone
