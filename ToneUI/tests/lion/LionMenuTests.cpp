/*
 * Checks how favourite tone ids become menu rows and how a tone that needs a language opens a
 * second menu. The tests feed ids, tones and language codes to the builder and compare the
 * returned rows, either as bare ids or as whole values. Unknown ids are dropped, the rest keep the
 * favourites' order up to a limit of eight, and the menu ends with an expand row.
 */
#include "ToneUI/lion/LionMenu.h"

#include "LionTestSupport.h"

using namespace tone;
using namespace tone::testing;

namespace {

std::vector<std::string> ids(const std::vector<LionMenuRow>& rows) {
    std::vector<std::string> result;
    for (const auto& row : rows) result.push_back(row.id);
    return result;
}

std::vector<ToneID> favorites(std::initializer_list<const char*> names) {
    std::vector<ToneID> result;
    for (const char* name : names) result.push_back(ToneID{name});
    return result;
}

// Ten tones, two more than the menu's limit, so the tables can go past it using ids that all
// resolve. Only the last one needs a language.
const std::vector<Tone> tones{makeTone("a"), makeTone("b"),
                              makeTone("c"), makeTone("d"),
                              makeTone("e"), makeTone("f"),
                              makeTone("g"), makeTone("h"),
                              makeTone("i"), makeTone("translate", "Translate", true, "🌐")};

}  // namespace

TEST(LionMenuBuilder, TopLevelMenus) {
    struct Case {
        const char* name;
        std::vector<ToneID> favorites;
        std::vector<std::string> expected;
    };
    // The limit counts rewrite rows alone, so a full menu has nine rows with expand. The cut
    // follows the favourites' order, not the tones' order: in the last case i to b stay, while a
    // and translate fall off the end.
    const std::vector<Case> cases{
        {"no favourites", {}, {"expand"}},
        {"unknown ids skipped", favorites({"x", "a", "nope", "b"}), {"a", "b", "expand"}},
        {"listed twice gives two rows", favorites({"a", "a"}), {"a", "a", "expand"}},
        {"eight kept whole",
         favorites({"a", "b", "c", "d", "e", "f", "g", "h"}),
         {"a", "b", "c", "d", "e", "f", "g", "h", "expand"}},
        {"nine cut to eight",
         favorites({"a", "b", "c", "d", "e", "f", "g", "h", "i"}),
         {"a", "b", "c", "d", "e", "f", "g", "h", "expand"}},
        {"ten cut to eight",
         favorites({"i", "h", "g", "f", "e", "d", "c", "b", "a", "translate"}),
         {"i", "h", "g", "f", "e", "d", "c", "b", "expand"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ids(LionMenuBuilder::menuRows(c.favorites, tones, {})), c.expected) << c.name;
        // The languages argument never changes the menu.
        EXPECT_EQ(LionMenuBuilder::menuRows(c.favorites, tones, {LanguageCode("de")}),
                  LionMenuBuilder::menuRows(c.favorites, tones, {}))
            << c.name;
    }
}

// With two tones under the id warm, the row must carry the first one whole, emoji and title
// included. A tone that needs a language becomes a Languages row instead of a Rewrite row.
TEST(LionMenuBuilder, RowsCarryTheToneAndTheFirstToneOfAnIdWins) {
    const Tone first = makeTone("warm", "Warm", false, "☀️");
    const Tone shadow = makeTone("warm", "Shadow", false, "🌑");
    const Tone translate = makeTone("translate", "Translate", true, "🌐");
    const auto rows =
        LionMenuBuilder::rows(favorites({"warm", "translate"}), {first, shadow, translate});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0],
              (LionMenuRow{LionMenuRow::Rewrite{first, std::nullopt}, "warm", "☀️", "Warm"}));
    EXPECT_EQ(rows[1],
              (LionMenuRow{LionMenuRow::Languages{translate}, "translate", "🌐", "Translate"}));
    EXPECT_EQ(LionMenuBuilder::maximumRewriteRows, 8);
}

TEST(LionMenuBuilder, FixedRows) {
    EXPECT_EQ(LionMenuBuilder::expandRow(),
              (LionMenuRow{LionMenuRow::Expand{}, "expand", "\u2922", "Expand"}));
    EXPECT_EQ(LionMenuBuilder::backRow(),
              (LionMenuRow{LionMenuRow::Back{}, "back", "\u2190", "Back"}));
}

TEST(LionMenuBuilder, LanguageSubmenus) {
    const Tone translate = makeTone("translate", "Translate", true, "🌐");
    // An empty language list still offers English, so the submenu never consists of Back alone.
    const auto english = LionMenuBuilder::languageRows(translate, {});
    ASSERT_EQ(english.size(), 2u);
    EXPECT_EQ(english[0], LionMenuBuilder::backRow());
    // The row id joins tone id and code with a slash, which keeps the languages of one tone apart.
    EXPECT_EQ(english[1], (LionMenuRow{LionMenuRow::Rewrite{translate, LanguageCode("en")},
                                       "translate/en", "🌐", "English"}));

    const auto rows = LionMenuBuilder::languageRows(
        translate, {LanguageCode("de"), LanguageCode("fr"), LanguageCode("qqx")});
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1], (LionMenuRow{LionMenuRow::Rewrite{translate, LanguageCode("de")},
                                    "translate/de", "🌐", "German"}));
    EXPECT_EQ(rows[2].id, "translate/fr");
    EXPECT_EQ(rows[2].title, "French");
    EXPECT_EQ(rows[3].title, "qqx") << "a code the locale data does not know is shown as it is";
}
