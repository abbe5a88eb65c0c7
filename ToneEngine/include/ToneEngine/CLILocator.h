#pragma once
// Finds the executable of a command-line agent.

#include <filesystem>
#include <optional>
#include <string>

#include "ToneCore/CLIVendor.h"

namespace tone {

struct CLILocator {
    /// The user's home folder.
    std::filesystem::path home;

    /// A configured path that is set and not empty is used alone, as typed: answered when it
    /// passes the executable test, nothing otherwise. Without one, the first search folder
    /// holding an executable file with the agent's name wins. Blocks on a few file queries.
    std::optional<std::string> locate(CLIVendor vendor,
                                      const std::optional<std::string>& path) const;

    /// An existing item (links followed) that is not a folder and that the user may execute.
    static bool isExecutableFile(const std::string& path);
};

}  // namespace tone
