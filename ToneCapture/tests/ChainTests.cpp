/*
 * Runs the capture and replacement chains on scripted strategies, so that each case fixes what a
 * strategy answers and compares the one outcome a coordinator makes of it. Capture cases build a
 * list of scripted strategies and pass it through captureWith; replacement cases hand a
 * coordinator a callback that notes the text falling back to the clipboard. The remaining tests
 * pin down blank selections and the equality rules on which those comparisons rest. No desktop
 * session is needed.
 */
#include "Fakes.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tone;
using namespace tone::test;

namespace {

// The mode picks the answer. detail_ is the selected text in select mode and the error message in
// fail and throws; the other modes ignore it.
struct ScriptedCapture final : TextCapturing {
    enum class Mode { select, nothing, fail, denied, throws };
    ScriptedCapture(std::string name, Mode mode, std::string detail = {})
        : name_(std::move(name)), mode_(mode), detail_(std::move(detail)) {}
    std::string name() const override { return name_; }
    QCoro::Task<CaptureAnswer> capture() override {
        ++asked;
        switch (mode_) {
        case Mode::select:
            co_return CapturedSelection::make(detail_, ReplacementHandle::unavailable(), std::nullopt);
        case Mode::nothing:
            co_return std::optional<CapturedSelection>{};
        case Mode::fail:
            co_return Failure{CaptureError::systemFailure(detail_)};
        case Mode::denied:
            co_return Failure{CaptureError::accessibilityDenied()};
        case Mode::throws:
            // Inside a coroutine the exception is kept in the task and thrown again where it is
            // awaited, so the coordinator meets it there.
            throw std::runtime_error(detail_);
        }
        // Each case above has left already; this answers for a value outside the enum, since
        // running off the end of this coroutine would be undefined.
        co_return std::optional<CapturedSelection>{};
    }
    int asked = 0;

private:
    std::string name_;
    Mode mode_;
    std::string detail_;
};

using Mode = ScriptedCapture::Mode;

CaptureOutcome captureWith(std::vector<std::shared_ptr<TextCapturing>> strategies) {
    return run(CaptureCoordinator{std::move(strategies)}.capture());
}

std::shared_ptr<ScriptedCapture> scripted(Mode mode, std::string detail = {}, std::string name = "s") {
    return std::make_shared<ScriptedCapture>(std::move(name), mode, std::move(detail));
}

}  // namespace

TEST(CaptureCoordinator, CondensesStrategyAnswers) {
    EXPECT_EQ(captureWith({}), CaptureOutcome::nothingSelected());
    // A failure is not hidden by a later strategy that finds nothing; of two failures the later
    // one is reported.
    EXPECT_EQ(captureWith({scripted(Mode::fail, "A"), scripted(Mode::nothing)}),
              CaptureOutcome::failed(CaptureError::systemFailure("A")));
    EXPECT_EQ(captureWith({scripted(Mode::fail, "A"), scripted(Mode::fail, "B")}),
              CaptureOutcome::failed(CaptureError::systemFailure("B")));
    // A later success drops the earlier failure, and the outcome carries the name of the strategy
    // that succeeded.
    EXPECT_EQ(captureWith({scripted(Mode::fail, "A"), scripted(Mode::select, "hello", "pasteboard")}),
              CaptureOutcome::captured(CapturedSelection::unchecked("hello", {}, std::nullopt), "pasteboard"));
    EXPECT_EQ(captureWith({scripted(Mode::throws, "boom")}),
              CaptureOutcome::failed(CaptureError::systemFailure("boom")));
    EXPECT_EQ(captureWith({scripted(Mode::nothing), scripted(Mode::nothing)}), CaptureOutcome::nothingSelected());
}

TEST(CaptureCoordinator, StopsAtOnceWhenAccessibilityIsDenied) {
    // Would deliver text if asked, so a count of zero proves that the chain ended at the denial.
    auto second = scripted(Mode::select, "text");
    EXPECT_EQ(captureWith({scripted(Mode::denied), second}), CaptureOutcome::failed(CaptureError::accessibilityDenied()));
    EXPECT_EQ(second->asked, 0);
}

TEST(CapturedSelection, WhitespaceOnlyIsNoSelectionButSpacesAroundAWordAreKept) {
    EXPECT_FALSE(CapturedSelection::make("   \n", ReplacementHandle::unavailable(), std::nullopt));
    // Blankness decides whether there is a selection, but the text is stored untrimmed.
    const auto word = CapturedSelection::make("  word ", ReplacementHandle::unavailable(), std::nullopt);
    ASSERT_TRUE(word);
    EXPECT_EQ(word->text, "  word ");
}

// a and b differ just in the source application, b and c just in the strategy, which does count.
TEST(CaptureOutcome, CapturedOutcomesIgnoreTheSourceApplication) {
    const auto a = CaptureOutcome::captured(
        CapturedSelection::unchecked("t", {}, CaptureContext{"Mail", "org.gnome.Evolution"}), "accessibility");
    const auto b = CaptureOutcome::captured(CapturedSelection::unchecked("t", {}, std::nullopt), "accessibility");
    const auto c = CaptureOutcome::captured(CapturedSelection::unchecked("t", {}, std::nullopt), "pasteboard");
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a == c);
}

namespace {

struct ScriptedReplace final : TextReplacing {
    enum class Mode { record, nothing, fail, denied, throws };
    ScriptedReplace(std::string name, Mode mode) : name_(std::move(name)), mode_(mode) {}
    std::string name() const override { return name_; }
    QCoro::Task<ReplacementAnswer> replace(std::string, CapturedSelection selection) override {
        switch (mode_) {
        case Mode::record:
            // Name and source application go into the record, so the outcome shows which strategy
            // won and which selection reached it.
            co_return std::optional<ReplacementRecord>{ReplacementRecord{name_, UndoToken::keystroke(selection.sourceApp)}};
        case Mode::nothing:
            co_return std::optional<ReplacementRecord>{};
        case Mode::fail:
            co_return Failure{CaptureError::systemFailure("x")};
        case Mode::denied:
            co_return Failure{CaptureError::accessibilityDenied()};
        case Mode::throws:
            throw std::runtime_error("boom");
        }
        co_return std::optional<ReplacementRecord>{};
    }

private:
    std::string name_;
    Mode mode_;
};

}  // namespace

TEST(ReplacementCoordinator, FirstRecordWinsAndEveryFailureEndsOnTheClipboard) {
    using R = ScriptedReplace::Mode;
    const auto selection = CapturedSelection::unchecked("old", {}, CaptureContext{"Notes", "notes"});
    std::vector<std::string> clipboard;
    const auto coordinator = [&](std::vector<std::shared_ptr<TextReplacing>> chain) {
        return ReplacementCoordinator{std::move(chain), [&](const std::string& text) { clipboard.push_back(text); }};
    };

    EXPECT_EQ(run(coordinator({}).replace("new", selection)), ReplacementOutcome::copiedToClipboard());
    // Unlike in the capture chain, a denial does not end this one: the paste strategy is still
    // asked.
    const auto pasted = run(coordinator({std::make_shared<ScriptedReplace>("accessibility", R::denied),
                                         std::make_shared<ScriptedReplace>("paste", R::record)})
                                .replace("new", selection));
    EXPECT_EQ(pasted, ReplacementOutcome::replaced(
                          ReplacementRecord{"paste", UndoToken::keystroke(CaptureContext{"Notes", "notes"})}));
    EXPECT_EQ(run(coordinator({std::make_shared<ScriptedReplace>("accessibility", R::nothing),
                               std::make_shared<ScriptedReplace>("paste", R::throws),
                               std::make_shared<ScriptedReplace>("other", R::fail)})
                      .replace("new", selection)),
              ReplacementOutcome::copiedToClipboard());
    // One copy from the empty chain and one from the chain that failed throughout; the successful
    // paste added none.
    EXPECT_EQ(clipboard, (std::vector<std::string>{"new", "new"}));
}

TEST(UndoToken, Equality) {
    EXPECT_EQ(ReplacementOutcome::copiedToClipboard().undoToken(), UndoToken::none());
    EXPECT_FALSE(UndoToken::keystroke(std::nullopt) == UndoToken::keystroke(CaptureContext{"A", "a"}));
    // Two handles made with the same number count as one element, so tokens are not compared by
    // pointer.
    const AXElement first = std::make_shared<FakeElement>(7);
    const AXElement sameElementOtherHandle = std::make_shared<FakeElement>(7);
    EXPECT_EQ(UndoToken::accessibility({first}, 3, 4, "orig"), UndoToken::accessibility({sameElementOtherHandle}, 3, 4, "orig"));
    EXPECT_FALSE(UndoToken::accessibility({first}, 3, 4, "orig") ==
                 UndoToken::accessibility({std::make_shared<FakeElement>(8)}, 3, 4, "orig"));
}
