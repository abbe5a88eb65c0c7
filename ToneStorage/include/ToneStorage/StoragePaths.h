#pragma once
// Where Quorvel keeps its files, by the XDG base-directory rules: settings under
// $XDG_CONFIG_HOME (default ~/.config), data such as the history under $XDG_DATA_HOME
// (default ~/.local/share). Relative XDG values are ignored, as the rules require.

#include <filesystem>

namespace tone::storagepaths {

/// The program's folder name inside the XDG base folders.
inline constexpr const char* programFolder = "Quorvel";

/// $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path configHome();

/// $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path dataHome();

/// $XDG_CONFIG_HOME/Quorvel/settings.json
std::filesystem::path settingsFile();

}  // namespace tone::storagepaths
