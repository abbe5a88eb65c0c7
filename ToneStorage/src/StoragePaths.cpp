/*
 * Works out where settings and data live from the XDG variables, falling back to folders under the
 * user's home. The paths are only computed: no folder is created or checked here.
 */
#include "ToneStorage/StoragePaths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace tone::storagepaths {
namespace {

/// $HOME, else the account's home folder from the password database.
std::filesystem::path home() {
    if (const char* value = std::getenv("HOME"); value && *value) return value;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/";
}

std::filesystem::path xdgFolder(const char* variable, const char* fallbackInHome) {
    // A relative value is ignored: XDG_CONFIG_HOME=conf still gives .config under home, since
    // "conf" would depend on the working directory.
    if (const char* value = std::getenv(variable); value && *value == '/') return value;
    return home() / fallbackInHome;
}

}  // namespace

std::filesystem::path configHome() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }

std::filesystem::path dataHome() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }

std::filesystem::path settingsFile() { return configHome() / programFolder / "settings.json"; }

}  // namespace tone::storagepaths
