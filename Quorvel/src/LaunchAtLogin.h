#pragma once
// Starting at login through the XDG autostart entry
// $XDG_CONFIG_HOME/autostart/com.vq.Quorvel.desktop.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tone::launchatlogin {

std::filesystem::path entryFile();
/// The Exec value for one program path: quoted, with the Desktop Entry spec's escapes.
std::string execLine(std::string_view program);
/// The entry's whole text for the program.
std::string entryText(std::string_view program);

/// True when the entry exists and is not hidden.
bool isEnabled(const std::filesystem::path& file = entryFile());
/// None on success, otherwise "Couldn't change this: " and the reason.
std::optional<std::string> setEnabled(bool enabled, std::string_view program,
                                      const std::filesystem::path& file = entryFile());

}  // namespace tone::launchatlogin
