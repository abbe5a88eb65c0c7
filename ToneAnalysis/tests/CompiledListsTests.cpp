// Lists compiled with the program: used while their files are unchanged, with the verdicts the
// files give, and never when the files changed.

#include "CompiledLists.h"
#include "TermIndex.h"
#include "TestFolder.h"
#include "ToneAnalysis/LexiconToneAnalyzer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace tone;
using tone::testing::lexiconJson;
using tone::testing::TestFolder;
using json = nlohmann::json;

namespace {

// Both keys are written even when one list is empty, so the result has the object form of a term
// set: terms({"never"}) gives {"words": ["never"], "stems": []}.
json terms(std::vector<std::string> words, std::vector<std::string> stems = {}) {
    return {{"words", words}, {"stems", stems}};
}

// Two languages' lexicons and valence lists, compiled beside them.
class CompiledListsTest : public ::testing::Test {
protected:
    // googletest makes a new fixture for each test, so each starts with fresh folders, four list
    // files and compiled lists that match them. compile() has to come last: a file written after
    // it no longer counts as unchanged, which is what the later tests make use of.
    CompiledListsTest() {
        json en = lexiconJson("en");
        en["profanity"] = terms({"damn", "bloody hell"}, {"shit"});
        // The longer phrases contain or resemble the shorter terms, so overlapping matches take
        // part in the compared verdicts.
        en["insults"] =
            terms({"idiot", "you're an idiot", "you are such a complete idiot"}, {"moron"});
        en["secondPersonAccusations"] = terms({"you always"}, {"you ruin"});
        en["absolutes"] = terms({"never"});
        en["passiveAggressive"] = terms({"per my last email"});
        json de = lexiconJson("de");
        de["profanity"] = terms({"Mist"}, {"scheiß"});
        de["insults"] = terms({"du Trottel"});
        write("Lexicons/en.json", en);
        write("Lexicons/de.json", de);
        write("Sentiment/en.json",
              ValenceList{"en", {{"awful", -1.0}, {"good", 0.5}}, {{"terribl", -0.8}}, {"not"}}
                  .toJson());
        write("Sentiment/de.json",
              ValenceList{
                  "de", {{"schlecht", -0.8}}, {}, {"nicht"}, {}, {}, {}, {{"wie immer", -0.6}}}
                  .toJson());
        compile();
    }

    // The folder is made first because the names carry a subfolder, such as "Lexicons/en.json",
    // which does not exist at the first write.
    void write(const std::string& name, const json& value) const {
        std::filesystem::create_directories((folder.path() / name).parent_path());
        folder.writeJson(name, value);
    }
    // ASSERT_TRUE contains a plain return, which a constructor does not allow, so the check sits
    // in a void function. A failure leaves only this function, but googletest does not run the
    // test body after a fatal failure in the constructor.
    void compile() const {
        ASSERT_TRUE(analysis::compileListFolders(folder.path() / "Lexicons",
                                                 folder.path() / "Sentiment",
                                                 folder.path() / "Lexicons" / "lists.compiled",
                                                 folder.path() / "Sentiment" / "lists.compiled"));
    }
    // An analyzer over the folder; `compiled` false: over a copy without the compiled lists.
    LexiconToneAnalyzer analyzer(const std::filesystem::path& root) const {
        return LexiconToneAnalyzer(
            std::make_shared<LexiconFolderSource>(LexiconFolder(root / "Lexicons")),
            std::make_shared<ValenceSentimentScorer>(root / "Sentiment"));
    }
    // Copies the folder as it is at the time of the call, so edits have to be made before it.
    // Overwriting lets a test call it again. Both compiled files are then removed; if they stayed,
    // a comparison would set compiled lists against compiled lists.
    std::filesystem::path copyWithoutCompiledLists() const {
        std::filesystem::copy(folder.path(), plain.path(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(plain.path() / "Lexicons" / "lists.compiled");
        std::filesystem::remove(plain.path() / "Sentiment" / "lists.compiled");
        return plain.path();
    }
    // Looks behind the matcher interface for the concrete index. A null matcher or one of another
    // type counts as not compiled.
    static bool fromCompiledLists(const std::shared_ptr<const analysis::TermMatcher>& matcher) {
        const auto* index = dynamic_cast<const analysis::TermIndex*>(matcher.get());
        return index && index->fromCompiledLists();
    }
    // Per language of the fallback, in its order: whether it reads compiled lists.
    using Parts = std::vector<std::pair<std::string, bool>>;
    // The result is empty when the fallback is not a FallbackIndex, so a comparison with the
    // expected parts fails instead of reading through a null pointer.
    static Parts fallbackParts(const LexiconFolderSource& source) {
        Parts out;
        const auto* fallback =
            dynamic_cast<const analysis::FallbackIndex*>(source.fallback().get());
        if (fallback)
            for (const auto& index : fallback->languages())
                out.emplace_back(index->language(), index->fromCompiledLists());
        return out;
    }

    // The first folder keeps the compiled lists; the second is filled only by
    // copyWithoutCompiledLists().
    TestFolder folder, plain;
};

// Chosen to reach different kinds of terms: phrases of several words, stems inside longer words
// ("moronic", "shitty"), a masked word, both languages, negation and empty text.
const char* const texts[] = {
    "You always ruin it, you're an idiot. Damn!",
    "you are such a complete idiot, per my last email",
    "Du Trottel, so ein Mist, wie immer schlecht",
    "This is awful and terribly not good, moronic shitty s**t",
    "Never again. Bloody hell.",
    "",
};

}  // namespace

TEST_F(CompiledListsTest, AnalysisWithThemGivesTheVerdictsOfTheFiles) {
    const LexiconFolderSource source{LexiconFolder(folder.path() / "Lexicons")};
    // Checked first, because equal verdicts would prove nothing if the compiled lists had been
    // passed over.
    EXPECT_TRUE(fromCompiledLists(source.own("en")));
    EXPECT_EQ(fallbackParts(source), (Parts{{"de", true}, {"en", true}}));
    const auto compiled = analyzer(folder.path());
    const auto plainAnalyzer = analyzer(copyWithoutCompiledLists());
    // Six texts in four language settings give 24 comparisons. The empty code names no language,
    // and "fr" has no list in this folder.
    for (const char* text : texts)
        for (const char* language : {"en", "de", "", "fr"})
            EXPECT_EQ(compiled.analyze(text, language), plainAnalyzer.analyze(text, language))
                << text << " / " << language;
}

TEST_F(CompiledListsTest, ListsThatChangedAreReadAsTheyAre) {
    json en = lexiconJson("en");
    en["insults"] = terms({"plonker"});
    // Written after the fixture compiled its lists, so the English files differ from what was
    // compiled while the German ones do not.
    write("Lexicons/en.json", en);
    write("Sentiment/en.json", ValenceList{"en", {{"plonker", -1.0}}, {}, {}}.toJson());
    const LexiconFolderSource source{LexiconFolder(folder.path() / "Lexicons")};
    EXPECT_FALSE(fromCompiledLists(source.own("en")));
    EXPECT_TRUE(fromCompiledLists(source.own("de")));
    // The decision is made per language: one fallback holds a compiled German part beside an
    // English part read from its file.
    EXPECT_EQ(fallbackParts(source), (Parts{{"de", true}, {"en", false}}));
    // "plonker" stands only in the rewritten files, so a heated verdict cannot come from the old
    // compiled lists.
    const auto verdict = analyzer(folder.path()).analyze("what a plonker", "en");
    EXPECT_EQ(verdict.level, ToneVerdict::Level::heated) << verdict.signals.size();
    EXPECT_EQ(analyzer(folder.path()).analyze("what a plonker", ""),
              analyzer(copyWithoutCompiledLists()).analyze("what a plonker", ""));
    // A list file that was not compiled is read as it is.
    compile();
    // Compiling again takes in the changed English list, which turns its flag back to true. The
    // Dutch file comes after that and is therefore the only part read from its file.
    write("Lexicons/nl.json", lexiconJson("nl"));
    EXPECT_EQ(fallbackParts(LexiconFolderSource(LexiconFolder(folder.path() / "Lexicons"))),
              (Parts{{"de", true}, {"en", true}, {"nl", false}}));
}

TEST_F(CompiledListsTest, ATableWhoseBytesChangedIsNotUsed) {
    // A word of the compiled English lexicon changed in place: its table no longer matches the
    // digest of what was written.
    std::ifstream in(folder.path() / "Lexicons" / "lists.compiled", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto at = bytes.find("idiot");
    ASSERT_NE(at, std::string::npos);
    // Offset 4 is the last letter, so "idiot" becomes "idiou". The length stays the same and
    // nothing after it moves; only the content differs.
    bytes[at + 4] = 'u';
    folder.write("Lexicons/lists.compiled", bytes);
    const LexiconFolderSource source{LexiconFolder(folder.path() / "Lexicons")};
    EXPECT_FALSE(fromCompiledLists(source.own("en")));
    // The file en.json still holds "idiot", so one signal shows that the analyzer went back to it.
    // The damaged table would have held "idiou" at this place.
    EXPECT_EQ(analyzer(folder.path()).analyze("idiot", "en").signals.size(), 1u);
}
