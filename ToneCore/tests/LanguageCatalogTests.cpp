/*
 * Checks the language catalogue, its search and the choice of starting languages. A blank query
 * returns the catalogue with preferred codes moved to the front, while a real query ranks matches
 * and ignores preference; exclusion applies to both. Expectations are mostly measured against
 * LanguageCatalog::all(), so they hold when languages are added. The small helpers below build
 * code lists and look up positions in results.
 */
#include "ToneCore/LanguageCatalog.h"
#include "ToneCore/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

using namespace tone;

namespace {

std::vector<LanguageCode> codes(std::initializer_list<const char*> raw) {
    std::vector<LanguageCode> out;
    for (const char* code : raw) out.emplace_back(code);
    return out;
}

// Gives -1 for an absent code, which would compare as earlier than every real position, so callers
// check for >= 0 before comparing two positions.
std::ptrdiff_t position(const std::vector<LanguageCode>& list, const char* code) {
    const auto found = std::find(list.begin(), list.end(), LanguageCode(code));
    return found == list.end() ? -1 : found - list.begin();
}

bool contains(const std::vector<LanguageCode>& list, const char* code) {
    return position(list, code) >= 0;
}

}  // namespace

TEST(LanguageCatalog, AllIsNamedUniqueAndSortedByEnglishName) {
    const auto& all = LanguageCatalog::all();
    ASSERT_GT(all.size(), 100u);
    std::set<LanguageCode> seen;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // An English name equal to the code itself counts as having no name.
        EXPECT_NE(all[i].englishName(), all[i].rawValue());
        EXPECT_TRUE(seen.insert(all[i]).second) << all[i].rawValue();
        // Equal neighbours are allowed: the codes must be unique, the names need not be.
        if (i > 0) {
            EXPECT_LE(all[i - 1].englishName(), all[i].englishName());
        }
    }
    for (const char* code : {"en", "de", "fr", "uk", "ja", "pt", "zh"})
        EXPECT_TRUE(contains(all, code)) << code;
}

TEST(LanguageCatalog, IsComputedOnceAcrossThreads) {
    // Sized before the threads start, so the slots never move; each thread writes its own slot and
    // the joins come before the reads, so no lock is needed.
    std::vector<const std::vector<LanguageCode>*> seen(4);
    std::vector<std::thread> threads;
    for (auto& slot : seen)
        threads.emplace_back([&slot] {
            slot = &LanguageCatalog::all();
            (void)LanguageCatalog::search("fr", {}, {});
        });
    for (auto& thread : threads) thread.join();
    // Addresses are compared, not contents: equal copies built per thread would fail.
    for (const auto* list : seen) EXPECT_EQ(list, &LanguageCatalog::all());
}

TEST(LanguageCatalog, EmptyQueryListsPreferredThenTheRest) {
    const auto& all = LanguageCatalog::all();
    EXPECT_EQ(LanguageCatalog::search("", {}, {}), all);
    EXPECT_EQ(LanguageCatalog::search(" \t ", {}, {}), all);
    EXPECT_EQ(LanguageCatalog::search("\xE3\x80\x80", {}, {}), all);  // an input method's space

    // "de-CH" and "de" both come down to "de", which is listed once, followed by "fr". The
    // unchanged size shows that preferred codes are moved to the front, not added.
    const auto result = LanguageCatalog::search("", {}, codes({"de-CH", "de", "fr"}));
    ASSERT_GE(result.size(), 2u);
    EXPECT_EQ(result[0], LanguageCode("de"));
    EXPECT_EQ(result[1], LanguageCode("fr"));
    EXPECT_EQ(result.size(), all.size());
    EXPECT_EQ(std::count(result.begin(), result.end(), LanguageCode("de")), 1);

    // Excluded, or not a catalogue code: not listed first; excluded: not listed at all.
    const auto filtered =
        LanguageCatalog::search("", codes({"fr-CA"}), codes({"fr", "zzz", "it", "de"}));
    // Excluding "fr-CA" takes out "fr" although it is preferred, and "zzz" is skipped, so "it" and
    // "de" lead in the order given. Just "fr" is gone from the total.
    EXPECT_EQ(filtered[0], LanguageCode("it"));
    EXPECT_EQ(filtered[1], LanguageCode("de"));
    EXPECT_FALSE(contains(filtered, "fr"));
    EXPECT_FALSE(contains(filtered, "zzz"));
    EXPECT_EQ(filtered.size(), all.size() - 1);
}

TEST(LanguageCatalog, QueryGroupsExactThenPrefixThenContains) {
    const auto result = LanguageCatalog::search("EN", {}, codes({"ja"}));
    ASSERT_FALSE(result.empty());
    EXPECT_EQ(result[0], LanguageCode("en"));
    EXPECT_EQ(position(result, "ja"), -1);  // preferring plays no part

    // A word of a name begins with the query ("Old English") before a name that merely
    // contains it ("Slovenian").
    const auto slovenian = position(result, "sl");
    const auto english = position(result, "ang");
    ASSERT_GE(english, 0);
    ASSERT_GE(slovenian, 0);
    EXPECT_LT(english, slovenian);

    // Everything listed matches somewhere, in groups, each group in catalogue order.
    std::ptrdiff_t lastCatalogueIndex = -1;
    int group = 0;
    const auto& all = LanguageCatalog::all();
    // Starts at 1 because entry 0 is the exact match on the code, which stands before both groups.
    for (std::size_t i = 1; i < result.size(); ++i) {
        const auto index = std::find(all.begin(), all.end(), result[i]) - all.begin();
        const auto fields = {text::folded(result[i].rawValue()),
                             text::folded(result[i].englishName()),
                             text::folded(result[i].nativeName())};
        // Group 0 has a field that begins with "en" or has a word beginning with it after a space;
        // the rest is group 1. The fields are folded first, so "English" is compared in lower
        // case.
        const bool isPrefix = std::any_of(fields.begin(), fields.end(), [](const std::string& f) {
            return f.starts_with("en") || f.find(" en") != std::string::npos;
        });
        const int thisGroup = isPrefix ? 0 : 1;
        ASSERT_GE(thisGroup, group) << result[i].rawValue();
        // The second group starts again from the top of the catalogue, so the order check restarts
        // with it.
        if (thisGroup != group) lastCatalogueIndex = -1;
        group = thisGroup;
        EXPECT_GT(index, lastCatalogueIndex) << result[i].rawValue();
        lastCatalogueIndex = index;
    }
    // Ending in group 1 shows that the loop met at least one match inside a word, so the change of
    // group was really tested.
    EXPECT_EQ(group, 1);
}

TEST(LanguageCatalog, FoldingIgnoresCaseAndAccents) {
    struct Case {
        const char* query;
        const char* code;
    };
    // Folding has to work on both sides: "FRANCAIS" lacks an accent the name has, and "ÉNGLISH"
    // has one the name lacks. Each query must put its language first, not merely list it.
    const Case cases[] = {
        {"FRANCAIS", "fr"},        // native "français"
        {"espanol", "es"},         // native "español"
        {" portugues\t", "pt"},    // trimmed, native "português"
        {"deu", "de"},             // native "Deutsch"
        {"\xC3\x89NGLISH", "en"},  // "ÉNGLISH"
    };
    for (const auto& c : cases) {
        const auto result = LanguageCatalog::search(c.query, {}, {});
        ASSERT_FALSE(result.empty()) << c.query;
        EXPECT_EQ(result[0], LanguageCode(c.code)) << c.query;
    }
    // A query without matches gives an empty list, unlike a blank one, which gives the whole
    // catalogue.
    EXPECT_TRUE(LanguageCatalog::search("qqqqq", {}, {}).empty());
}

TEST(LanguageCatalog, ExcludingARegionalCodeRemovesItsBase) {
    // The three queries take the blank, exact and prefix paths; "pt" is also preferred, so
    // exclusion must win over preference on each.
    const auto excluding = codes({"pt-BR"});
    for (const char* query : {"", "pt", "portu"})
        EXPECT_FALSE(contains(LanguageCatalog::search(query, excluding, codes({"pt"})), "pt"))
            << query;
}

TEST(LanguageSeed, BasesOfPreferredThenInputSources) {
    struct Case {
        std::vector<std::string> preferred, inputSources;
        std::vector<LanguageCode> expected;
    };
    // In the first row "en-GB" and "de-DE" give "en" and "de", the second "en" is dropped as a
    // duplicate, and "uk" follows. Both "-" and "_" end the base, which is lowercased. Entries
    // with an empty base, such as "-CH" or "_x", are skipped, and "en" is used just when nothing
    // is left.
    const Case cases[] = {
        {{"en-GB", "de-DE"}, {"en", "uk"}, codes({"en", "de", "uk"})},
        {{}, {}, codes({"en"})},
        {{"-CH", ""}, {"_x"}, codes({"en"})},
        {{"ZH_Hant_TW", "sr-Latn"}, {"xx-YY"}, codes({"zh", "sr", "xx"})},
        {{}, {"fr"}, codes({"fr"})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LanguageSeed::languages(c.preferred, c.inputSources), c.expected);
}
