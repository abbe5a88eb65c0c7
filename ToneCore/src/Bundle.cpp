/*
 * Finds resource bundle folders, looking beside the executable first, then in the share folder
 * next to its directory, then in the configured data directory. `findBundle` reports a miss to its
 * caller, while `requireBundle` ends the process.
 */
#include "ToneCore/Bundle.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#ifndef QUORVEL_DATADIR
#define QUORVEL_DATADIR "/usr/local/share"
#endif

namespace tone {
namespace {

std::vector<std::filesystem::path> searchFolders() {
    std::vector<std::filesystem::path> folders;
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // If the link cannot be read, only the configured data directory is searched.
    if (!ec) {
        folders.push_back(exe.parent_path());
        folders.push_back(exe.parent_path().parent_path() / "share" / "quorvel");
    }
    folders.push_back(std::filesystem::path(QUORVEL_DATADIR) / "quorvel");
    return folders;
}

}  // namespace

std::optional<std::filesystem::path> findBundle(std::string_view bundleFileName) {
    for (const auto& folder : searchFolders()) {
        std::error_code ec;
        auto candidate = folder / std::string(bundleFileName);
        // The error-code overload turns a failed check into false, so the search moves on instead
        // of throwing.
        if (std::filesystem::is_directory(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

std::filesystem::path requireBundle(std::string_view bundleFileName) {
    if (auto found = findBundle(bundleFileName)) return *found;
    std::string name(bundleFileName);
    if (name.ends_with(".bundle")) name.resize(name.size() - 7);
    std::fprintf(stderr, "unable to find bundle named %s\n", name.c_str());
    std::abort();
}

const std::filesystem::path& coreBundle() {
    // Searched once, on the first call; the returned reference stays valid until static
    // destruction at exit.
    static const std::filesystem::path path = requireBundle("QuorvelKit_ToneCore.bundle");
    return path;
}

}  // namespace tone
