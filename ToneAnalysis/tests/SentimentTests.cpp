#include "TestFolder.h"
#include "ToneAnalysis/Sentiment.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tone;
using json = nlohmann::json;

namespace {

using S = ValenceSentimentScorer;

ValenceList list(std::string language, std::map<std::string, double> words,
                 std::map<std::string, double> stems = {}, std::vector<std::string> negators = {}) {
    return ValenceList{std::move(language), std::move(words), std::move(stems),
                       std::move(negators)};
}

double squashed(double sum) {
    return sum / std::sqrt(sum * sum + ValenceSentimentScorer::squash);
}

}  // namespace

TEST(ValenceList, DecodesStrictly) {
    const json good = {{"language", "en"},
                       {"words", {{"bad", -0.5}}},
                       {"stems", {{"terribl", -2.0}}},
                       {"negators", {"not"}}};
    const auto decoded = ValenceList::fromJson(good);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.value().stems.at("terribl"), -1.0);  // clamped to -1...1
    EXPECT_EQ(ValenceList::fromJson(decoded.value().toJson()).value(), decoded.value());
    for (const char* key : {"language", "words", "stems", "negators"}) {
        json missing = good;
        missing.erase(key);
        EXPECT_FALSE(ValenceList::fromJson(missing).ok()) << key;
    }
    json textValue = good;
    textValue["words"]["bad"] = "-0.5";
    EXPECT_FALSE(ValenceList::fromJson(textValue).ok());
    json numberNegator = good;
    numberNegator["negators"] = {1};
    EXPECT_FALSE(ValenceList::fromJson(numberNegator).ok());
}

TEST(ValenceSentimentScorer, SumsTheFirstParagraphWithNegation) {
    const ValenceSentimentScorer scorer(
        {list("en", {{"bad", -0.5}, {"good", 0.5}}, {{"terribl", -0.8}}, {"not", "t"})});
    struct Case {
        const char* text;
        double sum;
    };
    const Case cases[] = {
        {"", 0.0},
        {"a plain sentence", 0.0},
        {"bad", -0.5},
        {"bad and terribly bad", -1.8},
        {"not bad", ValenceSentimentScorer::refusalValence},  // cancelled; the refusal stays
        {"not good", 0.5 * ValenceSentimentScorer::negatedPositive},  // turned around
        {"it isn't really bad",
         ValenceSentimentScorer::refusalValence},  // "t" of "isn't", within reach
        {"not that it was ever so bad",
         ValenceSentimentScorer::refusalValence - 0.5},  // beyond reach
        {"good\nbad bad bad", 0.5},                      // only the first paragraph counts
        {"good\r\nbad", 0.5},
        {"good\u2029bad", 0.5},
        {"BAD", -0.5},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(*scorer.firstParagraphScore(c.text, "en"), squashed(c.sum)) << c.text;
}

TEST(ValenceList, ReadsOptionalIntensifiersAndContrasts) {
    json withRules = {
        {"language", "en"},          {"words", json::object()},         {"stems", json::object()},
        {"negators", json::array()}, {"intensifiers", {{"very", 0.3}}}, {"contrasts", {"but"}}};
    const auto decoded = ValenceList::fromJson(withRules);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.value().intensifiers.at("very"), 0.3);
    EXPECT_EQ(decoded.value().contrasts, std::vector<std::string>{"but"});
    EXPECT_TRUE(decoded.value().curt.empty());
    withRules["curt"] = {{"fine", -0.5}};
    withRules["phrases"] = {{"as i said", -0.4}};
    EXPECT_EQ(ValenceList::fromJson(withRules).value().phrases.at("as i said"), -0.4);
    EXPECT_EQ(ValenceList::fromJson(withRules).value().curt.at("fine"), -0.5);
    withRules["phrases"] = {"as i said"};
    EXPECT_FALSE(ValenceList::fromJson(withRules).ok());
    withRules["phrases"] = json::object();
    withRules["contrasts"] = "but";
    EXPECT_FALSE(ValenceList::fromJson(withRules).ok());
    withRules["contrasts"] = {"but"};
    withRules["intensifiers"] = {{"very", "much"}};
    EXPECT_FALSE(ValenceList::fromJson(withRules).ok());
}

TEST(ValenceSentimentScorer, AppliesIntensityContrastAndEmphasis) {
    using S = ValenceSentimentScorer;
    ValenceList rules = list("en", {{"bad", -0.5}, {"good", 0.5}}, {}, {"not"});
    rules.intensifiers = {{"very", 0.4}, {"slightly", -0.5}};
    rules.contrasts = {"but"};
    const ValenceSentimentScorer scorer({rules});
    struct Case {
        const char* text;
        double sum;
    };
    const Case cases[] = {
        {"very bad", -0.7},
        {"very very bad", -0.7},  // one intensity, not compounded
        {"slightly bad", -0.25},
        {"very much more bad", -0.5},  // beyond reach
        {"not bad. bad", S::refusalValence - 0.5},
        {"not. bad", S::refusalValence - 0.5},  // the clause ended: a bare refusal
        {"not now", S::refusalValence},
        {"not not good", 0.5 * S::negatedPositive},
        {"not now. no, never", S::refusalValence},  // one refusal per paragraph
        {"very, bad", -0.5},
        {"good but bad", 0.5 * S::beforeContrast - 0.5 * S::afterContrast},
        {"good but", 0.5 * S::beforeContrast},
        {"that was BAD of you", -0.5 * S::capitalsFactor},
        {"BAD GOOD", 0.0},  // all in capitals: no emphasis
        {"bad!", -0.5 - S::exclamationStep},
        {"good!!!!!", 0.5 + double(S::exclamationLimit) * S::exclamationStep},
        {"plain!!", 0.0},  // no valence: nothing to emphasise
    };
    for (const auto& c : cases)
        EXPECT_NEAR(*scorer.firstParagraphScore(c.text, "en"), squashed(c.sum), 1e-12) << c.text;
}

TEST(ValenceSentimentScorer, CountsCurtSentencesAndPhrases) {
    ValenceList rules = list("en", {{"fine", 0.2}, {"thanks", 0.5}, {"bad", -0.5}}, {}, {"not"});
    rules.curt = {{"fine", -0.5}, {"noted", -0.4}, {"today", -0.3}};
    rules.phrases = {{"as i said", -0.4}, {"as i already said", -0.6}, {"said", -0.9}};
    const ValenceSentimentScorer scorer({rules});
    struct Case {
        const char* text;
        double sum;
    };
    const Case cases[] = {
        {"Fine.", -0.5},
        {"fine", -0.5},
        {"Fine, noted.", -0.9},
        {"Noted. Today.", -0.7},
        {"That's fine.", 0.2},                // not alone in its sentence
        {"Fine, thanks.", 0.7},               // a word that is not curt
        {"Fine!", 0.2 + S::exclamationStep},  // lively
        {"Fine?", 0.2},                       // a question
        {"Fine :)", 0.2},                     // a smiley
        {"Fine \xF0\x9F\x91\x8D", 0.2},       // an emoji
        {"Noted. That's fine.", -0.4 + 0.2},
        {"Fine\xE2\x80\xA6 noted", -0.9},  // an ellipsis ends a sentence
        {"As I said, bad.", -0.4 - 0.5},
        {"as I already said", -0.6},  // the longest phrase
        {"as I", 0.0},                // a phrase cut short
        {"she said", 0.0},            // a one-word phrase never counts
        {"not as I said", S::refusalValence - 0.4},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(*scorer.firstParagraphScore(c.text, "en"), squashed(c.sum), 1e-12) << c.text;
}

TEST(ValenceSentimentScorer, UsesTheHintedListElseAllLists) {
    const ValenceSentimentScorer scorer(
        {list("de", {{"gift", -0.9}}), list("en", {{"gift", 0.6}})});
    EXPECT_DOUBLE_EQ(*scorer.firstParagraphScore("a gift", "en"), squashed(0.6));
    EXPECT_DOUBLE_EQ(*scorer.firstParagraphScore("ein Gift", "de"), squashed(-0.9));
    EXPECT_DOUBLE_EQ(*scorer.firstParagraphScore("gift", ""), squashed(-0.9));  // first by language
    EXPECT_DOUBLE_EQ(*scorer.firstParagraphScore("gift", "fr"), squashed(-0.9));
}

TEST(ValenceSentimentScorer, ScoresStayWithinOne) {
    const ValenceSentimentScorer scorer({list("en", {{"awful", -1.0}})});
    std::string text;
    for (int i = 0; i < 10000; ++i) text += "awful ";
    const double score = *scorer.firstParagraphScore(text, "en");
    EXPECT_GE(score, -1.0);
    EXPECT_LT(score, -0.99);
}

TEST(ValenceSentimentScorer, ReadsAFolderSkippingBrokenFiles) {
    tone::testing::TestFolder folder;
    folder.writeJson("en.json", list("en", {{"good", 0.5}}).toJson());
    folder.writeJson("de.json", list("de", {{"gut", 0.5}}).toJson());
    folder.write("xx.json", "{\"language\": \"xx\"");
    const auto lists = ValenceSentimentScorer::readFolder(folder.path());
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].language, "de");
    EXPECT_EQ(lists[1].language, "en");
}

TEST(Sentiment, FirstParagraphEndsAtAnyLineBreak) {
    EXPECT_EQ(firstParagraph("one two"), "one two");
    EXPECT_EQ(firstParagraph("one\ntwo"), "one");
    EXPECT_EQ(firstParagraph("one\u2028two\rthree"), "one");
    EXPECT_EQ(firstParagraph("\u00E9t\u00E9\u0085x"), "\u00E9t\u00E9");
}

TEST(ValenceSentimentScorer, ReadsWordsWithAsterisksForLettersAsSwearing) {
    const ValenceSentimentScorer scorer({list("en", {{"damn", -0.6}, {"good", 0.5}})});
    struct Case {
        const char* text;
        double sum;
    };
    const Case cases[] = {
        {"WHO THE F*** did this", S::maskedValence},
        {"this sh*t again", S::maskedValence},       // counted once, not per piece
        {"a f**king mess", S::maskedValence},
        {"pie***ony kod", S::maskedValence},
        {"d*mn good", S::maskedValence + 0.5},
        {"damn* it", -0.6},                            // the word itself is listed
        {"grep log* and dam* please", 0.0},            // one final asterisk: a search pattern
        {"x*y and a*b", 0.0},                          // too short
        {"run 10*20 jobs", 0.0},                       // numbers
        {"fields marked * are required", 0.0},
        {"*good* news", 0.5},                          // emphasis around a whole word
    };
    for (const auto& c : cases) {
        const auto score = scorer.firstParagraphScore(c.text, "en");
        ASSERT_TRUE(score) << c.text;
        EXPECT_NEAR(*score, squashed(c.sum), 1e-9) << c.text;
    }
}
