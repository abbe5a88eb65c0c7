/*
 * Checks the JSON settings store through its typed getters and setters and through the bytes and
 * modes it leaves on disk. Each test but the last makes a scratch folder and opens FileDefaults on
 * a path in it; the last checks only which path the standard store picks. The file is loaded in
 * the constructor, so a test has to put its content in place first. Setters report whether their
 * write worked, and a second instance on the same path shows what really reached the disk.
 */
#include "TestSupport.h"
#include "ToneCore/Diagnostics.h"
#include "ToneStorage/FileDefaults.h"
#include "ToneStorage/PrivateFile.h"

#include <gtest/gtest.h>

using namespace tone;
using tone::testsupport::ScratchFolder;

namespace {

// A settings file written by hand: one value of every kind plus values of unusual forms.
constexpr const char* handWritten = R"({
  "flag": true,
  "count": 42,
  "whole": 7.0,
  "fraction": 2.5,
  "text": "hello",
  "texts": ["a", "B"],
  "mixed": ["a", 1],
  "blob": {"$binary": "AAEC/w=="},
  "badBlob": {"$binary": "not base64!"},
  "other": {"x": 1},
  "nothing": null
})";

// Joins category and message into one line, so a test compares both at once; the level is dropped
// and therefore not checked.
struct RecordingSink final : LogSink {
    std::vector<std::string> lines;
    void write(std::string_view category, LogLevel, std::string_view message) override {
        lines.push_back(std::string(category) + ": " + std::string(message));
    }
};

// One key with the answer expected from each typed getter. An empty optional means the getter must
// refuse the value, so a row such as "count" checks that integer() gives 42 and also that the
// other four give nothing.
struct TypedReadCase {
    const char* key;
    std::optional<bool> boolean;
    std::optional<std::int64_t> integer;
    std::optional<std::string> text;
    std::optional<std::vector<std::string>> texts;
    std::optional<Bytes> data;
};

}  // namespace

TEST(FileDefaults, TypedReadsTellMissingFromWrongType) {
    ScratchFolder folder;
    testsupport::writeFile(folder / "settings.json", handWritten);
    FileDefaults defaults(folder / "settings.json");
    // A number without a fraction counts as an integer whatever its spelling, so 7.0 reads as 7,
    // while 2.5 gives nothing rather than a rounded value. Bytes are an object with a "$binary"
    // member; an object without it, or with text that isn't base64, gives no data.
    const std::vector<TypedReadCase> cases = {
        {"flag", true, {}, {}, {}, {}},
        {"count", {}, 42, {}, {}, {}},
        {"whole", {}, 7, {}, {}, {}},
        {"fraction", {}, {}, {}, {}, {}},
        {"text", {}, {}, "hello", {}, {}},
        {"texts", {}, {}, {}, std::vector<std::string>{"a", "B"}, {}},
        {"mixed", {}, {}, {}, {}, {}},  // a number among texts: the whole list is unusable
        {"blob", {}, {}, {}, {}, Bytes{0, 1, 2, 255}},
        {"badBlob", {}, {}, {}, {}, {}},
        {"other", {}, {}, {}, {}, {}},
        {"nothing", {}, {}, {}, {}, {}},
        {"missing", {}, {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(defaults.boolean(c.key), c.boolean);
        EXPECT_EQ(defaults.integer(c.key), c.integer);
        EXPECT_EQ(defaults.string(c.key), c.text);
        EXPECT_EQ(defaults.stringList(c.key), c.texts);
        EXPECT_EQ(defaults.data(c.key), c.data);
    }
    // An explicit null is present but has no usable type: the typed getters treat it like a
    // missing key, and object() still tells the two apart.
    EXPECT_TRUE(defaults.object("nothing").has_value());
    EXPECT_FALSE(defaults.object("missing").has_value());
}

TEST(FileDefaults, EverySetIsOnDiskWithTypesKeptAndNoKeyLost) {
    ScratchFolder folder;
    const auto file = folder / "Quorvel" / "settings.json";
    // Neither key is set below, so a store that wrote back just the keys it was given would lose
    // them.
    testsupport::writeFile(file, R"({"unknown": {"x": 1}, "kept": 5})");
    {
        FileDefaults defaults(file);
        ASSERT_TRUE(defaults.setBool("flag", false));
        ASSERT_TRUE(defaults.setInteger("count", -3));
        // Text that looks like a number must come back as text: integer() on it has to give
        // nothing.
        ASSERT_TRUE(defaults.setString("text", "1"));
        ASSERT_TRUE(defaults.setStringList("list", {}));
        // These two bytes are valid JSON by themselves, so they show that data is stored in its
        // own form and is not readable through string().
        ASSERT_TRUE(defaults.setData("blob", Bytes{'{', '}'}));
    }
    FileDefaults reread(file);
    EXPECT_EQ(reread.boolean("flag"), false);
    EXPECT_EQ(reread.integer("count"), -3);
    EXPECT_EQ(reread.string("text"), "1");
    EXPECT_EQ(reread.integer("text"), std::nullopt);
    // The right side is an empty list, not an empty optional, so this fails if the stored list
    // reads as missing.
    EXPECT_EQ(reread.stringList("list"), std::vector<std::string>{});
    EXPECT_EQ(reread.data("blob"), (Bytes{'{', '}'}));
    EXPECT_EQ(reread.string("blob"), std::nullopt);
    EXPECT_EQ(reread.integer("kept"), 5);
    EXPECT_EQ(*reread.object("unknown"), nlohmann::json({{"x", 1}}));
    EXPECT_EQ(testsupport::modeOf(file), 0600u);
}

TEST(FileDefaults, NewFolderAndFileArePrivate) {
    ScratchFolder folder;
    const auto file = folder / "config" / "Quorvel" / "settings.json";
    FileDefaults defaults(file);
    ASSERT_TRUE(defaults.setBool("flag", true));
    // The store's own folder gets exactly this mode, while the one above depends on the umask:
    // with 027 it would be 0750.
    EXPECT_EQ(testsupport::modeOf(file.parent_path()), 0700u);
    // The missing folder above ours is shared with other programs: it gets the ordinary mode.
    EXPECT_EQ(testsupport::modeOf(file.parent_path().parent_path()),
              0755u & ~testsupport::umaskNow());
    EXPECT_EQ(testsupport::modeOf(file), 0600u);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
}

TEST(FileDefaults, DamagedFileStartsFromDefaultsAndIsKeptAsideBeforeTheFirstWrite) {
    // Cut-off JSON, two valid documents whose top level isn't an object, and bytes that aren't
    // UTF-8 all count as damaged.
    for (const std::string& damaged : std::vector<std::string>{"{\"flag\": tru", "[1, 2]", "\"text\"", "\xff\xfe"}) {
        SCOPED_TRACE(damaged);
        ScratchFolder folder;
        const auto file = folder / "settings.json";
        testsupport::writeFile(file, damaged);
        // The sink is shared by the whole process. It is put back right after the constructor,
        // before an ASSERT can leave the test, and so it records the messages of loading alone.
        const auto previousSink = Diagnostics::sink();
        const auto sink = std::make_shared<RecordingSink>();
        Diagnostics::setSink(sink);
        FileDefaults defaults(file);
        Diagnostics::setSink(previousSink);
        ASSERT_EQ(sink->lines.size(), 1u);
        EXPECT_EQ(sink->lines[0], "storage: Settings file " + file.string() +
                                      " could not be read; starting from defaults and keeping it as " + file.string() + ".bad");
        EXPECT_TRUE(defaults.holdsDamagedFile());
        EXPECT_FALSE(defaults.object("flag").has_value());
        EXPECT_EQ(testsupport::readFile(file), damaged);  // loading changes nothing on disk
        ASSERT_TRUE(defaults.setBool("flag", true));
        // The damaged bytes must survive the first write under the aside name; once that write
        // succeeds, the store no longer reports a damaged file.
        EXPECT_EQ(testsupport::readFile(privatefile::asidePath(file)), damaged);
        EXPECT_EQ(FileDefaults(file).boolean("flag"), true);
        EXPECT_FALSE(defaults.holdsDamagedFile());
    }
}

TEST(FileDefaults, FailedWriteIsReportedAndKeepsTheValueInMemory) {
    ScratchFolder folder;
    // A plain file in the place of a folder makes the write fail for root too, which a read-only
    // mode would not.
    testsupport::writeFile(folder / "notAFolder", "");
    FileDefaults defaults(folder / "notAFolder" / "settings.json");
    auto written = defaults.setBool("flag", true);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, std::make_error_code(std::errc::not_a_directory));
    EXPECT_EQ(defaults.boolean("flag"), true);
}

TEST(FileDefaults, StandardFileFollowsXdgConfigHome) {
    {
        testsupport::ScopedEnvironment config("XDG_CONFIG_HOME", "/config/home");
        EXPECT_EQ(FileDefaults::standard().file(), std::filesystem::path("/config/home/Quorvel/settings.json"));
    }
    // Here the path comes from HOME plus .config, so both variables are pinned; otherwise the
    // result would depend on the machine running the test.
    testsupport::ScopedEnvironment config("XDG_CONFIG_HOME", "");
    testsupport::ScopedEnvironment home("HOME", "/home/someone");
    EXPECT_EQ(FileDefaults::standard().file(), std::filesystem::path("/home/someone/.config/Quorvel/settings.json"));
}
