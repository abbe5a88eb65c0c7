#pragma once
// What the settings window (and the first-run window) reach of the application shell, as records
// of data and function-valued fields the application fills: the application directory of the
// Apps pane, the debug facilities, the About facilities and the launch-at-login pair.

#include "ToneCapture/Permissions.h"
#include "ToneCore/Result.h"
#include "ToneUI/settings/DiagnosticsReport.h"

#include <QIcon>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tone {

/// An installed application that can be added to the per-application switch.
struct AppCandidate {
    std::string bundleID;
    std::string name;

    bool operator==(const AppCandidate&) const = default;
};

/// The platform operations of the Apps pane; all called on the main thread.
struct AppDirectory {
    /// The installed applications, each identifier once, in any order.
    std::function<std::vector<AppCandidate>()> installedApps;
    /// Lets the user pick any application (a desktop entry); none when cancelled.
    std::function<QCoro::Task<std::optional<AppCandidate>>()> chooseApp;
    /// The installed application's icon; a null icon when none is found.
    std::function<QIcon(const std::string& bundleID)> icon;

    /// The candidates whose identifier is not excluded (exact match), sorted by name with the
    /// locale's case-insensitive comparison, equal names in their given order.
    static std::vector<AppCandidate> candidates(const std::vector<AppCandidate>& installed,
                                                const std::vector<std::string>& excluding);
};

/// The Debug pane's repair actions and diagnostics.
struct DebugFacilities {
    std::function<bool()> accessibilityGranted;
    /// Turns off only accessibility that Quorvel itself turned on.
    std::function<Result<Ok, AccessibilityResetError>()> resetAccessibility;
    /// Empty where the desktop has no accessibility settings to open.
    std::function<void()> openAccessibilitySettings;
    std::function<void()> revealAppData;
    /// Puts the text on the clipboard as plain text.
    std::function<void(const std::string&)> copy;
    std::function<QCoro::Task<DiagnosticsSnapshot>()> snapshot;
};

/// The program's identity and the About pane's commands.
struct AboutFacilities {
    std::string appName = "Quorvel";
    /// "—" when unknown.
    std::string version = "—";
    std::string build = "—";
    QIcon icon;
    std::function<bool()> canCheckForUpdates;
    std::function<void()> checkForUpdates;
    std::function<void()> showIntroduction;
};

/// Whether the program starts at login, and changing it.
struct LaunchAtLogin {
    std::function<bool()> isEnabled;
    /// None on success, otherwise a message for the user.
    std::function<std::optional<std::string>(bool)> setEnabled;
};

}  // namespace tone
