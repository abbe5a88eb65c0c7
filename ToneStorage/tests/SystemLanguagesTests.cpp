/*
 * Checks how a ranked list of languages is derived from locale variables and keyboard layouts. The
 * environment and the layout source are passed in as fakes, so the parsing cases do not depend on
 * the machine's own session. Layout names are resolved against an xkb data folder, a fixture by
 * default, and the two resulting lists are then merged by LanguageSeed. The X11 tests read the
 * real display instead and run or skip according to QUORVEL_XKB_TEST.
 */
#include "TestSupport.h"
#include "ToneStorage/SystemLanguages.h"

#include <gtest/gtest.h>

#include <map>

using namespace tone;

namespace {

const std::filesystem::path fixtureRoot = std::filesystem::path(TONESTORAGE_FIXTURES) / "xkb";

struct FakeLayouts final : KeyboardLayoutSource {
    std::optional<XkbRuleNames> names;
    std::optional<XkbRuleNames> ruleNames() const override { return names; }
};

EnvironmentLookup environment(std::map<std::string, std::string> values) {
    // The lambda holds its own copy of the map, so the lookup outlives the argument. A missing
    // name gives nullopt, while a variable set to "" gives an empty string, and the LC_ALL case
    // below needs that difference.
    return [values](std::string_view name) -> std::optional<std::string> {
        auto found = values.find(std::string(name));
        if (found == values.end()) return std::nullopt;
        return found->second;
    };
}

std::vector<std::string> keyboard(std::string layouts, std::string variants = "",
                                  const std::filesystem::path& root = fixtureRoot) {
    FakeLayouts source;
    source.names = XkbRuleNames{"evdev", "pc105", std::move(layouts), std::move(variants)};
    return SystemLanguages::keyboardLanguages(source, root);
}

}  // namespace

TEST(SystemLanguages, LocaleEnvironmentAsGettextReadsIt) {
    using Env = std::map<std::string, std::string>;
    struct Case {
        Env env;
        std::vector<std::string> languages;
    };
    // LC_ALL outranks LC_MESSAGES, which outranks LANG, and an empty LC_ALL counts as unset.
    // LANGUAGE entries come before the locale: "sr@latin:en_GB:C:" yields sr and en_GB, dropping
    // the modifier, C and the empty tail, then LANG adds sr_RS.
    const std::vector<Case> cases = {
        {{{"LANG", "de_DE.UTF-8"}}, {"de_DE"}},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, {"fr_FR"}},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR"}, {"LC_ALL", "pt_BR.UTF-8"}}, {"pt_BR"}},
        {{{"LANGUAGE", "sr@latin:en_GB:C:"}, {"LANG", "sr_RS.UTF-8@latin"}},
         {"sr", "en_GB", "sr_RS"}},
        // The user's own list counts under the C locale too.
        {{{"LANGUAGE", "de"}, {"LANG", "C.UTF-8"}}, {"de"}},
        {{{"LANGUAGE", "uk_UA:en"}, {"LC_ALL", "C"}, {"LANG", "uk_UA.UTF-8"}}, {"uk_UA", "en"}},
        {{{"LANG", "POSIX"}}, {}},
        {{{"LC_ALL", ""}, {"LANG", "nl_NL"}}, {"nl_NL"}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SystemLanguages::preferredLanguages(environment(c.env)), c.languages);
    }
}

TEST(SystemLanguages, KeyboardLayoutsMapToIsoCodes) {
    EXPECT_EQ(keyboard("us,ua"), (std::vector<std::string>{"en", "uk"}));
    // Variants pair with layouts by position: ch with fr gives fr, ch with no variant gives de,
    // and us with chr gives chr.
    EXPECT_EQ(keyboard("ch,ch,us", "fr,,chr"), (std::vector<std::string>{"fr", "de", "chr"}));
    EXPECT_EQ(keyboard("us,us", ",intl"),
              (std::vector<std::string>{"en", "en"}));  // duplicates kept
    // Layouts that yield no language are skipped without disturbing the ones after them.
    EXPECT_EQ(keyboard("nolang,xx,us"), std::vector<std::string>{"en"});
    EXPECT_EQ(keyboard("us", "", "/nonexistent"), std::vector<std::string>{});
    EXPECT_EQ(SystemLanguages::keyboardLanguages(FakeLayouts{}, fixtureRoot),
              std::vector<std::string>{});
}

TEST(SystemLanguages, InstalledXkbDataNamesCommonLayouts) {
    if (!std::filesystem::exists("/usr/share/X11/xkb/rules/evdev.xml"))
        GTEST_SKIP() << "no xkb-data";
    // The variant list may be shorter than the layout list: here the five layouts after ru have
    // none.
    EXPECT_EQ(keyboard("us,de,ru,ua,fr,gb,br,se", ",nodeadkeys,phonetic", "/usr/share/X11/xkb"),
              (std::vector<std::string>{"en", "de", "ru", "uk", "fr", "en", "pt", "sv"}));
}

// A session under LANG=C.UTF-8 still offers the languages of its keyboard layouts and of the
// user's LANGUAGE, not English alone.
TEST(SystemLanguages, TheCLocaleFallsBackToLanguageAndLayouts) {
    const auto preferred =
        SystemLanguages::preferredLanguages(environment({{"LANG", "C.UTF-8"}, {"LANGUAGE", "pl"}}));
    EXPECT_EQ(
        LanguageSeed::languages(preferred, keyboard("us,ua")),
        (std::vector<LanguageCode>{LanguageCode("pl"), LanguageCode("en"), LanguageCode("uk")}));
}

TEST(SystemLanguages, MergedListIsNeverEmpty) {
    // This reads the real session, so only non-emptiness can be asserted.
    EXPECT_FALSE(SystemLanguages::current().empty());
    // Merging reduces en_US to en and drops repeats: the en from layout us is already present, so
    // the keyboard adds only uk.
    EXPECT_EQ(
        LanguageSeed::languages({"en_US", "de_DE"}, keyboard("us,ua")),
        (std::vector<LanguageCode>{LanguageCode("en"), LanguageCode("de"), LanguageCode("uk")}));
}

// Inside scripts/xkb-tests.sh: a private Xvfb with the layouts us, ru (phonetic), de (nodeadkeys).
TEST(X11KeyboardLayouts, ReadsTheSessionLayouts) {
    if (!std::getenv("QUORVEL_XKB_TEST")) GTEST_SKIP() << "runs inside scripts/xkb-tests.sh";
    const auto names = X11KeyboardLayouts{}.ruleNames();
    ASSERT_TRUE(names.has_value());
    EXPECT_EQ(names->layouts, "us,ru,de");
    EXPECT_EQ(names->variants, ",phonetic,nodeadkeys");
    EXPECT_EQ(SystemLanguages::keyboardLanguages(), (std::vector<std::string>{"en", "ru", "de"}));
}

TEST(X11KeyboardLayouts, NoDisplayGivesNothing) {
    if (std::getenv("QUORVEL_XKB_TEST")) GTEST_SKIP() << "needs a process without a display";
    testsupport::ScopedEnvironment noDisplay("DISPLAY", "");
    EXPECT_EQ(X11KeyboardLayouts{}.ruleNames(), std::nullopt);
    EXPECT_EQ(SystemLanguages::keyboardLanguages(), std::vector<std::string>{});
}
