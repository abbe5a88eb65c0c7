/*
 * Drives the tone and role catalogues from file to result: temporary JSON files go through load,
 * and the outcome is either a list of entries or an error with a kind. The same errors are then
 * checked for the message and suggestion they give. Separate tests load the shipped catalogues
 * through loadBuiltIn, check the JSON form of a single Role, and confirm that asking for an absent
 * bundle ends the process.
 */
#include "ToneCore/Bundle.h"
#include "ToneCore/Role.h"
#include "ToneCore/Tone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using tone::Role;
using tone::RoleCatalogError;
using tone::RoleID;
using tone::RoleOrigin;
using tone::Tone;
using tone::ToneCatalogError;
using tone::ToneID;
using tone::ToneOrigin;
using Kind = ToneCatalogError::Kind;

namespace {

// A private folder for catalogue files written by one test.
class CatalogFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so this must be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/quorvel-catalog-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Stores the text under a new name on each call (catalog0.json, catalog1.json and so on), so a
    // test that loops over cases never reads a file left by an earlier one.
    fs::path write(const std::string& contents) {
        const fs::path file = folder_ / ("catalog" + std::to_string(count_++) + ".json");
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the caller loads it. Binary mode keeps the bytes as given, which matters
        // for the invalid UTF-8 case.
        std::ofstream(file, std::ios::binary) << contents;
        return file;
    }

    fs::path folder_;
    int count_ = 0;
};

// A complete entry without needsTargetLanguage, so the cases that use it also show that the flag
// may be left out.
const char* const entryA =
    R"({"id": "a", "emoji": "🅰️", "title": "A", "instruction": "Do A."})";

}  // namespace

TEST_F(CatalogFiles, ToneCatalogueOutcomes) {
    struct Case {
        const char* name;
        std::string contents;
        // Empty means the load must succeed, and only then is count compared. In the failing rows
        // count is unused.
        std::optional<Kind> error;
        std::size_t count;
    };
    // Used under versions 1 and 2. Both must give decodingFailed, so a broken entry outranks an
    // unsupported version, while version 2 with a good entry reports the version.
    const std::string entryNoTitle = R"({"id": "b", "emoji": "", "instruction": ""})";
    // The version is judged as a number: 1.0 passes as 1, but 1.5 is a decoding failure and not an
    // unsupported version. A missing version or the text "1" fails the same way. The last rows go
    // down to broken syntax, an empty file and a byte that is not valid UTF-8, all of which must
    // come back as errors.
    const Case cases[] = {
        {"empty list", R"({"schemaVersion": 1, "tones": []})", {}, 0},
        {"extra members ignored",
         std::string(R"({"schemaVersion": 1, "extra": true, "tones": [)") + entryA + "]}",
         {},
         1},
        {"version 2", std::string(R"({"schemaVersion": 2, "tones": [)") + entryA + "]}",
         Kind::unsupportedSchemaVersion, 0},
        {"version 1.0", std::string(R"({"schemaVersion": 1.0, "tones": [)") + entryA + "]}", {}, 1},
        {"version 1.5", R"({"schemaVersion": 1.5, "tones": []})", Kind::decodingFailed, 0},
        {"no version", std::string(R"({"tones": [)") + entryA + "]}", Kind::decodingFailed, 0},
        {"version as text", R"({"schemaVersion": "1", "tones": []})", Kind::decodingFailed, 0},
        {"entry without title, version 1",
         R"({"schemaVersion": 1, "tones": [)" + entryNoTitle + "]}", Kind::decodingFailed, 0},
        {"entry without title, version 2",
         R"({"schemaVersion": 2, "tones": [)" + entryNoTitle + "]}", Kind::decodingFailed, 0},
        {"no tones", R"({"schemaVersion": 1})", Kind::decodingFailed, 0},
        {"tones not a list", R"({"schemaVersion": 1, "tones": {}})", Kind::decodingFailed, 0},
        {"flag of wrong type",
         R"({"schemaVersion": 1, "tones": [{"id": "a", "emoji": "", "title": "", "instruction": "",
             "needsTargetLanguage": "yes"}]})",
         Kind::decodingFailed, 0},
        {"malformed", R"({"schemaVersion": 1, "tones": [)", Kind::decodingFailed, 0},
        {"not an object", "[]", Kind::decodingFailed, 0},
        {"empty file", "", Kind::decodingFailed, 0},
        {"invalid UTF-8", "{\"schemaVersion\": 1, \"tones\": [\"\xFF\"]}", Kind::decodingFailed, 0},
    };
    for (const auto& c : cases) {
        const auto loaded = tone::ToneCatalog::load(write(c.contents));
        if (!c.error) {
            ASSERT_TRUE(loaded.ok()) << c.name << ": " << loaded.error().description;
            EXPECT_EQ(loaded.value().size(), c.count) << c.name;
            continue;
        }
        // This is fatal because the next line reads error(), which has meaning only for a failed
        // load.
        ASSERT_FALSE(loaded.ok()) << c.name;
        EXPECT_EQ(loaded.error().kind, *c.error) << c.name;
        // The description carries the detail of what could not be read. Its wording is left open
        // here, but it must not be empty.
        if (*c.error == Kind::decodingFailed) {
            EXPECT_FALSE(loaded.error().description.empty()) << c.name;
        }
    }
}

TEST_F(CatalogFiles, ToneEntriesBecomeBuiltInTonesInFileOrder) {
    // Twin appears twice to show that load neither merges nor rejects duplicate ids. The flag is
    // absent, null and true in turn, which must give false, false and true. Empty strings are
    // accepted for the emoji, title and instruction.
    const auto loaded = tone::ToneCatalog::load(write(R"({"schemaVersion": 1, "tones": [
        {"id": "Twin", "emoji": "1", "title": "First", "instruction": "i1"},
        {"id": "t", "emoji": "", "title": "", "instruction": "", "needsTargetLanguage": null},
        {"id": "Twin", "emoji": "2", "title": "Second", "instruction": "i2",
         "needsTargetLanguage": true}]})"));
    ASSERT_TRUE(loaded.ok());
    const std::vector<Tone> expected{
        {ToneID{"Twin"}, "1", "First", "i1", ToneOrigin::builtIn, false},
        {ToneID{"t"}, "", "", "", ToneOrigin::builtIn, false},
        {ToneID{"Twin"}, "2", "Second", "i2", ToneOrigin::builtIn, true},
    };
    EXPECT_EQ(loaded.value(), expected);
}

TEST_F(CatalogFiles, UnreadableToneFileIsResourceMissing) {
    EXPECT_EQ(tone::ToneCatalog::load(folder_ / "absent.json").error(),
              ToneCatalogError::resourceMissing());
    // A folder exists but cannot be read as a catalogue file, so it counts as missing and not as
    // failing to decode.
    EXPECT_EQ(tone::ToneCatalog::load(folder_).error(), ToneCatalogError::resourceMissing());
}

TEST(ToneCatalogError, AlertTexts) {
    struct Case {
        ToneCatalogError error;
        const char* message;
        const char* suggestion;
    };
    // Version -1 shows that the number is printed as it stands, sign included. The text given to
    // decodingFailed must not leak into the message the user sees.
    const Case cases[] = {
        {ToneCatalogError::unsupportedSchemaVersion(2),
         "Quorvel's tone catalog is version 2, which this build doesn't understand.",
         "Update Quorvel. Your own custom tones are unaffected."},
        {ToneCatalogError::unsupportedSchemaVersion(-1),
         "Quorvel's tone catalog is version -1, which this build doesn't understand.",
         "Update Quorvel. Your own custom tones are unaffected."},
        {ToneCatalogError::resourceMissing(), "Quorvel couldn't find its built-in tones.",
         "Reinstall Quorvel. Your own custom tones are unaffected."},
        {ToneCatalogError::decodingFailed("whatever"), "Quorvel couldn't read its built-in tones.",
         "Reinstall Quorvel. Your own custom tones are unaffected."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.message(), c.message);
        EXPECT_EQ(c.error.suggestion(), c.suggestion);
    }
    EXPECT_EQ(tone::ToneCore::version, "1");
}

TEST(ToneCatalog, ShippedCatalogueLoadsWithTheNamedTones) {
    // Unlike load, loadBuiltIn returns one object with both a list and an optional error, so the
    // error is tested first and the list used afterwards.
    const auto loaded = tone::ToneCatalog::loadBuiltIn();
    ASSERT_FALSE(loaded.error) << loaded.error->description;
    // Returns the end iterator when no tone has the id, so the result must be compared with end
    // before it is dereferenced.
    const auto find = [&](const char* id) {
        return std::find_if(loaded.tones.begin(), loaded.tones.end(),
                            [&](const Tone& t) { return t.id.rawValue == id; });
    };
    for (const char* id : {"softer", "professional", "shorter", "fix-english", "translate"}) {
        const auto tone = find(id);
        ASSERT_NE(tone, loaded.tones.end()) << id;
        EXPECT_EQ(tone->origin, ToneOrigin::builtIn);
        // Among these five ids just "translate" expects the flag, so the other four must have it
        // off.
        EXPECT_EQ(tone->needsTargetLanguage, std::string(id) == "translate") << id;
    }
    for (const auto& tone : loaded.tones) {
        EXPECT_FALSE(tone.title.empty() || tone.emoji.empty() || tone.instruction.empty());
        // A count of one means the tone finds itself and no twin. Load accepts duplicate ids, so
        // this test is what keeps the shipped ids unique.
        EXPECT_EQ(std::count_if(loaded.tones.begin(), loaded.tones.end(),
                                [&](const Tone& t) { return t.id == tone.id; }),
                  1);
    }
}

TEST_F(CatalogFiles, RoleCatalogueOutcomes) {
    using RoleKind = RoleCatalogError::Kind;
    struct Case {
        const char* name;
        std::string contents;
        std::optional<RoleKind> error;
    };
    // The two version 2 rows differ by the title alone: with it the version is reported, without
    // it decoding fails first, just as for tones.
    const Case cases[] = {
        {"empty list", R"({"schemaVersion": 1, "roles": []})", {}},
        {"version 2",
         R"({"schemaVersion": 2, "roles": [{"id": "a", "title": "A", "instruction": ""}]})",
         RoleKind::unsupportedSchemaVersion},
        {"version 2 without title",
         R"({"schemaVersion": 2, "roles": [{"id": "a", "instruction": ""}]})",
         RoleKind::decodingFailed},
        {"no version", R"({"roles": []})", RoleKind::decodingFailed},
        {"instruction not text",
         R"({"schemaVersion": 1, "roles": [{"id": "a", "title": "A", "instruction": 1}]})",
         RoleKind::decodingFailed},
        {"malformed", "{", RoleKind::decodingFailed},
    };
    for (const auto& c : cases) {
        const auto loaded = tone::RoleCatalog::load(write(c.contents));
        if (!c.error) {
            EXPECT_TRUE(loaded.ok()) << c.name;
            continue;
        }
        ASSERT_FALSE(loaded.ok()) << c.name;
        EXPECT_EQ(loaded.error().kind, *c.error) << c.name;
    }
    EXPECT_EQ(tone::RoleCatalog::load(folder_ / "absent.json").error(),
              RoleCatalogError::resourceMissing());
}

TEST_F(CatalogFiles, RoleEntriesKeepTheirIdsExactly) {
    // The leading space and the capitals must survive, so ids are neither trimmed nor lowered. The
    // "custom" origin in the first entry is ignored, as is the one at the top level: a role loaded
    // from a catalogue is builtIn whatever the file says.
    const auto loaded = tone::RoleCatalog::load(write(R"({"schemaVersion": 1, "origin": "x",
        "roles": [{"id": " Head Of Sales", "title": "T", "instruction": "I", "origin": "custom"},
                  {"id": " Head Of Sales", "title": "T2", "instruction": "I2"}]})"));
    ASSERT_TRUE(loaded.ok());
    const std::vector<Role> expected{{RoleID{" Head Of Sales"}, "T", "I", RoleOrigin::builtIn},
                                     {RoleID{" Head Of Sales"}, "T2", "I2", RoleOrigin::builtIn}};
    EXPECT_EQ(loaded.value(), expected);
}

TEST(RoleCatalogError, Texts) {
    struct Case {
        RoleCatalogError error;
        const char* message;
        const char* suggestion;
    };
    // Shared by two rows, since a missing catalogue and an unreadable one call for the same
    // remedy. An unsupported version asks for an update instead.
    const char* reinstall =
        "Reinstall Quorvel. Your own roles are unaffected, and rewrites still work without one.";
    const Case cases[] = {
        {RoleCatalogError::unsupportedSchemaVersion(2),
         "Quorvel's role catalogue is version 2, which this build doesn't understand.",
         "Update Quorvel. Your own roles are unaffected."},
        {RoleCatalogError::resourceMissing(), "Quorvel couldn't find its built-in roles.",
         reinstall},
        {RoleCatalogError::decodingFailed("x"), "Quorvel couldn't read its built-in roles.",
         reinstall},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.message(), c.message);
        EXPECT_EQ(c.error.suggestion(), c.suggestion);
    }
}

TEST(RoleCatalog, ShippedCatalogueHasTheDefaultFavourites) {
    const auto loaded = tone::RoleCatalog::loadBuiltIn();
    ASSERT_FALSE(loaded.error) << loaded.error->description;
    // These ids must stay in the shipped file. Other roles may be added or reordered without
    // failing this test.
    for (const char* id : {"colleague", "manager", "client"})
        EXPECT_TRUE(std::any_of(loaded.roles.begin(), loaded.roles.end(), [&](const Role& r) {
            return r.id.rawValue == id;
        })) << id;
    for (const auto& role : loaded.roles) {
        EXPECT_EQ(role.origin, RoleOrigin::builtIn);
        EXPECT_FALSE(role.title.empty() || role.instruction.empty());
    }
}

TEST(Role, JsonFormRequiresEveryKey) {
    const Role role{RoleID{"Mentor"}, "Mentor", "Someone who guides the author.",
                    RoleOrigin::custom};
    EXPECT_EQ(Role::fromJson(role.toJson()).value(), role);
    EXPECT_EQ(role.toJson()["origin"], "custom");

    // A single role's JSON is stricter than a catalogue entry: there the origin is ignored, here
    // leaving it out is an error.
    auto withoutOrigin = role.toJson();
    withoutOrigin.erase("origin");
    EXPECT_FALSE(Role::fromJson(withoutOrigin).ok());
    auto badOrigin = role.toJson();
    // Raw values are matched by case, so "Custom" is not read as "custom".
    badOrigin["origin"] = "Custom";
    EXPECT_FALSE(Role::fromJson(badOrigin).ok());

    Role other = role;
    // Changes the instruction alone, so an equality that compared just ids or titles would be
    // caught.
    other.instruction += "!";
    EXPECT_NE(role, other);
    EXPECT_EQ(tone::rawValue(RoleOrigin::builtIn), "builtIn");
    EXPECT_EQ(tone::roleOriginFromRawValue("custom"), RoleOrigin::custom);
}

TEST(CoreBundleDeathTest, MissingBundleStopsTheProgram) {
    // This style runs the test binary again for the child process instead of continuing from a
    // bare fork, which matters once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child must end abnormally or with a non-zero code, and its standard error must match the
    // pattern. The pattern stops before ".bundle", so it matches with or without the extension.
    EXPECT_DEATH(tone::requireBundle("QuorvelKit_Absent.bundle"),
                 "unable to find bundle named QuorvelKit_Absent");
}
