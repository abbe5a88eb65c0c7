/*
 * Finds a vendor's executable: a non-empty given path is the only candidate, with no fallback if
 * it fails; otherwise the search folders are tried in order until the first hit.
 */
#include "ToneEngine/CLILocator.h"

#include <sys/stat.h>
#include <unistd.h>

namespace tone {

bool CLILocator::isExecutableFile(const std::string& path) {
    struct stat info {};
    // Directories are ruled out because X_OK on a folder only means it may be entered. stat()
    // follows symbolic links, so a link to a program counts.
    if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
    return ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> CLILocator::locate(CLIVendor vendor,
                                              const std::optional<std::string>& path) const {
    if (path && !path->empty()) {
        if (isExecutableFile(*path)) return *path;
        return std::nullopt;
    }
    for (const auto& folder : searchDirectories(vendor, home)) {
        const auto candidate = (folder / executableName(vendor)).string();
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

}  // namespace tone
