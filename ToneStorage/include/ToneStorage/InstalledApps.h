#pragma once
// Whether an application is installed, by its bundle identifier: the desktop-entry id without
// ".desktop" (e.g. "org.mozilla.firefox"). An application is installed when the first desktop
// entry with that id, in XDG precedence order ($XDG_DATA_HOME/applications, then each
// $XDG_DATA_DIRS/applications, Flatpak exports included when listed there), is a usable
// application entry (GIO decides: Type=Application, TryExec found) that is neither NoDisplay
// nor Hidden. Ids map to files as the desktop-entry rules say, one sub-folder deep
// ("kde4-konsole" is also kde4/konsole.desktop). Entries are read, never run.

#include <filesystem>
#include <string_view>
#include <vector>

namespace tone {

namespace InstalledApps {

/// Looks in the standard application folders.
bool isInstalled(std::string_view bundleID);
bool isInstalled(std::string_view bundleID, const std::vector<std::filesystem::path>& applicationFolders);

/// $XDG_DATA_HOME/applications, then every $XDG_DATA_DIRS entry's applications folder.
std::vector<std::filesystem::path> applicationFolders();

}  // namespace InstalledApps

}  // namespace tone
