// Files the stores cannot use as they are: nested deeper than any store writes, larger than
// a settings file ever is, a folder where the file belongs, a link that leads nowhere. None
// of them may crash a start, swell when written back, open up a shared folder or keep the
// stores from saying that nothing is saved.

#include "TestSupport.h"
#include "ToneCore/Diagnostics.h"
#include "ToneStorage/FileDefaults.h"
#include "ToneStorage/HistoryStore.h"
#include "ToneStorage/PrivateFile.h"
#include "ToneStorage/SettingsStore.h"

#include <gtest/gtest.h>

using namespace tone;
using tone::testsupport::ScratchFolder;
namespace fs = std::filesystem;

namespace {

/// Arrays nested `levels` deep: two bytes a level, far deeper than any value a store writes.
std::string nestedArrays(std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

struct RecordingSink final : LogSink {
    std::vector<std::string> lines;
    void write(std::string_view category, LogLevel, std::string_view message) override {
        lines.push_back(std::string(category) + ": " + std::string(message));
    }
};

/// Records the log lines written during its life.
class LogCapture {
public:
    LogCapture() : previous_(Diagnostics::sink()) { Diagnostics::setSink(sink_); }
    ~LogCapture() { Diagnostics::setSink(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const std::vector<std::string>& lines() const { return sink_->lines; }

private:
    std::shared_ptr<LogSink> previous_;
    std::shared_ptr<RecordingSink> sink_ = std::make_shared<RecordingSink>();
};

/// What a store over a folder showed: whether it started without any stored value, its save
/// error right after opening, and its save error after one change was written.
struct Seen {
    bool startedEmpty = false;
    std::string errorOnOpening;
    std::string errorAfterWrite;
};

Seen useSettings(const fs::path& folder) {
    FileDefaults defaults(folder / "settings.json");
    SettingsStore store(defaults, {}, AppFilter());
    Seen seen{!defaults.object("stored").has_value(), store.saveError().toStdString(), {}};
    store.setShowsAdvancedSettings(true);
    seen.errorAfterWrite = store.saveError().toStdString();
    return seen;
}

Seen useHistory(const fs::path& folder) {
    HistoryStore history(folder, 10);
    Seen seen{history.entries().empty(), history.saveError().toStdString(), {}};
    history.record(HistoryEntry::make(ToneID{"softer"}, "original", "rewritten", std::nullopt));
    seen.errorAfterWrite = history.saveError().toStdString();
    return seen;
}

struct StoreKind {
    const char* name;
    const char* fileName;
    Seen (*use)(const fs::path& folder);
    /// The file's content holding `value` where the store reads a stored value.
    std::string (*holding)(const std::string& value);
};

const std::vector<StoreKind> stores = {
    {"settings", "settings.json", useSettings,
     [](const std::string& value) { return R"({"stored": )" + value + "}"; }},
    {"history", "history.json", useHistory,
     [](const std::string& value) {
         return R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","date":1.0,"toneID":"t","original":"o",)"
                R"("rewritten":"r","appName":)" +
                value + "}]";
     }},
};

}  // namespace

TEST(UnusableFile, NestingDeeperThanAnyStoreWritesIsSetAsideAndNeverWrittenBack) {
    for (const auto& store : stores) {
        SCOPED_TRACE(store.name);
        ScratchFolder folder;
        const auto file = folder / store.fileName;
        const std::string nested = store.holding(nestedArrays(60000));
        testsupport::writeFile(file, nested);
        const Seen seen = store.use(folder.path());  // converting it recursed once per level
        EXPECT_TRUE(seen.startedEmpty);
        EXPECT_EQ(seen.errorAfterWrite, "");
        EXPECT_EQ(testsupport::readFile(privatefile::asidePath(file)), nested);
        EXPECT_LT(fs::file_size(file), 1000u);
    }
}

TEST(UnusableFile, AValueNoSetReplacedIsWrittenBackAsItWasRead) {
    ScratchFolder folder;
    const auto file = folder / "settings.json";
    // Within the depth a file may have, but wide: an indenting writer repeats the indent of
    // every level on every line. Numbers in exponent form would also grow when rewritten.
    std::string wide = "[";
    for (int i = 0; i < 200; ++i) wide += (i ? "," : "") + nestedArrays(30);
    wide += "]";
    const std::string numbers = "[1e9,2E15,-0.10,5e-324]";
    const std::string before = R"({"wide":)" + wide + R"(,"numbers":)" + numbers + "}";
    testsupport::writeFile(file, before);
    {
        FileDefaults defaults(file);
        ASSERT_FALSE(defaults.holdsDamagedFile());
        ASSERT_TRUE(defaults.setBool("flag", true));
    }
    const auto after = testsupport::readFile(file);
    EXPECT_NE(after.find(R"("numbers": )" + numbers + ",\n"), std::string::npos);
    EXPECT_NE(after.find(R"("wide": )" + wide + "\n}"), std::string::npos);
    // No larger than it was read but for the new member and the line breaks of the layout.
    EXPECT_LE(after.size(), before.size() + 32);
    FileDefaults reread(file);
    EXPECT_EQ(reread.boolean("flag"), true);
    EXPECT_EQ(reread.object("wide"), nlohmann::json::parse(wide));

    // Once set, a value takes the store's own form.
    ASSERT_TRUE(reread.setStringList("numbers", {"a"}));
    EXPECT_NE(testsupport::readFile(file).find("\"numbers\": [\n    \"a\"\n  ],\n"),
              std::string::npos);
}

TEST(UnusableFile, ASettingsFileLargerThanTheBoundIsNotReadButSetAside) {
    ScratchFolder folder;
    const auto file = folder / "settings.json";
    // Valid, with a setting in it: only its size keeps it from being used.
    const std::string large =
        R"({"flag": true, "padding": ")" + std::string(FileDefaults::maximumFileSize, 'x') + "\"}";
    testsupport::writeFile(file, large);
    LogCapture log;
    FileDefaults defaults(file);
    EXPECT_TRUE(defaults.holdsDamagedFile());
    EXPECT_FALSE(defaults.boolean("flag").has_value());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0],
              "storage: Settings file " + file.string() +
                  " is larger than 4 MB; starting from defaults and keeping it as " +
                  file.string() + ".bad");
    ASSERT_TRUE(defaults.setBool("flag", false));
    EXPECT_EQ(fs::file_size(privatefile::asidePath(file)), large.size());
    EXPECT_EQ(FileDefaults(file).boolean("flag"), false);
}

TEST(UnusableFile, AFolderWhereTheFileBelongsIsKeptAsAFolderItsOwnerCanStillOpen) {
    for (const auto& store : stores) {
        SCOPED_TRACE(store.name);
        ScratchFolder folder;
        const auto file = folder / store.fileName;
        // Two in a row: the older kept folder moves to .bad.1 and keeps its search permission.
        for (int round = 0; round < 2; ++round) {
            fs::remove(file);  // the file the round before wrote
            testsupport::writeFile(file / "inside.txt", "kept " + std::to_string(round));
            const Seen seen = store.use(folder.path());
            EXPECT_TRUE(seen.startedEmpty);
            EXPECT_EQ(seen.errorAfterWrite, "");
        }
        const auto kept = privatefile::asidePaths(file);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(testsupport::modeOf(kept[static_cast<std::size_t>(i)]), 0700u);
            EXPECT_EQ(testsupport::readFile(kept[static_cast<std::size_t>(i)] / "inside.txt"),
                      "kept " + std::to_string(1 - i));
        }
        EXPECT_EQ(testsupport::modeOf(file), 0600u);
    }
}

TEST(UnusableFile, ALinkNoWriteCanPassIsReportedFromTheStartAndStaysALink) {
    struct LinkCase {
        const char* name;
        std::function<void(const fs::path& link)> make;
        std::string reason;
    };
    const std::vector<LinkCase> cases = {
        {"loop",
         [](const fs::path& link) {
             fs::create_symlink(link.filename().string() + ".other", link);
             fs::create_symlink(link.filename(), link.string() + ".other");
         },
         "Too many levels of symbolic links"},
        {"dangling into a missing folder",
         [](const fs::path& link) { fs::create_symlink(fs::path("gone") / link.filename(), link); },
         "No such file or directory"},
    };
    for (const auto& store : stores) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(store.name) + ", " + c.name);
            ScratchFolder folder;
            const auto link = folder / store.fileName;
            c.make(link);
            const Seen seen = store.use(folder.path());
            EXPECT_EQ(seen.errorOnOpening.rfind(c.reason + " (", 0), 0u) << seen.errorOnOpening;
            EXPECT_EQ(seen.errorAfterWrite.rfind(c.reason + " (", 0), 0u) << seen.errorAfterWrite;
            EXPECT_TRUE(fs::is_symlink(link));
            EXPECT_FALSE(fs::exists(privatefile::asidePath(link)));
        }
    }
}

TEST(UnusableFile, ALoopMadeAfterOpeningIsNeverWrittenOver) {
    ScratchFolder folder;
    HistoryStore history(folder.path(), 10);
    FileDefaults defaults(folder / "settings.json");
    for (const char* name : {"history.json", "settings.json"}) {
        fs::create_symlink(std::string(name) + ".other", folder / name);
        fs::create_symlink(name, folder / (std::string(name) + ".other"));
    }
    history.record(HistoryEntry::make(ToneID{"softer"}, "original", "rewritten", std::nullopt));
    EXPECT_EQ(history.saveError().toStdString(),
              "Too many levels of symbolic links (" + (folder / "history.json").string() + ")");
    const auto written = defaults.setBool("flag", true);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, std::make_error_code(std::errc::too_many_symbolic_link_levels));
    for (const char* name : {"history.json", "settings.json"}) {
        EXPECT_TRUE(fs::is_symlink(folder / name)) << name;
        EXPECT_TRUE(fs::is_symlink(folder / (std::string(name) + ".other"))) << name;
    }
}

TEST(UnusableFile, OnlyTheProgramsOwnFoldersAreMadePrivate) {
    struct HomeCase {
        const char* name;
        std::vector<const char*> existing;  // folders of the home, 0755 as on a fresh account
    };
    const std::vector<HomeCase> cases = {
        {"folders of the home present", {".config", ".local", ".local/share"}},
        {"a bare home", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        const auto home = scratch / "home";
        fs::create_directories(home);
        for (const char* existing : c.existing) fs::create_directories(home / existing);
        for (const char* existing : c.existing) fs::permissions(home / existing, fs::perms(0755));
        fs::permissions(home, fs::perms(0755));
        testsupport::ScopedEnvironment homeVariable("HOME", home.string());
        testsupport::ScopedEnvironment config("XDG_CONFIG_HOME", "");
        testsupport::ScopedEnvironment data("XDG_DATA_HOME", "");

        auto defaults = FileDefaults::standard();
        ASSERT_TRUE(defaults.setBool("flag", true));
        HistoryStore history(HistoryStore::defaultDirectory(), 10);
        history.record(HistoryEntry::make(ToneID{"softer"}, "original", "rewritten", std::nullopt));
        ASSERT_EQ(history.saveError(), "");

        const unsigned shared = c.existing.empty() ? 0755u & ~testsupport::umaskNow() : 0755u;
        EXPECT_EQ(testsupport::modeOf(home), 0755u);
        for (const char* above : {".config", ".local", ".local/share"})
            EXPECT_EQ(testsupport::modeOf(home / above), shared) << above;
        EXPECT_EQ(testsupport::modeOf(home / ".config/Quorvel"), 0700u);
        EXPECT_EQ(testsupport::modeOf(home / ".local/share/Quorvel"), 0700u);
        EXPECT_EQ(testsupport::modeOf(home / ".config/Quorvel/settings.json"), 0600u);
        EXPECT_EQ(testsupport::modeOf(home / ".local/share/Quorvel/history.json"), 0600u);
    }
}
