#pragma once
// The installed applications offered by the settings window's Apps pane: desktop entries read
// through GIO (never run), our own entry left out, each identifier once (the first wins).

#include "ToneCapture/DesktopApplications.h"
#include "ToneUI/settings/Facilities.h"

#include <QIcon>

#include <string>
#include <vector>

namespace tone::appscan {

inline constexpr const char* ownID = "com.vq.Quorvel";

std::vector<AppCandidate> installedApps(DesktopApplications& applications,
                                        const std::string& own = ownID);
/// The entry's icon from the icon theme (or its file), a null icon when there is none.
QIcon appIcon(const std::string& bundleID);
/// Lets the user pick a desktop entry; none when cancelled or not an application entry.
QCoro::Task<std::optional<AppCandidate>> chooseApp(
    std::shared_ptr<DesktopApplications> applications);

}  // namespace tone::appscan
