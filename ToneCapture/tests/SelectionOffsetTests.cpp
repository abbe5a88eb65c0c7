/*
 * Checks how a selection reported by an application is turned into trustworthy offsets and text,
 * and how it is compared later with what was captured. The first two tests feed plain values to
 * the offset and padding functions. The other two build a check once over a shared FakeAX, then
 * change the fake before each row, so they rely on the check reading its state anew at every call.
 */
#include "ToneCapture/PasteboardStrategies.h"

#include "Fakes.h"
#include "SelectionOffsets.h"

#include <gtest/gtest.h>

using namespace tone;
using namespace tone::test;

namespace {

const std::u32string smile = U"\U0001F600";

}  // namespace

// Chromium's reported offset is the true one minus the emoji before it: the true end 15 has one
// emoji in front and arrives as 14. An offset that fits two true positions is settled by the caret
// or, failing that, gives no range.
TEST(SelectionOffsets, ChromiumShiftIsCorrectedWhereTheCaretDecides) {
    // "Say h😀llo wérld now" with "h😀llo wérld" selected: truly (4, 15) in code points.
    const std::u32string text = U"Say h" + smile + U"llo w\u00E9rld now";
    // True positions run from 0 for the first emoji to 5 for the second and 8 for "d". The range
    // (3, 8) has one emoji before its start and two before its end, hence (2, 6). A reported start
    // of 4 fits both 5 and 6, and the caret at 8 only confirms the end.
    const std::u32string twoEmoji = smile + U" ab " + smile + U" cd";  // 😀 ab 😀 cd
    struct Case {
        std::u32string text;
        OffsetRange reported;
        // In code points of the text, without the shift; -1 means unknown, which exact counting
        // accepts.
        long caret;
        SelectionCounting counting;
        std::optional<OffsetRange> expected;
    };
    const std::vector<Case> cases{
        {text, {4, 14}, 15, SelectionCounting::chromiumAstralShift, OffsetRange{4, 15}},
        {text,
         {4, 14},
         4,
         SelectionCounting::chromiumAstralShift,
         OffsetRange{4, 15}},  // selected backwards
        {twoEmoji,
         {2, 6},
         8,
         SelectionCounting::chromiumAstralShift,
         OffsetRange{3, 8}},  // "b 😀 c"
        {twoEmoji,
         {4, 6},
         8,
         SelectionCounting::chromiumAstralShift,
         std::nullopt},  // starts at 😀 or after it
        // The end right after an emoji or right before it: only the caret tells.
        {text, {0, 5}, 0, SelectionCounting::chromiumAstralShift, std::nullopt},
        {text, {0, 5}, 6, SelectionCounting::chromiumAstralShift, OffsetRange{0, 6}},
        {U"plain text", {2, 5}, 5, SelectionCounting::chromiumAstralShift, OffsetRange{2, 5}},
        {U"plain text", {2, 5}, 5, SelectionCounting::exact, OffsetRange{2, 5}},
        {U"plain text", {2, 5}, -1, SelectionCounting::exact, OffsetRange{2, 5}},  // caret unknown
        {U"plain text", {2, 5}, 7, SelectionCounting::exact, std::nullopt},  // caret elsewhere
        // A selection over paragraphs (embedded objects) has its caret in the last one.
        {U"\uFFFC\uFFFC\uFFFC", {0, 3}, 2, SelectionCounting::exact, OffsetRange{0, 3}},
        {U"ab\uFFFCcd", {0, 5}, 1, SelectionCounting::exact, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(verifiedSelection(c.text, c.reported, c.caret, c.counting), c.expected)
            << c.reported.start << "," << c.reported.end << " caret " << c.caret;
    }
    EXPECT_EQ(selectionCountingForToolkit("Chromium"), SelectionCounting::chromiumAstralShift);
    EXPECT_EQ(selectionCountingForToolkit("Gecko"), SelectionCounting::exact);
}

TEST(SelectionOffsets, GeckoPaddingAfterEmojiIsRemovedAndNothingElse) {
    // The bytes EF BB BF are U+FEFF in UTF-8. Here each one directly follows a four-byte emoji,
    // and only then is it dropped.
    EXPECT_EQ(
        withoutAstralPadding("hi \xF0\x9F\x98\x80\xEF\xBB\xBF there \xF0\x9F\x91\x8D\xEF\xBB\xBF"),
        "hi \xF0\x9F\x98\x80 there \xF0\x9F\x91\x8D");
    // A U+FEFF the user wrote elsewhere, accents, CJK and line breaks stay.
    const std::string kept = "\xEF\xBB\xBFw\xC3\xA9rld\n\xE4\xB8\xAD\xE6\x96\x87";
    EXPECT_EQ(withoutAstralPadding(kept), kept);
}

// With a handle, an empty selection counts as changed; without one it is only unknown, as nothing
// ties the captured text to a field. A failed read is unknown for both, even though the fake still
// holds the matching "beta".
TEST(SelectionCheck, ComparesTheSelectionWithTheCapturedText) {
    auto ax = std::make_shared<FakeAX>();
    const auto check = makeAccessibilitySelectionCheck(ax);
    const auto captured =
        CapturedSelection::unchecked("beta", ReplacementHandle::accessibility(*ax->element), {});
    const auto copied = CapturedSelection::unchecked("beta", ReplacementHandle::unavailable(), {});
    struct Case {
        std::optional<std::string> selection;
        bool readFails;
        SelectionCheck withHandle;
        SelectionCheck withoutHandle;
    };
    const std::vector<Case> cases{
        {"beta", false, SelectionCheck::unchanged, SelectionCheck::unchanged},
        {"beta two", false, SelectionCheck::changed, SelectionCheck::changed},
        {std::nullopt, false, SelectionCheck::changed, SelectionCheck::unknown},
        {"beta", true, SelectionCheck::unknown, SelectionCheck::unknown},
    };
    for (const auto& c : cases) {
        ax->selection = c.selection;
        // Set in every row, so a failure from one row cannot carry over into the next. The
        // explicit std::optional gives both branches of the conditional a common type.
        ax->readError =
            c.readFails ? std::optional(CaptureError::systemFailure("AT-SPI")) : std::nullopt;
        EXPECT_EQ(check(captured), c.withHandle);
        EXPECT_EQ(check(copied), c.withoutHandle);
    }
}

// A different known application in front means changed for both captures, but an unknown one is no
// mismatch. A different focused field matters only to the capture with a handle; the other still
// matches on application and text.
TEST(SelectionCheck, BeforeAWriteTheApplicationFieldAndTextMustAllBeTheCapturedOnes) {
    auto ax = std::make_shared<FakeAX>();
    // A copy taken before the loop overwrites ax->element, so the handle and the rows keep naming
    // the same field.
    const AXElement field = *ax->element;
    std::optional<std::string> front = "org.example.Mail";
    // Captures front by reference, so the assignment in the loop reaches the check; front must
    // outlive it.
    const auto check = makeCurrentSelectionCheck(ax, [&] { return front; });
    const CaptureContext mail{"Mail", "org.example.Mail"};
    const auto captured =
        CapturedSelection::unchecked("beta", ReplacementHandle::accessibility(field), mail);
    const auto copied =
        CapturedSelection::unchecked("beta", ReplacementHandle::unavailable(), mail);
    struct Case {
        const char* name;
        std::optional<std::string> front;
        std::optional<AXElement> focused;
        std::optional<std::string> selection;
        bool readFails;
        SelectionCheck withHandle;
        SelectionCheck withoutHandle;
    };
    const AXElement other = std::make_shared<FakeElement>(2);
    const std::vector<Case> cases{
        {"as captured", "org.example.Mail", field, "beta", false, SelectionCheck::unchanged,
         SelectionCheck::unchanged},
        {"another application in front", "org.example.Chat", field, "beta", false,
         SelectionCheck::changed, SelectionCheck::changed},
        {"front unknown", std::nullopt, field, "beta", false, SelectionCheck::unchanged,
         SelectionCheck::unchanged},
        {"the focus in another field", "org.example.Mail", other, "beta", false,
         SelectionCheck::changed, SelectionCheck::unchanged},
        {"no focused field", "org.example.Mail", std::nullopt, "beta", false,
         SelectionCheck::changed, SelectionCheck::unknown},
        {"the caret moved", "org.example.Mail", field, std::nullopt, false, SelectionCheck::changed,
         SelectionCheck::unknown},
        {"other text selected", "org.example.Mail", field, "gamma", false, SelectionCheck::changed,
         SelectionCheck::changed},
        {"reads fail", "org.example.Mail", field, "beta", true, SelectionCheck::unknown,
         SelectionCheck::unknown},
    };
    for (const auto& c : cases) {
        front = c.front;
        ax->element = c.focused;
        ax->selection = c.selection;
        ax->readError =
            c.readFails ? std::optional(CaptureError::systemFailure("AT-SPI")) : std::nullopt;
        EXPECT_EQ(check(captured), c.withHandle) << c.name;
        EXPECT_EQ(check(copied), c.withoutHandle) << c.name;
    }
}
