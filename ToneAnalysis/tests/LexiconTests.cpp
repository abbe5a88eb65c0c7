/*
 * Checks how lexicon files become term sets and lexicons, from the inside out. Single JSON values
 * are decoded first, then whole lexicon documents, then folders of files, and last the lists
 * shipped with the program. Decoding is strict about the keys it knows and ignores others. A
 * folder is used in two ways: reading one code goes by file name and reports why it failed, while
 * listing takes the files that decode and orders them by the language they state.
 */
#include "TestFolder.h"
#include "ToneAnalysis/Lexicon.h"

#include <gtest/gtest.h>

using namespace tone;
using tone::testing::lexiconJson;
using tone::testing::TestFolder;
using json = nlohmann::json;

TEST(TermSet, DecodesBothFormsAndRejectsEverythingElse) {
    struct Case {
        const char* json;
        std::optional<TermSet> expected;  // none: fails
    };
    // A plain array means words only. In the object form a missing or null list is empty, but a
    // list of another type, or one wrong element, fails the whole set. A bare null is no term set
    // either.
    const Case cases[] = {
        {R"(["a", "b c"])", TermSet{{"a", "b c"}, {}}},
        {R"([])", TermSet{}},
        {R"({"stems": ["st"]})", TermSet{{}, {"st"}}},
        {R"({"words": ["w"], "stems": ["s"], "note": 1})", TermSet{{"w"}, {"s"}}},
        {R"({"words": null, "stems": null})", TermSet{}},
        {R"({})", TermSet{}},
        {R"(["a", 1])", std::nullopt},
        {R"({"words": "a"})", std::nullopt},
        {R"({"words": [true]})", std::nullopt},
        {R"({"stems": {}})", std::nullopt},
        {R"("a")", std::nullopt},
        {R"(null)", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto set = TermSet::fromJson(json::parse(c.json));
        // Asserted before the value is read, because a failed result has none to compare.
        ASSERT_EQ(set.ok(), c.expected.has_value()) << c.json;
        if (c.expected) {
            EXPECT_EQ(set.value(), *c.expected) << c.json;
        }
    }
}

TEST(Lexicon, EveryKeyIsRequiredAndOneBadKeyFailsTheWholeFile) {
    json extra = lexiconJson("en");
    extra["comment"] = "ignored";
    EXPECT_TRUE(Lexicon::fromJson(extra).ok());
    for (const char* key : {"language", "profanity", "insults", "absolutes",
                            "secondPersonAccusations", "passiveAggressive"}) {
        // A fresh document for each key, so exactly one is missing and the error can be tied to
        // it.
        json missing = lexiconJson("en");
        missing.erase(key);
        const auto result = Lexicon::fromJson(missing);
        ASSERT_FALSE(result.ok()) << key;
        // The description has to name the missing key, so that someone editing the file can find
        // the mistake.
        EXPECT_NE(result.error().description.find(key), std::string::npos)
            << result.error().description;
    }
    json numberInArray = lexiconJson("en");
    // One number among the words is enough to reject the lexicon; the valid entries are not kept.
    numberInArray["insults"] = json::array({"idiot", 3});
    EXPECT_FALSE(Lexicon::fromJson(numberInArray).ok());
    json wrongLanguage = lexiconJson("en");
    wrongLanguage["language"] = 7;
    EXPECT_FALSE(Lexicon::fromJson(wrongLanguage).ok());
    EXPECT_FALSE(Lexicon::fromJson(json::array()).ok());
}

TEST(LexiconFolder, BrokenFilesFailWithTheirReasonAndTheOthersStillLoad) {
    TestFolder folder;
    folder.writeJson("en.json", lexiconJson("en"));
    // The first 40 characters of a valid document, so the JSON breaks off in the middle.
    folder.write("truncated.json", lexiconJson("xx").dump().substr(0, 40));
    folder.write("types.json", R"({"language": "xy", "profanity": 1, "insults": [],
        "absolutes": [], "secondPersonAccusations": [], "passiveAggressive": []})");
    folder.write("empty.json", "");
    // One byte over the limit. The content is only spaces, which would be undecodable, so the
    // expected tooLarge shows that the size is what decides.
    folder.write("huge.json", std::string(LexiconFolder::maximumFileSize + 1, ' '));
    const LexiconFolder lexicons(folder.path());
    struct Case {
        const char* language;
        std::optional<LexiconError::Kind> error;
    };
    // Three kinds of failure are told apart: content that does not decode, a well-formed code
    // without a file, and a name that is refused. "../en" and "en/../en" are refused although they
    // contain the name of a good list.
    const Case cases[] = {
        {"en", std::nullopt},
        {"truncated", LexiconError::Kind::undecodable},
        {"types", LexiconError::Kind::undecodable},
        {"empty", LexiconError::Kind::undecodable},
        {"huge", LexiconError::Kind::tooLarge},
        {"fr", LexiconError::Kind::missing},
        {"EN", LexiconError::Kind::missing},  // the code is used unchanged
        {"../en", LexiconError::Kind::invalidName},
        {"en/../en", LexiconError::Kind::invalidName},
        {".hidden", LexiconError::Kind::invalidName},
        {"", LexiconError::Kind::invalidName},
    };
    for (const auto& c : cases) {
        const auto result = lexicons.read(c.language);
        ASSERT_EQ(result.ok(), !c.error) << c.language;
        if (c.error) {
            EXPECT_EQ(result.error().kind, *c.error) << c.language;
        }
    }
    // Listing passes over the broken files without an error, so only English is left.
    const auto all = lexicons.all();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all.front().language, "en");
}

TEST(LexiconFolder, ListsByLanguageValueNotFileName) {
    TestFolder folder;
    json b = lexiconJson("de");
    b["insults"] = json::array({"Trottel"});
    // File names and languages run in opposite order: "a" holds "de" and "z" holds "ca". Getting
    // "ca" first shows that the list is sorted by language, since file order would put "de" first.
    folder.writeJson("a.json", b);                 // file "a" holds German
    folder.writeJson("z.json", lexiconJson("ca"));  // file "z" holds Catalan
    // A file without the .json ending is not taken for a lexicon.
    folder.write("notes.txt", "not a lexicon");
    const LexiconFolder lexicons(folder.path());
    const auto all = lexicons.all();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].language, "ca");
    EXPECT_EQ(all[1].language, "de");
    // Loading by code uses the file name and does not compare the file's own language.
    const auto loaded = lexicons.read("a");
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(loaded.value().language, "de");
    EXPECT_EQ(loaded.value().insults.words, std::vector<std::string>{"Trottel"});
}

TEST(LexiconFolder, MissingFolderListsNothing) {
    TestFolder folder;
    // Neither of the two subfolders exists. The result is an empty list and not an exception.
    EXPECT_TRUE(LexiconFolder(folder.path() / "Resources" / "Lexicons").all().empty());
}

TEST(Lexicon, BundleLoadsByCode) {
    const auto english = Lexicon::load("en");
    ASSERT_TRUE(english.has_value());
    EXPECT_EQ(english->language, "en");
    // Load gives an empty optional and no reason, both for a code without a list and for a name
    // with path parts.
    EXPECT_FALSE(Lexicon::load("tlh").has_value());
    EXPECT_FALSE(Lexicon::load("../Lexicons/en").has_value());
}
