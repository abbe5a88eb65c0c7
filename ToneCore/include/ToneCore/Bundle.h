#pragma once
// Locating the program's resource bundles: folders named like "QuorvelKit_ToneCore.bundle",
// beside the executable in a build tree, or under <prefix>/share/quorvel once installed.

#include <filesystem>
#include <optional>
#include <string_view>

namespace tone {

/// The folder of the bundle with this file name ("QuorvelKit_ToneCore.bundle"), or nothing.
std::optional<std::filesystem::path> findBundle(std::string_view bundleFileName);

/// The bundle's folder; when it cannot be found the program stops with
/// "unable to find bundle named <name without .bundle>", since it cannot work without it.
std::filesystem::path requireBundle(std::string_view bundleFileName);

/// The core module's bundle ("QuorvelKit_ToneCore.bundle"), found once and kept.
const std::filesystem::path& coreBundle();

}  // namespace tone
