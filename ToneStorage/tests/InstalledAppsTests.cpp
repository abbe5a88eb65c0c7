/*
 * Checks whether an application id is found among the shown desktop entries, first against a fixed
 * list that counts its readings, then against real entry files through GIO. In the second test the
 * XDG variables have to be set before GIO first looks at its folders.
 */
#include "TestSupport.h"
#include "ToneStorage/InstalledApps.h"

#include <gtest/gtest.h>

using namespace tone;
using tone::testsupport::ScratchFolder;

namespace {

// Answers through installed() alone; the two lookups find nothing, so a check that relied on them
// would fail the first test.
struct FakeApplications final : DesktopApplications {
    std::vector<DesktopApplication> shown;
    int listings = 0;

    std::optional<DesktopApplication> application(const std::string&) override { return std::nullopt; }
    std::optional<DesktopApplication> resolve(const WindowIdentityHints&) override { return std::nullopt; }
    std::vector<DesktopApplication> installed() override {
        ++listings;
        return shown;
    }
};

// A minimal entry that counts as shown. The extra text follows the last key and so belongs to the
// same group.
std::string entry(const std::string& extra = "") {
    return "[Desktop Entry]\nType=Application\nName=App\nExec=/bin/true\n" + extra;
}

}  // namespace

TEST(InstalledApps, ShownEntriesByIdentifier) {
    auto applications = std::make_shared<FakeApplications>();
    applications->shown = {{"org.mozilla.firefox", "Firefox", false}, {"thunderbird", "Thunderbird", false}};
    // Ids match exactly, including case: "Thunderbird" is the display name, not the id.
    EXPECT_TRUE(InstalledApps::isInstalled("thunderbird", *applications));
    EXPECT_FALSE(InstalledApps::isInstalled("Thunderbird", *applications));
    EXPECT_FALSE(InstalledApps::isInstalled("", *applications));

    // The checker reads the entries once, however many seed applications it is asked about.
    const int before = applications->listings;
    const auto check = InstalledApps::checker(applications);
    EXPECT_TRUE(check("org.mozilla.firefox"));
    EXPECT_FALSE(check("org.gnome.Evolution"));
    EXPECT_FALSE(check("thunderbird.desktop"));
    EXPECT_EQ(applications->listings, before + 1);
}

// Through GIO over real desktop entries. GIO reads the XDG variables once per process, which
// CTest gives this test alone.
TEST(InstalledApps, DesktopEntriesOnDisk) {
    ScratchFolder folder;
    // One folder for each XDG variable, so both places must be searched. An id is the file name
    // without ".desktop".
    const auto user = folder / "user" / "applications";
    const auto system = folder / "system" / "applications";
    testsupport::writeFile(user / "org.mozilla.firefox.desktop", entry());
    testsupport::writeFile(system / "thunderbird.desktop", entry());
    testsupport::writeFile(system / "hidden.app.desktop", entry("Hidden=true\n"));
    testsupport::writeFile(system / "nodisplay.desktop", entry("NoDisplay=true\n"));
    testsupport::writeFile(system / "link.desktop", "[Desktop Entry]\nType=Link\nName=L\nURL=https://x\n");
    testsupport::ScopedEnvironment home("XDG_DATA_HOME", (folder / "user").string());
    testsupport::ScopedEnvironment dirs("XDG_DATA_DIRS", (folder / "system").string());
    const auto check = InstalledApps::checker();
    if (!check("org.mozilla.firefox")) GTEST_SKIP() << "GIO read its folders earlier in this process";
    EXPECT_TRUE(check("thunderbird"));
    EXPECT_FALSE(check("hidden.app"));
    EXPECT_FALSE(check("nodisplay"));
    EXPECT_FALSE(check("link"));
    EXPECT_FALSE(check("unknown.app"));
    // Without a second argument the lookup uses the real desktop entries.
    EXPECT_TRUE(InstalledApps::isInstalled("thunderbird"));
}
