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

// A sum that stands for a score of -1.
constexpr double fullyNegative = -100.0;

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
        {"plain!!", 0.0},           // no valence: nothing to emphasise
        {"slightly bad!!!", -0.5},  // emphasis at most doubles a faint sum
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
        {"Fine.", fullyNegative},  // a curt reply closed by a full stop
        {"fine", -0.5},
        {"Fine, noted.", fullyNegative},
        {"Noted. Today.", fullyNegative},
        {"Noted. Today. Fine.", fullyNegative},  // opens curt, and cold enough
        {"That's fine.", 0.2},                   // not alone in its sentence
        {"Fine, thanks.", 0.7},                  // a word that is not curt
        {"Fine!", 0.2 + S::exclamationStep},     // lively
        {"Fine?", 0.2},                          // a question
        {"Fine :)", 0.2},                        // a smiley
        {"Fine \xF0\x9F\x91\x8D", 0.2},          // an emoji
        {"Noted. That's fine.", -0.4 + 0.2},
        {"Fine\xE2\x80\xA6 noted", fullyNegative},  // an ellipsis ends a sentence
        {"As I said, bad.", -0.4 - 0.5},
        {"as I already said", -0.6},  // the longest phrase
        {"as I", 0.0},                // a phrase cut short
        {"she said", 0.0},            // a one-word phrase never counts
        {"not as I said", S::refusalValence - 0.4},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(*scorer.firstParagraphScore(c.text, "en"),
                    c.sum == fullyNegative ? -1.0 : squashed(c.sum), 1e-12)
            << c.text;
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

TEST(ValenceSentimentScorer, ReadsEachListOfAFolderWhenItsLanguageIsFirstScored) {
    tone::testing::TestFolder folder;
    folder.writeJson("en.json", list("en", {{"good", 0.5}}).toJson());
    folder.writeJson("de.json", list("de", {{"gut", 0.5}}).toJson());
    const ValenceSentimentScorer scorer(folder.path());
    EXPECT_DOUBLE_EQ(*scorer.firstParagraphScore("good", "en"), squashed(0.5));
    // German is read when it is first asked for, not when the scorer was made.
    folder.writeJson("de.json", list("de", {{"gut", 0.8}}).toJson());
    EXPECT_DOUBLE_EQ(*scorer.firstParagraphScore("gut", "de"), squashed(0.8));
    folder.writeJson("de.json", list("de", {{"gut", -0.8}}).toJson());
    EXPECT_DOUBLE_EQ(*scorer.firstParagraphScore("gut", "de"), squashed(0.8));  // kept
    // A language without a list, or a hint that is no plain code, uses all lists together,
    // read when first needed.
    EXPECT_DOUBLE_EQ(*scorer.firstParagraphScore("gut", "fr"), squashed(-0.8));
    EXPECT_DOUBLE_EQ(*scorer.firstParagraphScore("good", "../en"), squashed(0.5));
    EXPECT_DOUBLE_EQ(*scorer.firstParagraphScore("good", ""), squashed(0.5));
}

TEST(Sentiment, FirstParagraphEndsAtAnyLineBreak) {
    EXPECT_EQ(firstParagraph("one two"), "one two");
    EXPECT_EQ(firstParagraph("one\ntwo"), "one");
    EXPECT_EQ(firstParagraph("one\u2028two\rthree"), "one");
    EXPECT_EQ(firstParagraph("\u00E9t\u00E9\u0085x"), "\u00E9t\u00E9");
}

TEST(ValenceSentimentScorer, ReadsUnmetDemandsAndCurtReplies) {
    ValenceList rules = list("en", {{"thanks", 0.5}, {"late", -0.5}}, {}, {"not", "t"});
    rules.curt = {{"ok", -0.3}, {"noted", -0.5}};
    rules.contrasts = {"but"};
    rules.pressure = {"still", "yet"};
    rules.conditionals = {"if"};
    rules.pointers = {"this"};
    const ValenceSentimentScorer scorer({rules});
    struct Case {
        const char* text;
        double score;
    };
    const Case cases[] = {
        // caught: a pressure word and a negator in one sentence; a curt reply with a full stop
        {"It still hasn't been sent. It was due Monday.", -1.0},
        {"I haven't received the contract yet.", -1.0},
        {"Not here yet, late.", -1.0},
        {"Ok.", -1.0},
        {"Ok, noted.", -1.0},
        {"Noted. It was late.", -1.0},  // a curt opening before a complaint
        {"It was late \xF0\x9F\x98\x82", squashed(-0.5 * S::smileDamping)},  // a joke
        {"It was late \xF0\x9F\x8E\x89", squashed(-0.5 * S::smileDamping)},  // a party popper
        {"Thanks :)", squashed(0.5)},
        {"Requests need a ticket. This one wasn't.", -1.0},  // a pointed exception
        // not caught: a question, a contrast after it, one of the two alone or each in its own
        // clause, a lively reply
        {"Is it still not sent?", squashed(S::refusalValence)},
        {"Not here yet, but thanks!", squashed(S::refusalValence * S::beforeContrast +
                                               0.5 * S::afterContrast + S::exclamationStep)},
        {"If it is still not sent, tell me.", squashed(S::refusalValence)},
        {"It is still open.", 0.0},
        {"I do not mind, it is still open.", squashed(S::refusalValence)},  // other clauses
        {"It is not sent.", squashed(S::refusalValence)},
        {"Still not sent.\nThanks", -1.0},
        {"Thanks\nStill not sent.", squashed(0.5)},
        {"Ok!", 0.0},
        {"Ok", squashed(-0.3)},
        {"Ok, thanks.", squashed(0.5)},
        {"Noted. Thanks.", 0.0},
        {"Ok! It was late.", squashed(-0.5 - S::exclamationStep)},
        {"Ok. Noted. Ok.", -1.0},
        {"This one wasn't.", squashed(S::refusalValence)},                // the first sentence
        {"Thanks. This isn't late.", squashed(0.5 + S::refusalValence)},  // reassurance
        {"Requests need a ticket. This one was not filed by you.", squashed(S::refusalValence)},
        {"Requests need a ticket. This one wasn't?", squashed(S::refusalValence)},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(*scorer.firstParagraphScore(c.text, "en"), c.score, 1e-12) << c.text;
    json withPressure = rules.toJson();
    EXPECT_EQ(ValenceList::fromJson(withPressure).value(), rules);
    withPressure["pressure"] = "still";
    EXPECT_FALSE(ValenceList::fromJson(withPressure).ok());
}

TEST(ValenceSentimentScorer, ReadsWordsWithAsterisksForLettersAsSwearing) {
    ValenceList rules = list("en", {{"damn", -0.6}, {"good", 0.5}});
    rules.phrases = {{"c'est bon", 0.3}};
    const ValenceSentimentScorer scorer({rules});
    struct Case {
        const char* text;
        double sum;
    };
    const Case cases[] = {
        {"WHO THE F*** did this", S::maskedValence},
        {"what the c***o", S::maskedValence},   // "c" begins a listed phrase, nothing more
        {"this sh*t again", S::maskedValence},  // counted once, not per piece
        {"a f**king mess", S::maskedValence},
        {"pie***ony kod", S::maskedValence},
        {"d*mn good", S::maskedValence + 0.5},
        {"damn* it", -0.6},                  // the word itself is listed
        {"grep log* and dam* please", 0.0},  // one final asterisk: a search pattern
        {"x*y and a*b", 0.0},                // too short
        {"run 10*20 jobs", 0.0},             // numbers
        {"fields marked * are required", 0.0},
        {"*good* news", 0.5},  // emphasis around a whole word
    };
    for (const auto& c : cases) {
        const auto score = scorer.firstParagraphScore(c.text, "en");
        ASSERT_TRUE(score) << c.text;
        EXPECT_NEAR(*score, squashed(c.sum), 1e-9) << c.text;
    }
}

TEST(ValenceSentimentScorer, CountsStandingOrdersOnlyWithoutFriendlyMarks) {
    ValenceList rules = list("en", {{"enjoy", 0.5}});
    rules.directives = {{"going forward", -0.5}, {"henceforth", -0.5}};
    const ValenceSentimentScorer scorer({rules});
    struct Case {
        const char* text;
        double sum;
    };
    const Case cases[] = {
        {"Going forward, cc me on billing.", -0.5},
        {"Henceforth all changes go through me.", -0.5},
        {"Going forward, the office opens at 8, enjoy!", 0.5 + S::exclamationStep},
        {"Going forward, can you cc me?", 0.0},
        {"Henceforth we meet on Fridays :)", 0.0},
        {"going", 0.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(*scorer.firstParagraphScore(c.text, "en"), squashed(c.sum), 1e-12) << c.text;
    EXPECT_EQ(ValenceList::fromJson(rules.toJson()).value(), rules);
}

TEST(ValenceSentimentScorer, ReadsRhetoricalQuestionsSarcasmAndBareOrdersAsPointed) {
    ValenceList rules =
        list("en", {{"broken", -0.6}, {"great", 0.7}, {"bad", -0.3}, {"thanks", 0.5}}, {}, {"not"});
    rules.interrogatives = {"why", "who"};
    rules.rhetorical = {"even"};
    rules.orders = {"fix", "send"};
    rules.deadlines = {"today", "by noon", "by 0"};
    rules.softeners = {"please"};
    rules.conditionals = {"if"};
    rules.pressure = {"again", "still"};
    rules.words["again"] = -0.4;
    const ValenceSentimentScorer scorer({rules});
    struct Case {
        const char* text;
        double score;
    };
    const Case cases[] = {
        // pointed: read fully negative
        {"Why is this broken?", -1.0},
        {"Why is the changelog still empty?", -1.0},  // a pressure word
        {"Again?", -1.0},
        {"Still empty?", -1.0},
        {"Ok. Who shipped this broken build?", -1.0},  // any sentence of the paragraph
        {"Did you even test it?", -1.0},
        {"Great job breaking it, broken again.", squashed(0.7 - 0.6 - 0.4)},  // a new clause
        {"Great job, broken again.", squashed(0.7 - 0.6 - 0.4)},
        {"Great job broken again.", -1.0},  // praise right before a failure word
        {"Fix it by noon.", -1.0},
        {"Send me the figures by 3pm.", -1.0},  // "0" stands for any number
        {"Fix it today", -1.0},
        // not pointed
        {"Why is this broken? Thanks, great work otherwise!",
         squashed(-0.6 + 0.5 + 0.7 + S::exclamationStep)},              // a positive paragraph
        {"Why is this broken :) ?", squashed(-0.6 * S::smileDamping)},  // a smiley
        {"Why is this broken? Thanks.", squashed(-0.6 + 0.5)},  // praise: a friendly question
        {"Fix it today, thanks.", squashed(0.5)},
        {"Who is free today?", 0.0},                          // no negative word
        {"Is it still empty?", 0.0},                          // no interrogative
        {"Thanks again for the help.", squashed(0.5 - 0.4)},  // "again" is no failure
        {"Why is this a bit bad?", squashed(-0.3)},           // not negative enough
        {"Did you even test it? :)", 0.0},
        {"Was it even not broken?", squashed(S::refusalValence)},  // "not at all" asks nothing
        {"Is this broken.", squashed(-0.6)},                       // not a question
        {"Not great, broken.", squashed(0.7 * S::negatedPositive - 0.6)},
        {"Please fix it by noon.", 0.0},
        {"Fix it by noon, please.", 0.0},
        {"Fix it by noon!", 0.0},
        {"Fix it if you can today.", 0.0},
        {"Fix it by Friday.", 0.0},  // not a listed deadline
        {"I will fix it today.", 0.0},
        {"Send me your address and I will mail the swag today.", 0.0},  // a long sentence
        {"Fix the header. Lunch is at noon today.", 0.0},  // the deadline in another sentence
    };
    for (const auto& c : cases)
        EXPECT_NEAR(*scorer.firstParagraphScore(c.text, "en"), c.score, 1e-12) << c.text;
    EXPECT_EQ(ValenceList::fromJson(rules.toJson()).value(), rules);
    json broken = rules.toJson();
    broken["deadlines"] = {{"today", 1}};
    EXPECT_FALSE(ValenceList::fromJson(broken).ok());
}

TEST(ValenceSentimentScorer, ClosingPraiseAfterTheReadersFailureIsIronic) {
    ValenceList rules = list(
        "en", {{"lost", -0.6}, {"done", 0.5}, {"broken", -0.4}, {"sank", -0.9}, {"congrats", 0.4}});
    rules.reader = {"you"};
    rules.speaker = {"i"};
    rules.phrases = {{"well done", 0.6}};
    const ValenceSentimentScorer scorer({rules});
    struct Case {
        const char* text;
        double score;
    };
    const Case cases[] = {
        {"You lost the client. Well done.", -1.0},
        {"You lost the client, sadly. Well done.", -1.0},
        {"Congrats, you sank the deal. Well done.",
         -1.0},  // an opening congratulation is no warmth
        // sincere or not aimed: an exclamation mark, a smiley, the writer's own failure, no
        // reader word, a long closing sentence, or a failure in the closing sentence itself
        {"You lost the client. Well done!", squashed(-0.6 + 0.6 + 0.0)},
        {"You lost the client :) Well done.", squashed(0.0)},
        {"I lost the client, you saw. Well done.", squashed(0.0)},
        {"The build lost the client. Well done.", squashed(0.0)},
        {"You lost the client. Well done on the rest of the week anyway.", squashed(0.0)},
        {"You lost the client. Well done, broken.", squashed(-0.6 + 0.6 - 0.4)},
        {"Well done, you lost the client. Well done.", squashed(0.6 - 0.6 + 0.6)},  // warmth first
        {"You did not call. Well done.", squashed(0.6)},                          // no failure word
        {"You sank the deal, congrats. Well done.", squashed(-0.9 + 0.4 + 0.6)},  // praise after it
    };
    for (const auto& c : cases)
        EXPECT_NEAR(*scorer.firstParagraphScore(c.text, "en"), c.score, 1e-12) << c.text;
}

TEST(ValenceSentimentScorer, AProbingWordMakesOnlyAQuestionToTheReaderRhetorical) {
    ValenceList rules = list("en", {{"thanks", 0.5}}, {}, {"not"});
    rules.probing = {"ever"};
    rules.reader = {"you", "your"};
    const ValenceSentimentScorer scorer({rules});
    struct Case {
        const char* text;
        double score;
    };
    const Case cases[] = {
        {"Did you ever open the file?", -1.0},
        {"Ever read your mail?", -1.0},
        {"Is it ever possible on this server?", 0.0},                // asks sincerely
        {"Did you ever open the file? Thanks", squashed(0.5)},       // praise: friendly
        {"Did you ever open the file.", 0.0},                        // not a question
        {"Did you ever not open it?", squashed(S::refusalValence)},  // "not at all"
    };
    for (const auto& c : cases)
        EXPECT_NEAR(*scorer.firstParagraphScore(c.text, "en"), c.score, 1e-12) << c.text;
    EXPECT_EQ(ValenceList::fromJson(rules.toJson()).value(), rules);
}

TEST(ValenceSentimentScorer, AnAuthorityBesideARefusedConditionOrANextTimeThreatens) {
    ValenceList rules = list(
        "en", {{"thanks", 0.5}, {"late", -0.3}, {"great", 0.7}, {"appraisal", -0.3}}, {}, {"not"});
    rules.conditionals = {"if"};
    rules.reader = {"you", "your"};
    rules.speaker = {"i"};
    rules.orders = {"ask", "tell"};
    rules.pressure = {"again"};
    rules.repeats = {"next time"};
    rules.authorities = {"manager", "hr", "appraisal"};
    const ValenceSentimentScorer scorer({rules});
    struct Case {
        const char* text;
        double score;
    };
    const Case cases[] = {
        {"If it is not paid by Friday, I'll call your manager.", -1.0},
        {"Not a word from you by noon, and HR hears of it", -1.0},
        {"Next time you skip the review, we talk with HR.", -1.0},
        {"If this happens again, HR hears of it.", -1.0},
        // without a comma, the writer's own word between the failure and the authority
        {"If it is not here by Friday I will call your manager.", -1.0},
        {"If it is not here by Friday your manager calls.", squashed(S::refusalValence)},
        // the reader sent to the authority; the authority asking
        {"If you do not know, ask your manager.", squashed(S::refusalValence)},
        {"If you do not know, just tell HR.", squashed(S::refusalValence)},
        {"HR asks if you will send it again.", 0.0},
        // logistics, a question, thanks, a smiley, or the negator in another sentence
        {"The forms went to HR.", 0.0},
        {"Ask your manager if you can leave early.", 0.0},
        {"Can't you ask your manager?", 0.0},
        {"Send it to your manager, not to me, thanks.", squashed(0.5 + S::refusalValence)},
        {"If it is not signed, ask HR :)", squashed(S::refusalValence * S::smileDamping)},
        {"HR has the forms. Not late at all.", squashed(S::refusalValence)},
        {"HR did not reply.", squashed(S::refusalValence)},  // nothing asked of anyone
        // the authority is the one who is not there: one clause holds both
        {"Your manager is not in on Monday.", squashed(S::refusalValence)},
        {"If the manager is not around, ask HR.", squashed(S::refusalValence)},
        {"Great appraisal, you.", squashed(0.7 - 0.3)},  // an authority is no failure to mock
    };
    for (const auto& c : cases)
        EXPECT_NEAR(*scorer.firstParagraphScore(c.text, "en"), c.score, 1e-12) << c.text;
    EXPECT_EQ(ValenceList::fromJson(rules.toJson()).value(), rules);
}

TEST(ValenceSentimentScorer, VentingAboutAMachineWeighsLess) {
    ValenceList rules = list("en", {{"jammed", -0.6}, {"hate", -0.7}}, {}, {"not"});
    rules.reader = {"you", "your"};
    rules.things = {"printer", "scanner"};
    const ValenceSentimentScorer scorer({rules});
    struct Case {
        const char* text;
        double score;
    };
    const Case cases[] = {
        {"The printer jammed again, I hate it.", squashed((-0.6 - 0.7) * S::machineDamping)},
        {"I hate mornings.", squashed(-0.7)},
        // at the reader, the machine does not soften it
        {"You jammed the scanner.", squashed(-0.6)},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(*scorer.firstParagraphScore(c.text, "en"), c.score, 1e-12) << c.text;
    EXPECT_EQ(ValenceList::fromJson(rules.toJson()).value(), rules);
}

TEST(ValenceSentimentScorer, NegativityAimedAtTheReaderReadsFullyNegative) {
    ValenceList rules =
        list("en", {{"useless", -0.9}, {"late", -0.3}, {"sorry", -0.2}, {"thanks", 0.5}});
    rules.reader = {"you", "your"};
    rules.speaker = {"i", "my"};
    const ValenceSentimentScorer scorer({rules});
    struct Case {
        const char* text;
        double score;
    };
    // -0.9 squashes to about -0.84, beyond the aimed saturation; -0.3 does not reach it.
    static_assert(S::aimedSaturation < 0.84 && S::aimedSaturation > 0.46);
    const Case cases[] = {
        {"Your report is useless.", -1.0},
        {"You are useless", -1.0},
        {"The printer is useless.", squashed(-0.9)},
        {"You are late.", squashed(-0.3)},
        {"Your train is late, sorry", squashed(-0.5)},
        {"You did well", 0.0},
        // Self-reproach beside a question to the reader, and thanks, are not aimed at anyone.
        {"I'm useless with regex, can you check?", squashed(-0.9)},
        {"Thanks, you are useless", squashed(0.5 - 0.9)},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(*scorer.firstParagraphScore(c.text, "en"), c.score, 1e-12) << c.text;
    // Without a language the lists are taken together and nobody is addressed.
    EXPECT_NEAR(*scorer.firstParagraphScore("Your report is useless.", ""), squashed(-0.9), 1e-12);
    EXPECT_EQ(ValenceList::fromJson(rules.toJson()).value(), rules);
}

// Smiles, runs of capitals and exclamation marks are found wherever they stand, also across
// the eight bytes that are read at once.
TEST(ValenceSentimentScorer, CuesAreFoundAtEveryOffset) {
    const ValenceSentimentScorer scorer({list("en", {{"awful", -1.0}})});
    for (std::size_t padding = 0; padding < 17; ++padding) {
        const std::string pad(padding, 'a');
        const double plain = *scorer.firstParagraphScore(pad + " awful day", "en");
        // A smile quarters a negative mood; the emoji's first byte may open an eight-byte read.
        for (const char* smile : {":)", "xD", ";)", "\xF0\x9F\x98\x82"})
            EXPECT_GT(*scorer.firstParagraphScore(pad + " awful day " + smile, "en"), plain)
                << padding << " " << smile;
        // A word in capitals beside lower-case words counts one and a half times.
        EXPECT_LT(*scorer.firstParagraphScore(pad + " AWFUL day", "en"), plain) << padding;
        // "!" strengthen the mood, three at most.
        const double three = *scorer.firstParagraphScore(pad + " awful day!!!", "en");
        EXPECT_LT(three, plain) << padding;
        EXPECT_EQ(*scorer.firstParagraphScore(pad + " awful!! day!!!", "en"), three) << padding;
    }
}
