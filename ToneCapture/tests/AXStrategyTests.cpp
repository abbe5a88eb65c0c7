/*
 * Runs the accessibility capture and replace strategies against a fake that stands in for the
 * focused element, and checks the answers they give. Two helpers build a strategy around the fake
 * and run its coroutine to an answer. Answers have three outcomes: a value, an ok answer holding
 * nothing, and an error. Each test sets the fake's fields before the call, since these decide the
 * outcome.
 */
#include "ToneCapture/AXStrategies.h"

#include "Fakes.h"

#include <gtest/gtest.h>

using namespace tone;
using namespace tone::test;

namespace {

const CaptureContext notes{"Notes", "org.example.Notes"};

// Uses EXPECT because ASSERT cannot return from a function with a result. A failed answer is
// recorded here and then looks like an empty one to the caller.
std::optional<CapturedSelection> captureFrom(const std::shared_ptr<FakeAX>& ax) {
    AXCaptureStrategy strategy(ax, [] { return std::optional<CaptureContext>(notes); });
    auto answer = run(strategy.capture());
    EXPECT_TRUE(answer.ok());
    return answer.ok() ? answer.value() : std::nullopt;
}

}  // namespace

TEST(AXCaptureStrategy, ReadsTheFocusedSelectionWithItsElementAndSource) {
    auto ax = std::make_shared<FakeAX>();
    ax->selection = "hello there";
    const auto captured = captureFrom(ax);
    ASSERT_TRUE(captured);
    EXPECT_EQ(captured->text, "hello there");
    EXPECT_TRUE(captured->hasAccessibilityHandle());
    EXPECT_EQ(captured->sourceApp, notes);
}

TEST(AXCaptureStrategy, NoOrBlankSelectionLetsTheNextStrategyTry) {
    auto ax = std::make_shared<FakeAX>();
    EXPECT_FALSE(captureFrom(ax));
    ax->selection = "   ";
    EXPECT_FALSE(captureFrom(ax));
}

TEST(AXCaptureStrategy, ReaderErrorsReachTheChain) {
    auto ax = std::make_shared<FakeAX>();
    ax->readError = CaptureError::accessibilityDenied();
    // Built directly, since captureFrom would count the expected error as a test failure.
    AXCaptureStrategy strategy(ax, [] { return std::optional<CaptureContext>(); });
    auto answer = run(strategy.capture());
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), CaptureError::accessibilityDenied());
}

namespace {

// The fake serves as both constructor arguments. `captured` is the text remembered from the
// capture, while ax->selection is what the field holds now; tests make them differ to imitate a
// moved selection.
ReplacementAnswer replaceIn(const std::shared_ptr<FakeAX>& ax, const std::string& text, const std::string& captured) {
    AXReplaceStrategy strategy(ax, ax);
    return run(strategy.replace(text, CapturedSelection::unchecked(
                                          captured, ReplacementHandle::accessibility(*ax->element), notes)));
}

}  // namespace

TEST(AXReplaceStrategy, RecordsTheUndoRangeInTheToolkitsUnit) {
    struct Case {
        TextOffsetUnit unit;
        long expectedLength;
    };
    // The emoji lies beyond U+FFFF, so "Hello " plus it is 6 + 2 = 8 UTF-16 units but 6 + 1 = 7
    // code points.
    for (const auto& [unit, expectedLength] : {Case{TextOffsetUnit::utf16CodeUnits, 8}, Case{TextOffsetUnit::codePoints, 7}}) {
        auto ax = std::make_shared<FakeAX>();
        ax->selection = "word";
        ax->range = TextRange{10, 4};
        ax->unit = unit;
        auto answer = replaceIn(ax, "Hello \xF0\x9F\x98\x80", "word");
        ASSERT_TRUE(answer.ok() && answer.value());
        EXPECT_EQ(answer.value()->strategy, "accessibility");
        EXPECT_EQ(answer.value()->undo, UndoToken::accessibility({*ax->element}, 10, expectedLength, "word"));
        EXPECT_EQ(ax->written, std::vector<std::string>{"Hello \xF0\x9F\x98\x80"});
    }
}

TEST(AXReplaceStrategy, FallsBackToAKeystrokeTokenWhenTheRangeCannotBeRead) {
    auto ax = std::make_shared<FakeAX>();
    ax->selection = "word";
    ax->rangeFails = true;
    auto answer = replaceIn(ax, "new", "word");
    ASSERT_TRUE(answer.ok() && answer.value());
    EXPECT_EQ(answer.value()->undo, UndoToken::keystroke(notes));
}

TEST(AXReplaceStrategy, AnswersNothingWithoutWritingWhenItCannotReplaceSafely) {
    auto ax = std::make_shared<FakeAX>();
    ax->selection = "word";
    AXReplaceStrategy strategy(ax, ax);
    // The selected text still matches here, so only the unavailable handle can cause the empty
    // answer.
    auto pasted = run(strategy.replace("new", CapturedSelection::unchecked("word", ReplacementHandle::unavailable(), notes)));
    EXPECT_TRUE(pasted.ok() && !pasted.value());

    ax->selection = "another selection";  // the user selected something else since the capture
    auto changed = replaceIn(ax, "new", "word");
    EXPECT_TRUE(changed.ok() && !changed.value());
    // Covers both cases above, as they share one fake.
    EXPECT_TRUE(ax->written.empty());

    // Matches the captured text again, leaving the refused write as the only obstacle.
    ax->selection = "word";
    ax->acceptsWrite = false;
    auto refused = replaceIn(ax, "new", "word");
    EXPECT_TRUE(refused.ok() && !refused.value());
}
