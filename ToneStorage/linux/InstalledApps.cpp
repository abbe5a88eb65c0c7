/*
 * Tells whether a desktop-entry id belongs to an application that menus would show. The id is
 * checked first, then turned into candidate paths in each application folder, and the first
 * regular file found settles the answer through its GLib desktop entry. Folder order matters: the
 * user's data folder comes before the system ones, so an entry there overrides a system entry with
 * the same id.
 */
#include "ToneStorage/InstalledApps.h"

#include "ToneStorage/StoragePaths.h"

#include <gio/gdesktopappinfo.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace tone {
namespace {

/// Desktop-entry ids are made of letters, digits, "-", "_" and "."; anything else (a "/" in
/// particular) could point the lookup outside the application folders.
bool isDesktopID(std::string_view id) {
    // The first character matters because a hyphen can become a path separator: "..-foo" would
    // give "../foo.desktop", outside the folder, and "-foo" would match plain "foo.desktop".
    if (id.empty() || id.front() == '.' || id.front() == '-') return false;
    for (const char c : id) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             c == '-' || c == '_' || c == '.';
        if (!allowed) return false;
    }
    return true;
}

/// The files that can carry this id in one folder: "<id>.desktop", then "<prefix>/<rest>.desktop"
/// for every "-" in the id.
std::vector<std::filesystem::path> candidates(const std::filesystem::path& folder, std::string_view id) {
    std::vector<std::filesystem::path> files{folder / (std::string(id) + ".desktop")};
    // For "a-b-c" the loop adds "a/b-c.desktop" and "a-b/c.desktop". Only one hyphen at a time
    // becomes a separator, so "a/b/c.desktop" is not tried.
    for (std::size_t dash = id.find('-'); dash != std::string_view::npos; dash = id.find('-', dash + 1)) {
        files.push_back(folder / std::string(id.substr(0, dash)) / (std::string(id.substr(dash + 1)) + ".desktop"));
    }
    return files;
}

std::optional<std::filesystem::path> firstEntry(std::string_view id, const std::vector<std::filesystem::path>& folders) {
    for (const auto& folder : folders) {
        for (const auto& file : candidates(folder, id)) {
            // With the error code, a missing folder or denied access counts as no match instead of
            // throwing.
            std::error_code ec;
            if (std::filesystem::is_regular_file(file, ec)) return file;
        }
    }
    return std::nullopt;
}

bool isShownApplication(const std::filesystem::path& file) {
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(file.c_str());
    if (!info) return false;
    const bool shown = !g_desktop_app_info_get_nodisplay(info) && !g_desktop_app_info_get_is_hidden(info);
    g_object_unref(info);
    return shown;
}

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        // Without another separator, end becomes text.size() and start passes it, which ends the
        // loop. "/a::/b" gives "/a" and "/b"; the empty part is dropped.
        const auto end = std::min(text.find(separator, start), text.size());
        if (end > start) parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

}  // namespace

namespace InstalledApps {

bool isInstalled(std::string_view bundleID) {
    return isInstalled(bundleID, applicationFolders());
}

bool isInstalled(std::string_view bundleID, const std::vector<std::filesystem::path>& folders) {
    if (!isDesktopID(bundleID)) return false;
    const auto entry = firstEntry(bundleID, folders);
    // Later folders are not consulted once an entry is found, so a hidden entry in the user's
    // folder masks a visible system one.
    return entry && isShownApplication(*entry);
}

std::vector<std::filesystem::path> applicationFolders() {
    std::vector<std::filesystem::path> folders{storagepaths::dataHome() / "applications"};
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    const std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    for (const auto& dir : split(list, ':')) {
        // Relative entries are skipped. front() needs a non-empty string, which split guarantees.
        if (dir.front() == '/') folders.push_back(std::filesystem::path(dir) / "applications");
    }
    return folders;
}

}  // namespace InstalledApps

}  // namespace tone
