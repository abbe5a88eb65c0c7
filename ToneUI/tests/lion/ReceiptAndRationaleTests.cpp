/*
 * Checks the texts and values shown around a rewrite: receipts, the report on a new selection
 * beside an open studio, and the rows explaining what went into a rewrite. The functions are
 * called directly with plain values, so no model or application is set up.
 */
#include "ToneUI/lion/Receipts.h"
#include "ToneUI/lion/RewriteRationale.h"

#include "LionTestSupport.h"

using namespace tone;
using namespace tone::testing;

// The receipt that offers a button also stays longer, 8.0 against 5.0.
TEST(Receipts, TextsButtonsAndDurations) {
    EXPECT_EQ(message(ReceiptState::clipboardFallback),
              "Couldn't paste \u2014 the rewrite is on the clipboard, press Ctrl+V");
    EXPECT_EQ(message(ReceiptState::nothingSelected), "Nothing is selected");
    EXPECT_EQ(buttons(ReceiptState::clipboardFallback), std::vector{ReceiptButton::expand});
    EXPECT_TRUE(buttons(ReceiptState::nothingSelected).empty());
    EXPECT_EQ(displayDuration(ReceiptState::clipboardFallback), 8.0);
    EXPECT_EQ(displayDuration(ReceiptState::nothingSelected), 5.0);
}

TEST(SelectionReport, WhatANewSelectionMeansBesideTheStudio) {
    struct Case {
        const char* name;
        std::string selection;
        std::optional<std::string> studio;
        SelectionReport expected;
    };
    // The first expected field says whether the studio closes, the second which text is passed on.
    // Without a studio, even blank text passes unchanged. With one, a blank selection or the
    // studio's own text yields an empty string and keeps it open. The comparison is exact, so "
    // draft" closes a studio holding "draft".
    const std::vector<Case> cases{
        {"no studio", "hello", std::nullopt, {false, "hello"}},
        {"no studio, blank", "   ", std::nullopt, {false, "   "}},
        {"studio's own text again", "draft", "draft", {false, ""}},
        {"blank beside the studio", " \n", "draft", {false, ""}},
        {"another text closes it", "other", "draft", {true, "other"}},
        {"spaces make it another text", " draft", "draft", {true, " draft"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SelectionReport::make(c.selection, c.studio), c.expected) << c.name;
}

namespace {

// The smallest request the rows need. Role, language and context stay unset, so a test adds just
// the parts it is about.
TransformRequest request() {
    TransformRequest r;
    r.text = "text";
    r.tone = makeTone("warm", "Warm");
    return r;
}

using Rows = std::vector<RewriteRationale::Row>;

}  // namespace

TEST(RewriteRationale, RowsInOrder) {
    EXPECT_EQ(RewriteRationale::rows(request(), ContextDecision::disabledBySetting),
              (Rows{{"Tone", "Warm"}, {"Context", "Switched off in Settings"}}));
    // With neither context nor a decision there is no Context row at all, not an empty one.
    EXPECT_EQ(RewriteRationale::rows(request(), std::nullopt), (Rows{{"Tone", "Warm"}}));

    auto full = request();
    full.role = Role{RoleID{"boss"}, "My boss", "Be brief", RoleOrigin::builtIn};
    // The language is named in its own tongue here, Deutsch, whereas the lion's menu calls the
    // same code German.
    full.targetLanguage = LanguageCode("de");
    full.context = ConversationContext{{ContextTurn(Speaker::me(), "hi", 0.9)}};
    EXPECT_EQ(
        RewriteRationale::rows(full, ContextDecision::capture),
        (Rows{
            {"Tone", "Warm"}, {"For", "My boss"}, {"Language", "Deutsch"}, {"Context", "me: hi"}}));
}

TEST(RewriteRationale, ContextLines) {
    // Pairs each decision with the line shown when there is no context. Even capture has one, for
    // a screen that was read without result. No decision gives no line.
    const std::vector<std::pair<std::optional<ContextDecision>, std::optional<std::string>>>
        refusals{
            {ContextDecision::capture, "Nothing readable was on screen"},
            {ContextDecision::disabledBySetting, "Switched off in Settings"},
            {ContextDecision::blockedByApp, "Quorvel is switched off in this application"},
            {ContextDecision::screenRecordingDenied, "Screen Recording permission is missing"},
            {ContextDecision::noModelConfigured, "No model is set to read the screen"},
            {std::nullopt, std::nullopt},
        };
    const ConversationContext blank{{ContextTurn(Speaker::me(), "  \n", 0.9)}};
    for (const auto& [refusal, line] : refusals) {
        EXPECT_EQ(RewriteRationale::contextLine(std::nullopt, refusal), line);
        EXPECT_EQ(RewriteRationale::contextLine(blank, refusal), line)
            << "blank turns count as no context";
    }

    // The lowest confidence here is 0.75, which is still enough to name the speakers. An unnamed
    // other speaker appears as "them".
    ConversationContext talk{{ContextTurn(Speaker::me(), "I'm late", 0.9),
                              ContextTurn(Speaker::other(), "ok?", 0.8),
                              ContextTurn(Speaker::other("Sam"), "where are you", 0.75)}};
    EXPECT_EQ(RewriteRationale::contextLine(talk, ContextDecision::capture),
              "me: I'm late\nthem: ok?\nSam: where are you");
    // A single turn at 0.74 removes the names from all three lines, not only from its own, so a
    // talk is never shown partly labelled.
    talk.turns[2] = ContextTurn(Speaker::other("Sam"), "where are you", 0.74);
    EXPECT_EQ(RewriteRationale::contextLine(talk, std::nullopt), "I'm late\nok?\nwhere are you");
}
