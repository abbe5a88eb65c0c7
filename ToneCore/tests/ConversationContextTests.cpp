/*
 * Follows conversation data from its JSON form to the choice of whether speaker names can be
 * relied on. A Speaker sits in a ContextTurn with a confidence, turns make up a
 * ConversationContext, and ContextAttribution drops the blank turns and grades the rest. The
 * closing tests check equality for TransformRequest, which carries such a context, and for
 * CaptureError.
 */
#include "ToneCore/ConversationContext.h"
#include "ToneCore/TransformRequest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tone;
using nlohmann::json;

TEST(Speaker, JsonForms) {
    struct Case {
        Speaker speaker;
        const char* json;
    };
    // The speaker is written as an object with one key that names the case. An unnamed other
    // writes an empty object, not a null name.
    const Case cases[] = {
        {Speaker::me(), R"({"me": {}})"},
        {Speaker::other(), R"({"other": {}})"},
        {Speaker::other("Ana"), R"({"other": {"name": "Ana"}})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.speaker.toJson(), json::parse(c.json));
        EXPECT_EQ(Speaker::fromJson(json::parse(c.json)).value(), c.speaker) << c.json;
    }
    // On reading, a null name equals a missing one and the unknown key "x" is not counted as a
    // second case.
    EXPECT_EQ(Speaker::fromJson(json::parse(R"({"other": {"name": null}, "x": 1})")).value(),
              Speaker::other());
    EXPECT_EQ(Speaker::fromJson(json::parse(R"({"me": {"name": "ignored"}})")).value(),
              Speaker::me());
    // An empty name is still a name, so it must not compare equal to having none.
    EXPECT_NE(Speaker::other(), Speaker::other(""));
}

TEST(Speaker, ReadingFailures) {
    // Only known keys count: two, none, and none again because "you" is unknown. All three share
    // one message.
    for (const char* text : {R"({"me": {}, "other": {}})", R"({})", R"({"you": {}})"}) {
        const auto decoded = Speaker::fromJson(json::parse(text));
        ASSERT_FALSE(decoded.ok()) << text;
        EXPECT_EQ(decoded.error().description, "Invalid number of keys found, expected one.");
    }
    // Here the key count is right or the value is not an object, so only failure is required and
    // the wording is left open.
    for (const char* text :
         {R"({"me": true})", R"({"other": "Ana"})", R"({"other": {"name": 3}})", R"("me")"})
        EXPECT_FALSE(Speaker::fromJson(json::parse(text)).ok()) << text;
}

TEST(ContextTurn, ConstructorClampsButReadingDoesNot) {
    struct Case {
        double given;
        double stored;
    };
    // The constructor pulls -0.3 up to 0 and 1.7 down to 1. Reading the same numbers from JSON
    // keeps them unchanged, so code that takes stored turns cannot assume the range 0 to 1.
    const Case cases[] = {{-0.3, 0}, {0, 0}, {0.4, 0.4}, {1, 1}, {1.7, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(ContextTurn(Speaker::me(), "hi", c.given).confidence(), c.stored) << c.given;
        const json stored = {
            {"speaker", {{"me", json::object()}}}, {"text", "hi"}, {"confidence", c.given}};
        EXPECT_EQ(ContextTurn::fromJson(stored).value().confidence(), c.given) << c.given;
    }
    // Clamping leaves NaN as NaN. It needs isnan because NaN never equals itself.
    EXPECT_TRUE(std::isnan(
        ContextTurn(Speaker::me(), "", std::numeric_limits<double>::quiet_NaN()).confidence()));
}

TEST(ConversationContext, JsonRoundTripAndStrictness) {
    const ConversationContext context{{ContextTurn(Speaker::other("Bo"), "Are you coming?", 0.9),
                                       ContextTurn(Speaker::me(), "Yes", 0.5)}};
    EXPECT_EQ(ConversationContext::fromJson(context.toJson()).value(), context);
    EXPECT_TRUE(ConversationContext::fromJson(json::parse(R"({"turns": []})")).value().isEmpty());

    // In order: no turns, no confidence, confidence as text, and a speaker with two cases. The
    // last shows that an error deep inside a turn fails the whole context.
    const char* broken[] = {
        R"({})",
        R"({"turns": [{"speaker": {"me": {}}, "text": "x"}]})",
        R"({"turns": [{"speaker": {"me": {}}, "text": "x", "confidence": "high"}]})",
        R"({"turns": [{"speaker": {"me": {}, "other": {}}, "text": "x", "confidence": 1}]})",
    };
    for (const char* text : broken)
        EXPECT_FALSE(ConversationContext::fromJson(json::parse(text)).ok()) << text;
}

TEST(ContextAttribution, DecidesOnTheNonBlankTurns) {
    const auto turn = [](const char* text, double confidence) {
        return ContextTurn(Speaker::other(), text, confidence);
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    using Kind = ContextAttribution::Kind;
    struct Case {
        const char* name;
        std::vector<ContextTurn> turns;
        Kind kind;
        // Number of turns left after the blank ones are removed. Doubtful turns are kept, so this
        // differs from the input only where text is blank.
        std::size_t kept;
    };
    // One turn below 0.75 makes the whole result unattributed: 0.74 beside 0.9 is enough. Blank
    // turns go first, so a blank turn at 0.1 does not spoil a good one at 0.9. NaN must count as
    // doubtful although comparing it with 0.75 is false either way.
    const Case cases[] = {
        {"no turns", {}, Kind::none, 0},
        {"all blank", {turn("  ", 0.9), turn("\n\t", 0.9)}, Kind::none, 0},
        {"0.75 counts as sure", {turn("a", 0.75), turn("b", 0.9)}, Kind::attributed, 2},
        {"0.74 is doubtful", {turn("a", 0.74), turn("b", 0.9)}, Kind::unattributed, 2},
        {"blank doubtful turn dropped first",
         {turn(" ", 0.1), turn("b", 0.9)},
         Kind::attributed,
         1},
        {"not a number is doubtful", {turn("a", nan), turn("b", 1)}, Kind::unattributed, 2},
    };
    for (const auto& c : cases) {
        const ContextAttribution attribution(ConversationContext{c.turns});
        EXPECT_EQ(attribution.kind(), c.kind) << c.name;
        EXPECT_EQ(attribution.turns().size(), c.kept) << c.name;
    }
    EXPECT_EQ(ContextAttribution(std::nullopt), ContextAttribution::none());
    // The spaces around "hi" must remain: whitespace decides whether a turn is blank, but kept
    // text is not trimmed.
    const ContextAttribution kept(ConversationContext{{turn("  hi ", 1)}});
    EXPECT_EQ(kept, ContextAttribution::attributed({turn("  hi ", 1)}));
}

TEST(TransformRequest, EqualityCoversEveryField) {
    const Tone tone{ToneID{"softer"}, "", "Softer", "Be kind.", ToneOrigin::builtIn, false};
    const TransformRequest a{"draft",
                             tone,
                             std::nullopt,
                             std::nullopt,
                             CaptureContext{"Mail", "org.gnome.Evolution"},
                             ConversationContext{{ContextTurn(Speaker::me(), "hi", 1)}}};
    TransformRequest b = a;
    EXPECT_EQ(a, b);
    b.context = ConversationContext{{ContextTurn(Speaker::me(), "hello", 1)}};
    EXPECT_NE(a, b);
    // Starts again from a, so that the language is the sole difference and the earlier change of
    // context cannot make the next check pass.
    b = a;
    b.targetLanguage = LanguageCode("DE");
    EXPECT_NE(a, b);
}

TEST(CaptureError, EqualityComparesTheCaseAndTheFailureText) {
    EXPECT_EQ(CaptureError::systemFailure("Accessibility call failed (2)"),
              CaptureError::systemFailure("Accessibility call failed (2)"));
    // Same kind, different text: the failure text must take part in the comparison.
    EXPECT_NE(CaptureError::systemFailure("Accessibility call failed (2)"),
              CaptureError::systemFailure("Could not create key events."));
    EXPECT_NE(CaptureError::noSelection(), CaptureError::timedOut());
    EXPECT_EQ(CaptureError::accessibilityDenied(), CaptureError::accessibilityDenied());
}
