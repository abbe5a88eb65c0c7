// What a field shows of a paste: the reading of its text objects (fakes of AT-SPI's text,
// caret and embedded objects, shaped as Gecko, Chromium and Qt expose them) and the verdict.

#include "ToneCapture/PasteboardStrategies.h"

#include "Fakes.h"
#include "FieldTextReading.h"

#include <gtest/gtest.h>

#include <map>

using namespace tone;
using namespace tone::test;

namespace {

// One code point, but two UTF-16 units and four UTF-8 bytes, so the offsets in these tests differ
// by the unit they are counted in.
const std::string thumb = "\xF0\x9F\x91\x8D";
const std::string padding = "\xEF\xBB\xBF";  // Gecko's U+FEFF after a character beyond U+FFFF
const std::string object = "\xEF\xBF\xBC";   // U+FFFC, an embedded object

// A tree node: its text holds a U+FFFC where a child sits, and the map gives the child for that
// offset. A caret of -1 means the caret is not in this object.
struct FakeTextObject final : TextObjectReading {
    std::string whole;
    long caretAt = -1;
    TextOffsetUnit counting = TextOffsetUnit::codePoints;
    std::map<long, FakeTextObject> embedded;  // by offset of their U+FFFC
    std::optional<long> count;                // the toolkit's count when it is not the text's
    int* reads = nullptr;

    FakeTextObject(std::string text, long caret, std::map<long, FakeTextObject> children = {},
                   TextOffsetUnit unit = TextOffsetUnit::codePoints)
        : whole(std::move(text)), caretAt(caret), counting(unit), embedded(std::move(children)) {}

    // The count normally follows from the text in the object's own unit. A set count overrides it,
    // so a test can make the text and its reported length disagree.
    std::optional<Text> text() override {
        if (reads) ++*reads;
        return Text{whole, count.value_or(textLength(whole, counting))};
    }
    std::optional<long> caret() override { return caretAt; }
    // Hands out a copy of the child, so nothing done to it reaches the tree. An offset without an
    // entry gives null, which stands for an object that cannot be read.
    std::unique_ptr<TextObjectReading> embeddedAt(long offset) override {
        const auto found = embedded.find(offset);
        if (found == embedded.end()) return nullptr;
        return std::make_unique<FakeTextObject>(found->second);
    }
    TextOffsetUnit unit() const override { return counting; }
};

// Firefox's and Chromium's editable area of three <div> paragraphs: the root holds one U+FFFC
// per paragraph and puts its caret on the paragraph that holds it.
FakeTextObject paragraphs(const std::string& second, long caretInSecond) {
    // The root's caret 1 is the offset of the second U+FFFC. The other two children have no caret,
    // so following the caret down leads to the second paragraph alone.
    return FakeTextObject(object + object + object, 1,
                          {{0, FakeTextObject("alpha one", -1)},
                           {1, FakeTextObject(second, caretInSecond)},
                           {2, FakeTextObject("gamma", -1)}});
}

}  // namespace

TEST(FieldTextReading, ReadsAsTheCapturePathDoes) {
    struct Case {
        const char* name;
        FakeTextObject field;
        FieldText expected;
    };
    // In code points, "Say HI " ends at 7, the emoji at 8, the padding at 9 and " wow" at 13. The
    // caret 13 therefore counts the padding that the expected text leaves out.
    const std::string area = "Say HI " + thumb + padding + " wow" + " now";
    // Expected texts frame an embedded object's content with a U+FFFC on both sides, while the
    // part before the caret starts at the object that holds it. In the Qt case 6 is 3 for "Qt ", 2
    // for the emoji and 1 for the space; read as code points it would take in the "f" as well.
    const std::vector<Case> cases{
        {"Gecko's padding after an emoji is not text",
         FakeTextObject(area, 13),
         {"Say HI " + thumb + " wow now", "Say HI " + thumb + " wow"}},
        {"the caret's paragraph of an editable area, not its root",
         paragraphs("BETA two", 4),
         {object + "alpha one" + object + object + "BETA two" + object + object + "gamma" + object,
          "BETA"}},
        {"Qt counts UTF-16 units",
         FakeTextObject("Qt " + thumb + " five", 6, {}, TextOffsetUnit::utf16CodeUnits),
         {"Qt " + thumb + " five", "Qt " + thumb + " "}},
        {"an inline object that does not hold the caret",
         FakeTextObject("see " + object + " here", 4, {{4, FakeTextObject("link", -1)}}),
         {"see " + object + "link" + object + " here", "see "}},
    };
    // Copied, not const, because reading a text object calls its non-const methods.
    for (auto c : cases) {
        EXPECT_EQ(readFieldText(c.field), std::optional<FieldText>(c.expected)) << c.name;
    }
}

TEST(FieldTextReading, AnythingUnreadableGivesNothing) {
    // Readable text is not enough: without a caret anywhere there is no text before it to compare.
    FakeTextObject noCaret("text", -1);
    EXPECT_FALSE(readFieldText(noCaret));
    // The caret's own paragraph is readable here, yet a partial reading is refused too.
    FakeTextObject lostParagraph(object + object, 1, {{1, FakeTextObject("beta", 2)}});
    EXPECT_FALSE(readFieldText(lostParagraph)) << "the first paragraph cannot be read";
    // Four code points reported as 9: offsets into such a text cannot be relied on.
    FakeTextObject wrongCount("text", 2);
    wrongCount.count = 9;
    EXPECT_FALSE(readFieldText(wrongCount));
    // A document of more objects than the bound is not read whole.
    std::map<long, FakeTextObject> many;
    std::string roots;
    for (long i = 0; i < 20; ++i) {
        roots += object;
        many.emplace(i, FakeTextObject("p", -1));
    }
    // Root caret 0 points at the first paragraph, whose own caret is set next, so the object bound
    // is the one thing left that can refuse the reading.
    FakeTextObject big(roots, 0, many);
    big.embedded.at(0).caretAt = 1;
    // The root and its 20 paragraphs make 21 objects: a bound of 21 just admits them and 20 does
    // not.
    EXPECT_TRUE(readFieldText(big, {8, 21}));
    EXPECT_FALSE(readFieldText(big, {8, 20}));
}

TEST(PasteCheck, FailedOnlyWhereTheFieldStillShowsWhatItShowedBefore) {
    // The state with "hello" selected: the paste replaces it and leaves " now" behind the caret.
    const FieldText before{"Say hello now", "Say "};
    struct Case {
        const char* name;
        std::string pasted;
        std::optional<FieldText> before, now;
        PasteCheck expected;
    };
    // The verdict notShown needs two readings that are equal; a missing reading, or a change that
    // does not show the pasted text, gives unknown. The last line of "HI\n" is empty and would
    // match before any caret, so the unchanged field has to decide there.
    const std::vector<Case> cases{
        {"last line before the caret", "HI", before, FieldText{"Say HI now", "Say HI"},
         PasteCheck::shown},
        {"CRLF pasted, LF shown", "one\r\ntwo", before, FieldText{"Say one\ntwo now", "one\ntwo"},
         PasteCheck::shown},
        {"a lone CR pasted", "one\rtwo", before, FieldText{"Say one\ntwo now", "Say one\ntwo"},
         PasteCheck::shown},
        {"a line separator pasted, Qt's paragraph separator shown", "one\xE2\x80\xA8two", before,
         FieldText{"Say one\xE2\x80\xA9two now", "Say one\xE2\x80\xA9two"}, PasteCheck::shown},
        {"Writer's paragraph of the last line", "one\ntwo", before, FieldText{"two now", "two"},
         PasteCheck::shown},
        {"read-only: nothing changed", "HI", before, before, PasteCheck::notShown},
        {"read-only, a pasted text ending in a line break", "HI\n", before, before,
         PasteCheck::notShown},
        {"changed otherwise (spaces made non-breaking)", "H  I", before,
         FieldText{"Say H\xC2\xA0 I now", "Say H\xC2\xA0 I"}, PasteCheck::unknown},
        {"nothing read before", "HI", std::nullopt, before, PasteCheck::unknown},
        {"nothing read now", "HI", before, std::nullopt, PasteCheck::unknown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(judgePaste(c.pasted, c.before, c.now), c.expected) << c.name;
    }
}

// The user's clipboard comes back whole where the paste shows in the field, and the rewrite
// is left on the clipboard only where the field did not take it.
TEST(PasteReplaceStrategy, APasteIntoAnEditableAreaOfParagraphsIsNoFailure) {
    const std::vector<PasteboardItem> userClipboard{
        {{"text/plain", "caf\xC3\xA9 " + QByteArray::fromStdString(thumb) + "\n"},
         {"text/html", "<i>x</i>"}}};
    // The selection runs from the second paragraph into the third, so the paste moves the caret to
    // another paragraph.
    const auto selection =
        CapturedSelection::unchecked("beta two\ngam", ReplacementHandle::unavailable(),
                                     CaptureContext{"Firefox", "firefox-esr"});
    const std::string rewrite = "BETA " + thumb + "\nG\xC3\xA9";
    for (const bool readOnly : {false, true}) {
        auto board = std::make_shared<FakeBoard>();
        auto keys = std::make_shared<FakeSynthesizer>();
        keys->board = board.get();
        board->items = userClipboard;
        // Activation succeeds and the front application equals the selection's source, so each run
        // gets as far as the keystroke and the field check.
        auto paste = std::make_shared<PasteReplaceStrategy>(
            keys, board, [](const auto&) { return true; },
            [] { return std::optional<std::string>("firefox-esr"); }, 0.12, 0.02, 15,
            RecordingSleep().function());
        // The strategy reads before and after the paste; whether a keystroke was sent tells the
        // two apart. Caret 6 is 5 for "BETA " and 1 for the emoji, just before the padding.
        paste->readField = [&]() -> std::optional<FieldText> {
            FakeTextObject shown = keys->sent.empty() || readOnly
                                       ? paragraphs("beta two", 4)
                                       : paragraphs("BETA " + thumb + padding, 6);
            // The rewrite's last line starts the third paragraph, which holds the caret.
            if (!keys->sent.empty() && !readOnly) {
                // The second paragraph still reports a caret, but the root's caret decides which
                // paragraph is followed.
                shown.caretAt = 2;
                // Caret 2 counts "G" and the accented letter as code points, though they take
                // three bytes. The text before it equals the rewrite's last line.
                shown.embedded.at(2) = FakeTextObject("G\xC3\xA9mma", 2);
            }
            return readFieldText(shown);
        };
        // The second argument is the fallback: it puts the rewrite on the clipboard when the paste
        // strategy reports no success.
        const ReplacementCoordinator chain{
            {paste}, [&](const std::string& text) { copyTextKeepingOtherFormats(*board, text); }};
        const auto outcome = run(chain.replace(rewrite, selection));
        if (readOnly) {
            EXPECT_TRUE(outcome.isCopiedToClipboard());
            EXPECT_EQ(run(board->plainText()).valueOr(std::nullopt),
                      std::optional<std::string>(rewrite));
        } else {
            EXPECT_TRUE(outcome.asReplaced()) << "a paste that worked was reported as failed";
            EXPECT_EQ(board->items, userClipboard);
        }
    }
}
