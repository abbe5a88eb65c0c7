/*
 * Tests `LexiconToneAnalyzer` from text to verdict, with small lexicon files written to a folder
 * and a sentiment score fixed by the test. The fixture writes an English and a German lexicon; a
 * test that needs other entries writes its own file before it makes an analyzer. Most tests run a
 * table of texts and compare the signals' kinds, evidence or weights, so one text often rules out
 * a near miss of another. The tests of edited files move a clock of their own instead of waiting.
 * The last test puts the real valence scorer in place of the fixed one.
 */
#include "TestFolder.h"
#include "ToneAnalysis/LexiconToneAnalyzer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

using namespace tone;
using tone::testing::lexiconJson;
using tone::testing::TestFolder;
using json = nlohmann::json;
using Kind = ToneSignal::Kind;
using Level = ToneVerdict::Level;
using Confidence = ToneVerdict::Confidence;

namespace {

// A sentiment score chosen by the test (none: the scorer cannot score).
class FixedSentiment final : public SentimentScoring {
public:
    // The same score answers whatever text and language are asked about, so a mood signal in a
    // verdict depends on this number alone.
    explicit FixedSentiment(std::optional<double> score) : score_(score) {}
    std::optional<double> firstParagraphScore(std::string_view, std::string_view) const override {
        return score_;
    }

private:
    std::optional<double> score_;
};

// The form of one lexicon category: `words` match whole words, while the last word of an entry in
// `stems` may go on in the text.
json terms(std::vector<std::string> words, std::vector<std::string> stems = {}) {
    return {{"words", words}, {"stems", stems}};
}

// Two small lexicons: "en" with every category, "de" with profanity, insults and an accusation.
class AnalyzerTest : public ::testing::Test {
protected:
    AnalyzerTest() {
        // "damn" is listed both as a word and as a stem, so "damn" and "damned" both count, by
        // different entries.
        json en = lexiconJson("en");
        en["profanity"] = terms({"damn", "bloody hell"}, {"damn"});
        en["insults"] = terms({"idiot", "not smart"}, {"moron"});
        en["secondPersonAccusations"] = terms({"you always"});
        en["absolutes"] = terms({"never", "every time"});
        en["passiveAggressive"] = terms({"per my last email"});
        folder.writeJson("en.json", en);
        json de = lexiconJson("de");
        de["profanity"] = terms({"mist"}, {"schei\u00DF"});
        de["insults"] = terms({"trottel"});
        de["secondPersonAccusations"] = terms({"du immer"});
        folder.writeJson("de.json", de);
    }

    // Each call makes a new source over the folder, so an analyzer made after a file was rewritten
    // reads the new list; one made before may still hold the old one.
    LexiconToneAnalyzer analyzer(std::optional<double> sentiment = std::nullopt) const {
        return LexiconToneAnalyzer(
            std::make_shared<LexiconFolderSource>(LexiconFolder(folder.path())),
            std::make_shared<FixedSentiment>(sentiment));
    }

    // Nothing when there is no insult signal. Other kinds are passed over, so a case may also
    // shout or carry punctuation.
    static std::optional<std::string> insultEvidence(const ToneVerdict& verdict) {
        std::optional<std::string> found;
        for (const auto& s : verdict.signals)
            if (s.kind == Kind::insult) found = s.evidence;
        return found;
    }
    // Keeps the verdict's order, so comparing the result checks how the signals are sorted as well
    // as which are there.
    static std::vector<Kind> kinds(const ToneVerdict& verdict) {
        std::vector<Kind> out;
        for (const auto& signal : verdict.signals) out.push_back(signal.kind);
        return out;
    }

    // Analyzers go back to these files after they are made, so the folder has to last as long as
    // they do.
    TestFolder folder;
};

}  // namespace

// The scorer would answer -1.0, which gives "Some text." a mood signal of 0.25; equality with the
// empty verdict shows that blank text gets none. The blanks include a no-break space and an em
// space, which a test for ASCII spaces would miss.
TEST_F(AnalyzerTest, BlankTextIsTheEmptyVerdictWhateverTheLanguage) {
    for (const char* text : {"", "   ", " \n\t\r\n ", "\u00A0\u2003\n"})
        for (const char* language : {"", "en", "zz"})
            EXPECT_EQ(analyzer(-1.0).analyze(text, language), ToneVerdict::empty()) << language;
}

TEST_F(AnalyzerTest, ConfidenceIsHighOnlyWithTheTextsOwnLexicon) {
    const auto own = analyzer().analyze("Thanks, see you tomorrow.", "en");
    EXPECT_EQ(own, (ToneVerdict{0.0, Level::calm, {}, Confidence::high}));
    // A language given as a string is taken as it stands: "EN" does not find en.json, and "../en"
    // must not be followed as a path. All four cases use the fallback, which lowers the confidence
    // though the text is calm.
    for (const char* language : {"", "fr", "EN", "../en"}) {
        const auto verdict = analyzer().analyze("Thanks, see you tomorrow.", language);
        EXPECT_EQ(verdict, (ToneVerdict{0.0, Level::calm, {}, Confidence::low})) << language;
    }
    const auto viaCode = analyzer().analyze("Thanks.", std::optional<LanguageCode>(LanguageCode("EN")));
    EXPECT_EQ(viaCode.confidence, Confidence::high);  // language codes are lower case
}

TEST_F(AnalyzerTest, TermMatchingRules) {
    struct Case {
        const char* text;
        std::optional<std::string> evidence;  // of the one expected term signal
    };
    // The evidence is the entry as the lexicon spells it, not the text's own letters: "IDIOT" and
    // "idiot-proof" both report "idiot".
    const Case cases[] = {
        {"You are an idiot.", "idiot"},
        {"You are all idiots.", std::nullopt},      // a word entry does not match its plural
        {"Stop being morons.", "moron"},           // a stem does
        {"Well, not smart.", "not smart"},
        {"That was not, smart.", "not smart"},      // any separators between phrase words
        {"That was not very smart.", std::nullopt}, // but no word in between
        {"not", std::nullopt},                      // more entry words than text words
        {"IDIOT", "idiot"},                         // case does not matter
        {"idiot-proof", "idiot"},                   // hyphens separate words
        {"idiotic", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(insultEvidence(analyzer().analyze(c.text, "en")), c.evidence) << c.text;
    }
}

// Generated families share their first words ("you are a …"); each entry is still found.
TEST_F(AnalyzerTest, EntriesSharingTheirFirstWordsAreEachFound) {
    // Replaces the fixture's English file, so only these insults are in play. A stem is open at
    // its last word alone: "you are a clo" takes "clown" after three exact words, though "you are
    // a total clown" begins with the same three.
    json en = lexiconJson("en");
    en["insults"] = terms({"you are a fool", "you are a total clown", "you are the worst",
                           "you are dumb"},
                          {"you are a clo", "you aren", "you are stupi"});
    folder.writeJson("en.json", en);
    struct Case {
        const char* text;
        std::optional<std::string> evidence;
    };
    // The near misses tell words from stems: "you are dumber" fails because "you are dumb" is a
    // word entry, while "you are stupidly" passes by its stem and "you are stup" is too short for
    // it.
    const Case cases[] = {
        {"Honestly, you are a fool.", "you are a fool"},
        {"you are a total clown", "you are a total clown"},
        {"You are a clown.", "you are a clo"},  // a stem of four words
        {"You are the worst", "you are the worst"},
        {"you arent", "you aren"},  // a stem of two words
        {"You are a", std::nullopt},
        {"You are the best", std::nullopt},
        {"you are dumb!", "you are dumb"},  // three words, all matched by the index
        {"you are dumber", std::nullopt},
        {"you are stupidly slow", "you are stupi"},  // a stem of three words
        {"you are stup", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(insultEvidence(analyzer().analyze(c.text, "en")), c.evidence) << c.text;
    }
}

TEST_F(AnalyzerTest, ProfanityWithAsterisksForSomeLettersCounts) {
    struct Case {
        const char* text;
        const char* language;
        std::optional<std::string> evidence;  // of the profanity signal
    };
    const Case cases[] = {
        {"WHO THE D*** did this", "en", "damn"},       // a word entry, letters hidden
        {"d*mn it, again", "en", "damn"},
        {"this d*mned build", "en", "damn"},           // a stem entry, with more letters after
        {"d**n", "en", "damn"},
        {"So eine Schei*e!", "de", "schei\u00DF"},     // the hidden letter is a non-ASCII one
        {"Sch***e, schon wieder", "de", "schei\u00DF"},
        {"Mist*", "de", "mist"},                       // the whole word was there already
        {"d*", "en", std::nullopt},                    // shorter than the entry
        {"dumb* and dumber", "en", std::nullopt},      // a letter that differs
        {"fields marked * are required", "en", std::nullopt},
        {"*damn* it", "en", "damn"},                   // emphasis around a whole word
        {"damn* is fine", "en", "damn"},
        {"grep dam* in the log", "en", std::nullopt},  // one final asterisk: a search pattern
        {"da** it", "en", "damn"},
        {"grep da* in the log", "en", std::nullopt},
        {"run it with 5*3 workers", "en", std::nullopt},
        {"x*y = z", "en", std::nullopt},
    };
    // Only the profanity signal is read, so other signals in these sentences cannot upset a case.
    for (const auto& c : cases) {
        const auto verdict = analyzer().analyze(c.text, c.language);
        std::optional<std::string> found;
        for (const auto& s : verdict.signals)
            if (s.kind == Kind::profanity) found = s.evidence;
        EXPECT_EQ(found, c.evidence) << c.text;
    }
    // Without a lexicon of the text's language, masked profanity of every lexicon counts.
    EXPECT_EQ(kinds(analyzer().analyze("d*mn", "")), std::vector<Kind>{Kind::profanity});
}

TEST_F(AnalyzerTest, OneSignalPerKindCarryingTheFirstEntryWordsBeforeStems) {
    // Three places in the text match, yet the weight of 0.3 is counted once.
    const auto verdict = analyzer().analyze("damn damned bloody hell", "en");
    ASSERT_EQ(verdict.signals.size(), 1u);
    EXPECT_EQ(verdict.signals[0], (ToneSignal{Kind::profanity, 0.3, "damn"}));
    // "damned" stands first in the text, but it matches only the stem, so the phrase from `words`
    // is reported.
    const auto stemOnly = analyzer().analyze("damned bloody hell", "en");
    EXPECT_EQ(stemOnly.signals[0].evidence, "bloody hell");  // words before stems
}

TEST_F(AnalyzerTest, EntriesMatchUnderCanonicalEquivalence) {
    json fr = lexiconJson("fr");
    fr["insults"] = terms({"cr\u00E9tin"}, {"d\u00E9bil"});
    folder.writeJson("fr.json", fr);
    // Here the text writes "e" and a combining acute while the entry has the single code point.
    // The next line adds upper case, so case folding and composing must work together.
    EXPECT_EQ(analyzer().analyze("quel cre\u0301tin", "fr").signals.size(), 1u);
    EXPECT_EQ(analyzer().analyze("c'est DE\u0301BILE", "fr").signals.size(), 1u);
    // A stem ending in "e" must not match a word whose "e" carries a combining mark.
    fr["insults"] = terms({}, {"cre"});
    folder.writeJson("fr.json", fr);
    // U+0331 has no single code point together with "e", so composing leaves "cre" at the front of
    // the word; comparing plain prefixes would match it. The "cretin" after it shows that the stem
    // itself works.
    EXPECT_TRUE(analyzer().analyze("cre\u0331tin", "fr").signals.empty());
    EXPECT_EQ(analyzer().analyze("cretin", "fr").signals.size(), 1u);
}

// An empty stem is a prefix of every word, and the text consists of the same marks as the entries,
// so an entry kept in either form would show up as an insult. Only the run "!!!" is reported.
TEST_F(AnalyzerTest, EntriesWithoutLettersNeverMatch) {
    json xx = lexiconJson("xx");
    xx["insults"] = terms({"", "!!!", " - "}, {"", "?"});
    folder.writeJson("xx.json", xx);
    const auto verdict = analyzer().analyze("!!! - ?", "xx");
    EXPECT_EQ(kinds(verdict), std::vector<Kind>{Kind::excessivePunctuation});
}

TEST_F(AnalyzerTest, WithoutOwnLexiconOnlyProfanityAndInsultsOfEveryLexiconCount) {
    // Both accusations are listed, each in its own lexicon, and must still be dropped. The insult
    // and the profanity come from the German list although no language was given.
    const auto verdict = analyzer().analyze("du immer, you always: mist, Trottel", "");
    EXPECT_EQ(kinds(verdict), (std::vector<Kind>{Kind::insult, Kind::profanity}));
    EXPECT_EQ(verdict.confidence, Confidence::low);
    // "damn" (en) and "mist" (de) both match: the first lexicon in language order wins.
    const auto both = analyzer().analyze("mist, damn", "pt");
    ASSERT_EQ(both.signals.size(), 1u);
    EXPECT_EQ(both.signals[0].evidence, "mist");
    EXPECT_EQ(analyzer().analyze("Schei\u00DFe", "").signals[0].evidence, "schei\u00DF");
}

TEST_F(AnalyzerTest, ShoutingNeedsEightLettersSeventyPercentUpperCase) {
    struct Case {
        const char* text;
        bool shouts;
    };
    // The share is taken of letters only and includes its bound: 7 of 10 is exactly seventy
    // percent, and "STOP DOING THIS now" has 13 of 16. Letters without case count as letters but
    // not as capitals, so eight of them reach the length and not the share.
    const Case cases[] = {
        {"ABCDEFG", false},           // seven letters
        {"ABCDEFGH", true},
        {"ABCDEFGhij", true},         // 7 of 10
        {"ABCDEFghij", false},        // 6 of 10
        {"ABCDEFG 123 !!! hij", true},  // digits and punctuation are no letters
        {"STOP DOING THIS now", true},
        {"\u0421\u0422\u041E\u041F \u042D\u0422\u041E \u0422\u0423\u0422", true},  // СТОП ЭТО ТУТ
        {"E\u0301E\u0301E\u0301E\u0301E\u0301E\u0301E\u0301E\u0301", true},  // decomposed capitals
        {"ABCD E\u0301", false},  // five letters, a joining mark late in the text
        {"\u4F60\u597D\u4F60\u597D\u4F60\u597D\u4F60\u597D", false},  // letters without case
    };
    // Called on the bare text, since shouting depends on no lexicon or language.
    for (const auto& c : cases)
        EXPECT_EQ(LexiconToneAnalyzer::shoutingSignal(c.text).has_value(), c.shouts) << c.text;
    EXPECT_EQ(*LexiconToneAnalyzer::shoutingSignal("ABCDEFGH"),
              (ToneSignal{Kind::shouting, 0.25, std::nullopt}));
}

TEST_F(AnalyzerTest, PunctuationNeedsARunOfMarks) {
    struct Case {
        const char* text;
        bool found;
    };
    // The order of mixed marks matters: "?!" counts and "!?" does not. Marks apart from each other
    // do not add up, as "No! Yes? " shows.
    const Case cases[] = {{"Really?!", true}, {"Really!?", false}, {"What??", true},
                          {"No!!!", true},    {"No! Yes? ", false}, {"?", false}};
    for (const auto& c : cases)
        EXPECT_EQ(LexiconToneAnalyzer::punctuationSignal(c.text).has_value(), c.found) << c.text;
}

TEST_F(AnalyzerTest, NegativeSentimentIsGradedFromMinusPointFour) {
    struct Case {
        std::optional<double> score;
        std::optional<double> weight;
    };
    // The weight is a quarter of the score's size: -0.4 gives 0.1 and -0.8 gives 0.2. Scores below
    // -1 are held at 0.25, and a missing score or NaN gives no signal instead of a weight.
    const Case cases[] = {
        {-0.4, 0.1},  {-1.0, 0.25},        {-0.39, std::nullopt},     {-0.8, 0.2},
        {-3.0, 0.25}, {0.9, std::nullopt}, {std::nullopt, std::nullopt}, {std::nan(""), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto verdict = analyzer(c.score).analyze("Some text.", "en");
        std::optional<double> weight;
        for (const auto& s : verdict.signals)
            if (s.kind == Kind::negativeSentiment) weight = s.weight;
        // 99 stands for the missing score in the failure message; it is outside the scores used
        // here.
        EXPECT_EQ(weight, c.weight) << c.score.value_or(99);
    }
}

TEST_F(AnalyzerTest, ScoresSumAndLevelsSwitchAtTheirThresholds) {
    struct Case {
        const char* text;
        double score;
        Level level;
    };
    // Two sums land exactly on a threshold: 0.3 + 0.25 = 0.55 is just heated, and 0.15 + 0.1 =
    // 0.25 is just neutral. A sum that rounded to slightly less would drop a level.
    const Case cases[] = {
        {"damn", 0.3, Level::neutral},
        {"DAMN THIS THING", 0.55, Level::heated},               // profanity + shouting
        {"never?!", 0.25, Level::neutral},                      // punctuation + absolute
        {"never", 0.1, Level::calm},
        {"per my last email", 0.2, Level::calm},
        {"per my last email, never", 0.2 + 0.1, Level::neutral},
        {"you always, idiot", 0.85, Level::heated},
    };
    for (const auto& c : cases) {
        const auto verdict = analyzer().analyze(c.text, "en");
        EXPECT_DOUBLE_EQ(verdict.score, c.score) << c.text;
        EXPECT_EQ(verdict.level, c.level) << c.text;
    }
    // Each threshold belongs to the level above it.
    EXPECT_EQ(LexiconToneAnalyzer::level(0.2499), Level::calm);
    EXPECT_EQ(LexiconToneAnalyzer::level(0.25), Level::neutral);
    EXPECT_EQ(LexiconToneAnalyzer::level(0.5499), Level::neutral);
    EXPECT_EQ(LexiconToneAnalyzer::level(0.55), Level::heated);
}

TEST_F(AnalyzerTest, EveryKindAtOnceCapsAtOneStrongestFirst) {
    const auto verdict = analyzer(-1.0).analyze(
        "YOU ALWAYS SAY DAMN, IDIOT, PER MY LAST EMAIL, NEVER?!", "en");
    EXPECT_EQ(verdict.score, 1.0);
    EXPECT_EQ(verdict.level, Level::heated);
    // Shouting and the mood both weigh 0.25 here, so this list also fixes the order of those two
    // equals.
    EXPECT_EQ(kinds(verdict),
              (std::vector<Kind>{Kind::secondPersonAccusation, Kind::insult, Kind::profanity,
                                 Kind::shouting, Kind::negativeSentiment, Kind::passiveAggressive,
                                 Kind::excessivePunctuation, Kind::absolute}));
    // The signals keep their full weights when the score is capped: 0.85 for the first two, then
    // 0.3, 0.25, 0.25, 0.2, 0.15 and 0.1 make 2.1.
    double sum = 0;
    for (const auto& s : verdict.signals) sum += s.weight;
    EXPECT_NEAR(sum, 2.1, 1e-9);
    EXPECT_EQ(verdict.signals[0].evidence, "you always");
    EXPECT_EQ(verdict.signals[3].evidence, std::nullopt);
}

TEST_F(AnalyzerTest, BadInputNeitherCrashesNorHangs) {
    const auto a = analyzer(-0.5);
    // The bytes FF and FE occur nowhere in UTF-8, C3 lacks its second byte, and the text ends
    // inside a three-byte character. The words on either side must still be found; the third
    // signal comes from the score of -0.5.
    const std::string invalid = "idiot \xFF\xFE\xC3 damn \xE2\x82";
    const auto verdict = a.analyze(invalid, "en");
    EXPECT_EQ(kinds(verdict), (std::vector<Kind>{Kind::insult, Kind::profanity,
                                                 Kind::negativeSentiment}));
    std::string big;
    while (big.size() < 1'000'000) big += "You always say that, idiot! Every time. \xF0\x9F\x98\xA0\n";
    const auto bigVerdict = a.analyze(big, "en");
    EXPECT_EQ(bigVerdict.level, Level::heated);
    // A million marks form one run and give one signal; with no letters there is no shouting.
    EXPECT_EQ(a.analyze(std::string(1'000'000, '!'), "").signals.size(), 2u);  // marks, mood
    // The length is given because a C string would end at the first zero byte: two zeros and five
    // letters make 7. The insult and the mood are the two signals.
    EXPECT_EQ(a.analyze(std::string("\0\0idiot", 7), "en").signals.size(), 2u);
}

TEST_F(AnalyzerTest, AnEditedLexiconTakesEffectOnceItsFileIsLookedAtAgain) {
    auto now = std::chrono::steady_clock::time_point();
    // The source reads the time from `now` by reference, so `now` is declared first and outlives
    // it, and the test can pass an interval without sleeping.
    const LexiconToneAnalyzer a(
        std::make_shared<LexiconFolderSource>(LexiconFolder(folder.path()), [&] { return now; }),
        std::make_shared<FixedSentiment>(std::nullopt));
    const auto later = [&] { now += LexiconFolderSource::freshnessInterval; };
    EXPECT_TRUE(a.analyze("what a plonker", "en").signals.empty());
    // That a file is missing is remembered too: "fr" stays at low confidence after fr.json
    // appears, until the interval has passed.
    EXPECT_EQ(a.analyze("what a plonker", "fr").confidence, Confidence::low);  // no fr.json
    json en = lexiconJson("en");
    en["insults"] = terms({"plonker"});
    folder.writeJson("en.json", en);
    folder.writeJson("fr.json", lexiconJson("fr"));
    // One millisecond short of the interval, so both answers must still be the old ones.
    now += LexiconFolderSource::freshnessInterval - std::chrono::milliseconds(1);
    EXPECT_TRUE(a.analyze("what a plonker", "en").signals.empty());  // not looked at yet
    EXPECT_EQ(a.analyze("what a plonker", "fr").confidence, Confidence::low);
    later();
    EXPECT_EQ(a.analyze("what a plonker", "en").signals.size(), 1u);
    EXPECT_EQ(a.analyze("what a plonker", "fr").confidence, Confidence::high);
    later();
    EXPECT_EQ(a.analyze("what a plonker", "en").signals.size(), 1u);  // unchanged: kept
    // A file that no longer parses leaves English without a lexicon of its own; the list read
    // before is not kept in its place.
    folder.write("en.json", "{broken");
    later();
    const auto broken = a.analyze("what a plonker", "en");
    EXPECT_EQ(broken.confidence, Confidence::low);  // falls back to every lexicon
    std::filesystem::remove(folder.path() / "fr.json");
    later();
    EXPECT_EQ(a.analyze("what a plonker", "fr").confidence, Confidence::low);
}

TEST_F(AnalyzerTest, TheFallbackReadsAListThatChangedSinceItsLanguageWasCompiled) {
    auto now = std::chrono::steady_clock::time_point();
    const LexiconToneAnalyzer a(
        std::make_shared<LexiconFolderSource>(LexiconFolder(folder.path()), [&] { return now; }),
        std::make_shared<FixedSentiment>(std::nullopt));
    // The clock stands still throughout this test, so the English list compiled here remains fresh
    // by time alone.
    EXPECT_TRUE(a.analyze("what a plonker, idiot", "en").signals.size() == 1);  // compiled, kept
    json en = lexiconJson("en");
    en["insults"] = terms({"plonker"});
    folder.writeJson("en.json", en);
    // The fallback, first needed now, lends the kept English index only while its file is
    // unchanged.
    EXPECT_EQ(insultEvidence(a.analyze("what a plonker, idiot", "")), "plonker");
}

TEST_F(AnalyzerTest, ConcurrencyCallsFromSeveralThreadsAgree) {
    // A fresh analyzer: the threads race on its first loads and its one-time fallback build.
    const auto a = analyzer(-0.6);
    // The expected verdicts come from two other analyzers, which leaves `a` untouched until the
    // threads start.
    const auto own = analyzer(-0.6).analyze("you always, idiot, mist", "en");
    const auto fallback = analyzer(-0.6).analyze("you always, idiot, mist", "");
    std::vector<std::thread> threads;
    std::atomic<int> mismatches = 0;
    // `t` is copied because the loop goes on changing it; the rest is shared by reference and
    // lives until the threads are joined.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) {
                // At the same step, neighbouring threads take different paths, so own-lexicon and
                // fallback calls overlap.
                const bool withLanguage = (i + t) % 2 == 0;
                const auto verdict = a.analyze("you always, idiot, mist", withLanguage ? "en" : "");
                if (verdict != (withLanguage ? own : fallback)) ++mismatches;
            }
        });
    // The count is final only after the joins, and a thread still joinable when destroyed would
    // end the program.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches, 0);
    // Keeps the comparison meaningful: English finds the accusation and the insult, the fallback
    // the insult and the German "mist". Were the two equal, a mix-up between the paths would go
    // unseen.
    EXPECT_NE(own, fallback);
}

TEST_F(AnalyzerTest, OnlyTheFirstParagraphsMoodCounts) {
    // The shipped scorer reuses the analyzer's words; those after the first line break must
    // not count.
    const auto scorer = std::make_shared<ValenceSentimentScorer>(std::vector<ValenceList>{
        ValenceList{"en", {{"awful", -1.0}, {"lovely", 1.0}}, {}, {}}});
    const LexiconToneAnalyzer a(std::make_shared<LexiconFolderSource>(LexiconFolder(folder.path())),
                                scorer);
    struct Case {
        const char* text;
        bool negative;
    };
    // Each later paragraph outweighs the first, so scoring the whole text would turn the result:
    // one "lovely" against four "awful", or three "awful" against four "lovely". The line breaks
    // tried are "\n", "\r\n" and the paragraph separator U+2029.
    const Case cases[] = {
        {"awful awful awful", true},
        {"lovely day\nawful awful awful awful", false},
        {"lovely day\r\n\r\nawful awful awful awful", false},
        {"  \n awful awful awful\nlovely lovely lovely lovely", true},  // leading blank trimmed
        {"lovely\u2029awful awful awful awful", false},
    };
    for (const auto& c : cases) {
        const auto verdict = a.analyze(c.text, "en");
        // Neither valence word is in the lexicons, so the mood must be the only signal where a
        // case is negative.
        EXPECT_EQ(kinds(verdict) == std::vector<Kind>{Kind::negativeSentiment}, c.negative)
            << c.text;
    }
}
