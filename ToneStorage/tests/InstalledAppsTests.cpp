#include "TestSupport.h"
#include "ToneStorage/InstalledApps.h"

#include <gtest/gtest.h>

using namespace tone;
using tone::testsupport::ScratchFolder;

namespace {

std::string entry(const std::string& extra = "") {
    return "[Desktop Entry]\nType=Application\nName=App\nExec=/bin/true\n" + extra;
}

}  // namespace

TEST(InstalledApps, DesktopEntriesInXdgPrecedenceOrder) {
    ScratchFolder folder;
    const auto user = folder / "user" / "applications";
    const auto system = folder / "system" / "applications";
    testsupport::writeFile(user / "org.mozilla.firefox.desktop", entry());
    testsupport::writeFile(system / "thunderbird.desktop", entry());
    testsupport::writeFile(system / "kde4" / "konsole.desktop", entry());
    testsupport::writeFile(system / "a" / "b" / "deep.desktop", entry());
    testsupport::writeFile(system / "hidden.app.desktop", entry("Hidden=true\n"));
    testsupport::writeFile(system / "nodisplay.desktop", entry("NoDisplay=true\n"));
    testsupport::writeFile(system / "link.desktop", "[Desktop Entry]\nType=Link\nName=L\nURL=https://x\n");
    testsupport::writeFile(system / "gone.desktop", entry("TryExec=/nonexistent/program\n"));
    testsupport::writeFile(system / "broken.desktop", "not a key file");
    // The user's own entry shadows the system one: hiding it there uninstalls it for us.
    testsupport::writeFile(system / "org.gnome.Evolution.desktop", entry());
    testsupport::writeFile(user / "org.gnome.Evolution.desktop", entry("Hidden=true\n"));
    testsupport::writeFile(folder / "outside.desktop", entry());
    const std::vector<std::filesystem::path> folders{user, system};

    struct Case {
        const char* id;
        bool installed;
    };
    const std::vector<Case> cases = {
        {"org.mozilla.firefox", true},
        {"thunderbird", true},
        {"kde4-konsole", true},          // one sub-folder deep
        {"a-b-deep", false},             // two sub-folders deep
        {"hidden.app", false},
        {"nodisplay", false},
        {"link", false},                 // not an application
        {"gone", false},                 // TryExec names no program
        {"broken", false},
        {"org.gnome.Evolution", false},
        {"unknown.app", false},
        {"", false},
        {"../outside", false},           // never a path
        {"../../outside", false},
        {"thunderbird.desktop", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(InstalledApps::isInstalled(c.id, folders), c.installed);
    }
}

TEST(InstalledApps, StandardFoldersFollowXdgDataDirs) {
    const char* previousHome = std::getenv("XDG_DATA_HOME");
    const char* previousDirs = std::getenv("XDG_DATA_DIRS");
    const std::string savedHome = previousHome ? previousHome : "", savedDirs = previousDirs ? previousDirs : "";
    ::setenv("XDG_DATA_HOME", "/home/u/.local/share", 1);
    ::setenv("XDG_DATA_DIRS", "/var/lib/flatpak/exports/share::relative:/usr/share", 1);
    EXPECT_EQ(InstalledApps::applicationFolders(),
              (std::vector<std::filesystem::path>{"/home/u/.local/share/applications",
                                                  "/var/lib/flatpak/exports/share/applications",
                                                  "/usr/share/applications"}));
    ::unsetenv("XDG_DATA_DIRS");
    EXPECT_EQ(InstalledApps::applicationFolders().back(), "/usr/share/applications");
    previousHome ? ::setenv("XDG_DATA_HOME", savedHome.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    if (previousDirs) ::setenv("XDG_DATA_DIRS", savedDirs.c_str(), 1);
}
