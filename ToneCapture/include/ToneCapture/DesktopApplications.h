#pragma once
// Which installed application a window belongs to: its desktop-entry id (the application's
// identifier everywhere in the program) and the entry's localized name. One component owns
// this mapping; the per-application switch, the seed list, the origin probe, the
// installed-application check and history all go through it.

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tone {

/// What a top-level window tells about its application.
struct WindowIdentityHints {
    std::optional<std::string> gtkApplicationId;  // _GTK_APPLICATION_ID
    std::optional<std::string> kdeDesktopFile;    // _KDE_NET_WM_DESKTOP_FILE
    std::optional<std::string> wmClassInstance;   // WM_CLASS, first string
    std::optional<std::string> wmClassName;       // WM_CLASS, second string
    std::optional<pid_t> pid;                     // _NET_WM_PID
};

struct DesktopApplication {
    std::string id;    // desktop-entry id without ".desktop", e.g. "org.mozilla.firefox"
    std::string name;  // the entry's localized Name=
    bool isTerminal = false;  // Categories= holds TerminalEmulator
    bool operator==(const DesktopApplication&) const = default;
};

class DesktopApplications {
public:
    virtual ~DesktopApplications() = default;
    /// The installed entry with this id (without ".desktop"); entries are read, never run.
    virtual std::optional<DesktopApplication> application(const std::string& id) = 0;
    /// The entry a window belongs to, tried in this order: _GTK_APPLICATION_ID,
    /// _KDE_NET_WM_DESKTOP_FILE, WM_CLASS (as an id, then StartupWMClass), the process's executable.
    virtual std::optional<DesktopApplication> resolve(const WindowIdentityHints& hints) = 0;
    /// Every installed entry that is shown (NoDisplay and Hidden skipped).
    virtual std::vector<DesktopApplication> installed() = 0;
};

/// Desktop entries of $XDG_DATA_HOME/applications and every $XDG_DATA_DIRS/applications,
/// read with GIO.
std::shared_ptr<DesktopApplications> makeDesktopApplications();

}  // namespace tone
