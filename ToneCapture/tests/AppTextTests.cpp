// The pure pieces behind the application fixes: offsets checked against the text, the paste
// check's polling, the clipboard writer that keeps other formats and the text-form choice.

#include "ToneCapture/PasteboardStrategies.h"

#include "Fakes.h"
#include "TextOffsets.h"

#include <gtest/gtest.h>

#include <map>

using namespace tone;
using namespace tone::test;

TEST(AppTextOffsets, TheCountShowsTheUnitAndCutsTheText) {
    const std::string text = "Café crème 😊 first line";  // 23 code points, 24 UTF-16 units
    struct Case {
        long count;
        bool consistent;
        std::optional<TextOffsetUnit> unit;
    };
    // A count of 22 fits neither unit, so the text is reported as inconsistent and no unit is
    // named.
    for (const auto& c : std::vector<Case>{{24, true, TextOffsetUnit::utf16CodeUnits},
                                           {23, true, TextOffsetUnit::codePoints},
                                           {22, false, std::nullopt}}) {
        const auto evidence = unitShownBy(text, c.count);
        EXPECT_EQ(evidence.consistent, c.consistent) << c.count;
        EXPECT_EQ(evidence.unit, c.unit) << c.count;
    }
    EXPECT_EQ(unitShownBy("plain", 5).unit, std::nullopt);  // both units fit
    // The emoji takes UTF-16 units 11 and 12, so "first" runs from 14 to 19 in that unit and from
    // 13 to 18 in code points. Offset 12 falls between the two surrogates, so the cut from 12 to
    // 14 below must yield nothing.
    const auto utf16 = splitAt(text, 14, 19, TextOffsetUnit::utf16CodeUnits);
    ASSERT_TRUE(utf16);
    EXPECT_EQ(utf16->between, "first");
    EXPECT_EQ(utf16->after, " line");
    EXPECT_EQ(splitAt(text, 13, 18, TextOffsetUnit::codePoints)->between, "first");
    EXPECT_FALSE(splitAt(text, 12, 14, TextOffsetUnit::utf16CodeUnits))
        << "inside the emoji's surrogate pair";
    EXPECT_FALSE(splitAt(text, 0, 30, TextOffsetUnit::codePoints)) << "beyond the end";
}

TEST(AppClipboardText, PrefersTheFormWithoutCarriageReturnsAndKeepsOtherFormats) {
    EXPECT_EQ(preferredTextForm({"a\r\nb", "a\nb"}), "a\nb");
    EXPECT_EQ(preferredTextForm({"a\r\nb", "other"}), "a\r\nb")
        << "a different text is no line-break variant";
    EXPECT_EQ(preferredTextForm({std::nullopt, "x"}), "x");
    EXPECT_EQ(preferredTextForm({}), std::nullopt);

    // The HTML and UTF8_STRING forms hold the old words, so they have to go: an application
    // preferring one of them would still paste "user". The custom type stays.
    FakeBoard board;
    board.items = {{{"text/plain", "user"},
                    {"text/html", "<b>user</b>"},
                    {"application/x-custom", "keep"},
                    {"UTF8_STRING", "user"}}};
    copyTextKeepingOtherFormats(board, "rewrite");
    ASSERT_EQ(board.items.size(), 1u);
    EXPECT_EQ(board.items.front(),
              (PasteboardItem{{"text/plain", "rewrite"}, {"application/x-custom", "keep"}}));
}

TEST(AppPasteCheck, APasteTheFieldDoesNotShowIsNoSuccessAndTheWaitIsBounded) {
    auto board = std::make_shared<FakeBoard>();
    auto synth = std::make_shared<FakeSynthesizer>();
    synth->board = board.get();
    double now = 0;  // the clock moves only with the sleeps
    PasteReplaceStrategy paste(
        synth, board, [](const auto&) { return true; },
        [] { return std::optional<std::string>("org.a"); }, 0.12, 0.02, 15,
        [&now](double seconds) -> QCoro::Task<> {
            now += seconds;
            co_return;
        });
    // Reads the variable the sleeps advance, so the timeout runs out in virtual time. The variable
    // is not reset between the cases.
    paste.clock = [&now] { return now; };
    const auto selection = CapturedSelection::unchecked("old", ReplacementHandle::unavailable(),
                                                        CaptureContext{"A", "org.a"});
    const FieldText untouched{"say old", "say old"};
    // Pairs each verdict with a field content that must lead to it; readField below confirms the
    // pairing through judgePaste.
    const std::map<PasteCheck, std::optional<FieldText>> shows{
        {PasteCheck::notShown, untouched},
        {PasteCheck::shown, FieldText{"say new", "say new"}},
        {PasteCheck::unknown, std::nullopt}};
    struct Case {
        std::vector<PasteCheck> answers;  // after the paste; the last one repeats
        bool replaced;
    };
    // A field that cannot be read counts as replaced; only one that is readable and still lacks
    // the text counts against the paste.
    for (const auto& c : std::vector<Case>{{{PasteCheck::notShown, PasteCheck::shown}, true},
                                           {{PasteCheck::unknown}, true},
                                           {{PasteCheck::notShown}, false}}) {
        int asked = 0;
        // An empty list is how readField recognises the read before the paste. Left over from the
        // previous case, the old "paste" entry would make that first read consume an answer.
        synth->sent.clear();
        paste.readField = [&]() -> std::optional<FieldText> {
            if (synth->sent.empty()) return untouched;  // before the paste
            // The index stops at the last answer: with two answers the reads get 0, 1, 1 and so
            // on.
            const auto answer = c.answers.at(std::min<std::size_t>(asked++, c.answers.size() - 1));
            EXPECT_EQ(judgePaste("new", untouched, shows.at(answer)), answer);
            return shows.at(answer);
        };
        paste.pasteCheckTimeout = 0.1;
        const auto answer = run(paste.replace("new", selection));
        ASSERT_TRUE(answer.ok());
        // A paste that does not show is an empty value inside an ok result, not an error.
        EXPECT_EQ(answer.value().has_value(), c.replaced);
        if (!c.replaced) {
            // One check at once and one after each of five sleeps of 0.02 s make six.
            EXPECT_EQ(asked, 6) << "checked every 0.02 s for at most 0.1 s";
        }
    }
}
