/*
 * Checks how the seed app catalog is read, from temporary files for the format and its errors, and
 * from the built-in file for its contents. The fixture writes JSON text to disk because load takes
 * a path, and each test works in its own folder. The file helper assembles small documents in
 * which a single part differs. The last test needs no folder and reads the built-in catalog.
 */
#include "ToneCore/AppFilter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>

using namespace tone;
using Kind = AppSeedError::Kind;

namespace {

// Gives each test a new folder and removes it with its contents afterwards. write uses one fixed
// file name, so a later call in the same test replaces the earlier file.
class SeedFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X characters with the name it chose, so it needs a writable
        // buffer, and folder_ can be set only after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "seedtest-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path write(const std::string& contents) {
        auto file = folder_ / "SeedApps.json";
        // The temporary stream closes at the end of this statement, so the contents are on disk
        // before the path is returned.
        std::ofstream(file, std::ios::binary) << contents;
        return file;
    }

    std::filesystem::path folder_;
};

const char* kEntry = R"({"bundleID": "thunderbird", "name": "Thunderbird", "category": "mail"})";

// The version is inserted as raw JSON rather than as a number, which lets a case pass 1.0, 1.5 or
// a quoted "1".
std::string file(const std::string& version, const std::string& apps) {
    return R"({"schemaVersion": )" + version + R"(, "apps": [)" + apps + "]}";
}

}  // namespace

TEST_F(SeedFile, ReadsEntriesInOrderAndIgnoresUnknownKeys) {
    // The extra keys must be ignored and the repeated entry kept: the loader itself does not
    // remove duplicates.
    auto seeds = AppSeed::load(write(R"({"schemaVersion": 1, "comment": "x", "apps": [
        {"bundleID": "org.telegram.desktop", "name": "Telegram", "category": "messenger", "x": 1},
        {"bundleID": "firefox", "name": "Firefox", "category": "browser"},
        {"bundleID": "firefox", "name": "Firefox", "category": "browser"}]})"));
    ASSERT_TRUE(seeds.ok());
    EXPECT_EQ(seeds.value(), (std::vector<SeedApp>{
                                 {"org.telegram.desktop", "Telegram", SeedApp::Category::messenger},
                                 {"firefox", "Firefox", SeedApp::Category::browser},
                                 {"firefox", "Firefox", SeedApp::Category::browser}}));
    // An empty list is a valid catalog, not an error.
    EXPECT_TRUE(AppSeed::load(write(file("1", ""))).value().empty());
    // The version reads like the tone and role catalogues': 1.0 is version 1.
    EXPECT_EQ(AppSeed::load(write(file("1.0", kEntry))).value().size(), 1u);
}

TEST_F(SeedFile, Errors) {
    struct Case {
        const char* label;
        std::string contents;
        Kind kind;
    };
    // The rows separate two kinds of failure. A whole number other than 1 is an unsupported
    // version, and 2.0 counts as whole; 1.5 or a string cannot be decoded as a version at all. A
    // bad entry in a version 2 file reports decodingFailed, so entry errors win over the version.
    const Case cases[] = {
        {"version 2", file("2", kEntry), Kind::unsupportedSchemaVersion},
        {"version 0", file("0", ""), Kind::unsupportedSchemaVersion},
        {"bad entry beats bad version",
         file("2", R"({"bundleID": "a", "name": "A", "category": "chat"})"), Kind::decodingFailed},
        {"unknown category", file("1", R"({"bundleID": "a", "name": "A", "category": "chat"})"),
         Kind::decodingFailed},
        {"category in other case",
         file("1", R"({"bundleID": "a", "name": "A", "category": "Mail"})"), Kind::decodingFailed},
        {"entry without name", file("1", R"({"bundleID": "a", "category": "mail"})"),
         Kind::decodingFailed},
        {"bundleID as number", file("1", R"({"bundleID": 4, "name": "A", "category": "mail"})"),
         Kind::decodingFailed},
        {"version as string", file(R"("1")", kEntry), Kind::decodingFailed},
        {"version as fraction", file("1.5", kEntry), Kind::decodingFailed},
        {"version 2.0", file("2.0", kEntry), Kind::unsupportedSchemaVersion},
        {"no version", R"({"apps": []})", Kind::decodingFailed},
        {"no apps", R"({"schemaVersion": 1})", Kind::decodingFailed},
        {"not an object", R"([1])", Kind::decodingFailed},
        {"not JSON", "{\"schemaVersion\": 1,", Kind::decodingFailed},
        {"empty file", "", Kind::decodingFailed},
    };
    for (const auto& c : cases) {
        auto result = AppSeed::load(write(c.contents));
        // Stops the test here, because the next line reads the error and a successful result has
        // none.
        ASSERT_FALSE(result.ok()) << c.label;
        EXPECT_EQ(result.error().kind, c.kind) << c.label;
        if (c.kind == Kind::decodingFailed) {
            EXPECT_FALSE(result.error().description.empty()) << c.label;
        }
    }
    // Equality also covers the version number, so the error must carry the 2 found in the file.
    EXPECT_EQ(AppSeed::load(write(file("2", kEntry))).error(),
              AppSeedError::unsupportedSchemaVersion(2));
}

TEST_F(SeedFile, MissingOrUnreadableFileIsResourceMissing) {
    EXPECT_EQ(AppSeed::load(folder_ / "absent.json").error(), AppSeedError::resourceMissing());
    // A folder exists but cannot be read as a file, and it is reported just like an absent one.
    EXPECT_EQ(AppSeed::load(folder_).error(), AppSeedError::resourceMissing());
}

TEST(BuiltInSeeds, NameTheDesktopMessengersMailAndBrowsers) {
    auto seeds = AppSeed::builtIn();
    // The message after << is evaluated only on failure, so error() is not called on a successful
    // result.
    ASSERT_TRUE(seeds.ok()) << seeds.error().description;
    std::set<std::string> ids;
    std::set<SeedApp::Category> categories;
    for (const auto& seed : seeds.value()) {
        EXPECT_FALSE(seed.name.empty()) << seed.bundleID;
        // insert reports false in second for an id already present. The loader accepts duplicates,
        // so this check is what keeps them out of the built-in list.
        EXPECT_TRUE(ids.insert(seed.bundleID).second) << "listed twice: " << seed.bundleID;
        categories.insert(seed.category);
    }
    // This is a minimum, and further entries are allowed. Some apps appear under several ids, such
    // as "firefox" and "org.mozilla.firefox", and each one must be listed because ids are compared
    // as exact strings.
    for (const char* id : {"firefox",
                           "firefox-esr",
                           "org.mozilla.firefox",
                           "chromium",
                           "org.chromium.Chromium",
                           "google-chrome",
                           "brave-browser",
                           "com.brave.Browser",
                           "thunderbird",
                           "org.mozilla.Thunderbird",
                           "org.gnome.Evolution",
                           "org.gnome.Geary",
                           "org.telegram.desktop",
                           "signal-desktop",
                           "org.signal.Signal",
                           "element-desktop",
                           "im.riot.Riot",
                           "slack",
                           "com.slack.Slack",
                           "discord",
                           "com.discordapp.Discord"}) {
        EXPECT_TRUE(ids.contains(id)) << id;
    }
    // The set counts distinct values, so messenger, mail and browser must each be used by at least
    // one seed.
    EXPECT_EQ(categories.size(), 3u);
    // When the file reads well, loadBuiltIn must give the same seeds in the same order as builtIn.
    EXPECT_EQ(AppSeed::loadBuiltIn(), seeds.value());
}
