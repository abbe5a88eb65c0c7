// Quit reasons and the notice, the autostart entry, the instance lock, the application scan.

#include "AppScan.h"
#include "LaunchAtLogin.h"
#include "QuitNotice.h"
#include "SingleInstance.h"
#include "StatusIcon.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

namespace tone {
namespace {

// Checks the small services around the program against fakes and real temporary files. Fakes stand
// in for the notification server and the list of installed applications and record or supply plain
// values, while the autostart entry and the lock are written to a fresh folder that is removed
// after each test. The lock folder tests also change the process's environment for a moment and
// must put it back. The icon is judged by the pixels it draws.
class FakeNotifications final : public NotificationPosting {
public:
    bool present = true;
    bool accepts = true;
    int posts = 0;
    std::string title, body;
    bool serverPresent() override { return present; }
    bool post(const std::string& t, const std::string& b) override {
        // The call is recorded even when it is then refused, so a case can tell a failed post from
        // one never tried.
        ++posts;
        title = t;
        body = b;
        return accepts;
    }
};

TEST(QuitNotice, OneNoticeOnlyWhenTheUserQuits) {
    struct Case {
        QuitReason reason;
        bool server;
        bool accepts;
        QuitNoticeOutcome expected;
        int posts;
        int alerts;
    };
    // The alert is the way out when the user quits and no notice can be posted. Without a server
    // no post is tried (0 posts, 1 alert); with one that refuses, both happen (1 and 1). For the
    // other reasons neither does, even with a working server.
    const std::vector<Case> cases{
        {QuitReason::userAskedToQuit, true, true, QuitNoticeOutcome::posted, 1, 0},
        {QuitReason::userAskedToQuit, false, true, QuitNoticeOutcome::alertShown, 0, 1},
        {QuitReason::userAskedToQuit, true, false, QuitNoticeOutcome::alertShown, 1,
         1},  // server timed out
        {QuitReason::systemIsPoweringDown, true, true, QuitNoticeOutcome::none, 0, 0},
        {QuitReason::updating, true, true, QuitNoticeOutcome::none, 0, 0},
        {QuitReason::signalled, false, true, QuitNoticeOutcome::none, 0, 0},
    };
    for (const Case& c : cases) {
        FakeNotifications notifications;
        notifications.present = c.server;
        notifications.accepts = c.accepts;
        int alerts = 0;
        EXPECT_EQ(deliverQuitNotice(c.reason, notifications, [&alerts] { ++alerts; }), c.expected);
        EXPECT_EQ(notifications.posts, c.posts);
        EXPECT_EQ(alerts, c.alerts);
        if (c.posts) {
            EXPECT_EQ(notifications.title, "Quorvel is off");
            EXPECT_EQ(
                notifications.body,
                "The rewrite shortcut and the lion won't appear until you open Quorvel again.");
        }
    }
}

// Gives each test a folder of its own; the aliases below only give the tests separate suite names.
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/quorvel-app-XXXXXX";
        folder = mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

using LaunchAtLoginTest = TempFolder;

TEST_F(LaunchAtLoginTest, WritesAQuotedEntryAndRemovesIt) {
    // The autostart folder does not exist yet, so turning the entry on has to create it as well.
    const auto file = folder / "autostart" / "com.vq.Quorvel.desktop";
    EXPECT_FALSE(launchatlogin::isEnabled(file));
    EXPECT_EQ(launchatlogin::setEnabled(false, "/usr/bin/quorvel", file),
              std::nullopt);  // never on: fine
    EXPECT_EQ(launchatlogin::setEnabled(true, "/opt/my apps/quorvel", file), std::nullopt);
    EXPECT_TRUE(launchatlogin::isEnabled(file));
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // The path holds a space, so without the quotes it would be read as a program and an argument.
    EXPECT_NE(text.find("Exec=\"/opt/my apps/quorvel\"\n"), std::string::npos);
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::others_all,
              std::filesystem::perms::none);
    // Turning it off needs no program path, since the file is only removed.
    EXPECT_EQ(launchatlogin::setEnabled(false, "", file), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(file));

    // Two escapings lie on top of each other. Inside the quotes a dollar sign, a quote and a
    // backslash each get a backslash, then the entry's string rules double every backslash. So $
    // ends up with two backslashes before it, and a single backslash becomes four. The percent
    // sign is doubled because a single one starts a field code.
    EXPECT_EQ(launchatlogin::execLine("/a/$HOME/\"q\"/100%/b\\c"),
              "\"/a/\\\\$HOME/\\\\\"q\\\\\"/100%%/b\\\\\\\\c\"");
}

TEST_F(LaunchAtLoginTest, UnwritableFolderGivesTheSentence) {
    // A file where the autostart folder should be: refused even for root.
    std::ofstream(folder / "autostart") << "not a folder";
    const auto message =
        launchatlogin::setEnabled(true, "/usr/bin/quorvel", folder / "autostart" / "x.desktop");
    ASSERT_TRUE(message);
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the system's reason open.
    EXPECT_EQ(message->rfind("Couldn't change this: ", 0), 0u);
}

using InstanceLockTest = TempFolder;

TEST_F(InstanceLockTest, SecondAcquireFailsUntilTheFirstIsReleased) {
    const auto file = folder / "lock";
    {
        // The scope decides when the lock is let go: the first holder is destroyed at its end.
        auto first = InstanceLock::acquire(file);
        ASSERT_TRUE(first);
        // Both attempts come from one process, so a lock owned by the process, such as an fcntl
        // record lock, would wrongly let the second through.
        EXPECT_FALSE(InstanceLock::acquire(file));
    }
    EXPECT_TRUE(InstanceLock::acquire(file));
}

using LockFolderTest = TempFolder;

TEST_F(LockFolderTest, WithoutARuntimeFolderTheLockIsInAFolderOfThisUserAlone) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // The values are copied because a pointer from getenv may no longer be valid once the
    // environment is changed.
    const std::optional<std::string> savedRuntime = runtime ? std::optional(runtime) : std::nullopt;
    const char* tmp = std::getenv("TMPDIR");
    const std::optional<std::string> savedTmp = tmp ? std::optional(tmp) : std::nullopt;
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", folder.c_str(), 1);
    const auto file = InstanceLock::defaultFile();
    // The environment is restored before the first assertion, as a failed ASSERT returns at once
    // and would leave later tests with the changed folders.
    savedRuntime ? ::setenv("XDG_RUNTIME_DIR", savedRuntime->c_str(), 1)
                 : ::unsetenv("XDG_RUNTIME_DIR");
    savedTmp ? ::setenv("TMPDIR", savedTmp->c_str(), 1) : ::unsetenv("TMPDIR");

    ASSERT_TRUE(file) << file.error();
    const auto own = folder / ("com.vq.Quorvel-" + std::to_string(getuid()));
    EXPECT_EQ(file.value(), own / "instance.lock");
    // The mode must be exactly 0700, which means that nobody else can enter the folder or put a
    // lock file there.
    EXPECT_EQ(std::filesystem::status(own).permissions(), std::filesystem::perms::owner_all);
    EXPECT_TRUE(InstanceLock::acquire(file.value()));
}

TEST_F(LockFolderTest, AFolderAnotherUserCouldHaveMadeIsRefused) {
    const uid_t me = getuid();
    // The user id is part of the name, so a case with another id gets a path of its own in the
    // same folder.
    auto nameFor = [&](uid_t uid) { return folder / ("com.vq.Quorvel-" + std::to_string(uid)); };
    ASSERT_TRUE(privateLockFolder(folder, me));
    ASSERT_TRUE(privateLockFolder(folder, me));  // made before by this user: used again

    // The link's target is itself private and owned by this user, so the link can be refused only
    // for being a link.
    std::filesystem::create_directory(folder / "elsewhere");
    std::filesystem::permissions(folder / "elsewhere", std::filesystem::perms::owner_all);
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        uid_t uid;
        const char* says;
    };
    // The first case loosens the folder made above; the others use ids of their own, so no case
    // meets what another left. Everything is really owned by the user running the test. The link
    // and the file are looked for under other ids too, yet are reported as not a folder, so the
    // kind is checked before the owner.
    const std::vector<Case> cases{
        {"this user's, open to others",
         [](const auto& path) { std::filesystem::permissions(path, std::filesystem::perms(0755)); },
         me, "is open to other users"},
        // Made by the user running the test, looked for by another.
        {"another user's",
         [](const auto& path) {
             std::filesystem::create_directory(path);
             std::filesystem::permissions(path, std::filesystem::perms::owner_all);
         },
         me + 2, "belongs to another user"},
        {"a link to a private folder",
         [this](const auto& path) {
             std::filesystem::create_directory_symlink(folder / "elsewhere", path);
         },
         me + 3, "is not a folder"},
        {"a file", [](const auto& path) { std::ofstream(path) << "x"; }, me + 4, "is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = nameFor(c.uid);
        c.make(path);
        const auto found = privateLockFolder(folder, c.uid);
        ASSERT_FALSE(found);
        // The whole sentence is compared, since it has to name the path the user must remove.
        EXPECT_EQ(found.error(), "Quorvel cannot start: its lock folder " + path.string() + " " +
                                     c.says + "; remove it and start Quorvel again.");
    }
}

TEST(InstanceService, ARequestBeforeTheProgramIsBuiltOpensItsSettingsOnceItIs) {
    InstanceService service;
    service.OpenSettings();
    int opened = 0;
    // The early request was kept, so setting the handler runs it at once, inside this call; later
    // requests go straight to the handler.
    service.setOpenSettings([&opened] { ++opened; });
    EXPECT_EQ(opened, 1);
    service.OpenSettings();
    EXPECT_EQ(opened, 2);
}

// Both lookups find nothing, so what the scan returns can come only from the list.
class ListedApplications final : public DesktopApplications {
public:
    std::vector<DesktopApplication> list;
    std::optional<DesktopApplication> application(const std::string&) override {
        return std::nullopt;
    }
    std::optional<DesktopApplication> resolve(const WindowIdentityHints&) override {
        return std::nullopt;
    }
    std::vector<DesktopApplication> installed() override { return list; }
};

TEST(AppScan, OwnEntryLeftOutFirstWins) {
    ListedApplications apps;
    // Four entries give two: the program's own is dropped, the second Firefox loses to the first
    // with the same id, and an entry with no name shows its id instead.
    apps.list = {{"org.mozilla.firefox", "Firefox"},
                 {"com.vq.Quorvel", "Quorvel"},
                 {"org.mozilla.firefox", "Firefox (user)"},
                 {"thunderbird", ""}};
    const auto found = appscan::installedApps(apps);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], (AppCandidate{"org.mozilla.firefox", "Firefox"}));
    EXPECT_EQ(found[1], (AppCandidate{"thunderbird", "thunderbird"}));
}

TEST(StatusIcon, MarkReadableOnLightAndDarkPanelsWithDotWhenNotReady) {
    // A check still running shows no dot; a missing key does.
    EXPECT_FALSE(StatusIcon::showsDot(ProviderReadiness::ready()));
    EXPECT_FALSE(StatusIcon::showsDot(ProviderReadiness::checking()));
    EXPECT_TRUE(StatusIcon::showsDot(ProviderReadiness::needsKey(CloudVendor::anthropic)));
    const QImage plain = StatusIcon::render(false, 36);
    const QImage dotted = StatusIcon::render(true, 36);
    // Both a light and a dark colour are drawn, so one of them stands out on any panel.
    bool light = false, dark = false, orange = false;
    for (int y = 0; y < dotted.height(); ++y)
        for (int x = 0; x < dotted.width(); ++x) {
            const QColor c = dotted.pixelColor(x, y);
            // Half-transparent pixels at the edges blend with the panel, so only nearly opaque
            // ones count.
            if (c.alpha() < 250) continue;
            light |= c.lightness() > 220;
            dark |= c.lightness() < 50;
            // Such an orange has a lightness of about 115 to 142, so the dot can't pass for the
            // light or the dark colour.
            orange |= c.red() > 230 && c.green() > 120 && c.green() < 170 && c.blue() < 30;
        }
    EXPECT_TRUE(light);
    EXPECT_TRUE(dark);
    EXPECT_TRUE(orange);
    EXPECT_NE(plain, dotted);
}

}  // namespace
}  // namespace tone
