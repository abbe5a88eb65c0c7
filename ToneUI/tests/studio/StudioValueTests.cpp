// The studio's plain values: attempts, the quick-choice split, placement, the lifetime rule,
// and what the strip and the action bar show.

#include "ToneUI/studio/AttemptHistory.h"
#include "ToneUI/studio/QuickChoice.h"
#include "ToneUI/studio/StudioCopy.h"
#include "ToneUI/studio/StudioPlacement.h"
#include "ToneUI/studio/StudioPresentation.h"

#include "StudioTestSupport.h"

using namespace tone;
using namespace tone::testing;

// The label shows the index plus one, then the count, which is why an empty history reads "1 / 0".
TEST(AttemptHistoryTest, EmptyRecordStepAndTruncate) {
    AttemptHistory history;
    EXPECT_EQ(history.count(), 0);
    EXPECT_FALSE(history.current());
    EXPECT_FALSE(history.canNavigate() || history.canGoBack() || history.canGoForward());
    EXPECT_EQ(history.label(), "1 / 0");

    history.record("a");
    EXPECT_EQ(history.label(), "1 / 1");
    EXPECT_FALSE(history.canNavigate());
    history.record("b");
    history.record("c");
    EXPECT_EQ(history.label(), "3 / 3");
    // Already at the last attempt, so the index stays at 2.
    history.goForward();
    EXPECT_EQ(history.index, 2);
    history.goBack();
    history.goBack();
    // Two steps reach the first attempt, and this third one has to stop at index 0.
    history.goBack();
    EXPECT_EQ(history.index, 0);
    EXPECT_EQ(history.current(), "a");
    EXPECT_TRUE(history.canGoForward());
    history.goForward();
    // The index is 1 here, so recording keeps a and b, drops c and moves to the new last entry.
    history.record("d");  // after stepping back to b: c is dropped
    EXPECT_EQ(history.attempts, (std::vector<std::string>{"a", "b", "d"}));
    EXPECT_EQ(history.label(), "3 / 3");
    history.goBack();
    history.goBack();
    // Two steps back from d land on a, so both b and d are dropped in favour of e.
    history.record("e");
    EXPECT_EQ(history.attempts, (std::vector<std::string>{"a", "e"}));
    EXPECT_EQ(history.label(), "2 / 2");
    history.reset();
    EXPECT_EQ(history, AttemptHistory{});
}

namespace {
// A minimal item type. The split gets the id through a function, so it needs no fixed member name.
struct Item {
    std::string id;
    std::string name;
    bool operator==(const Item&) const = default;
};
std::vector<std::string> names(const std::vector<Item>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.name);
    return out;
}
}  // namespace

TEST(QuickChoiceTest, SplitsFavouritesFromTheRest) {
    const std::vector<Item> items{{"a", "A"}, {"b", "B"}, {"c", "C"}, {"d", "D"},
                                  {"e", "E"}, {"f", "F"}, {"g", "G"}};
    // Two items share the id "a" under different names, which shows which of them is picked and
    // what becomes of the other.
    const auto twin = std::vector<Item>{{"a", "A1"}, {"b", "B"}, {"a", "A2"}};
    struct Case {
        const char* name;
        std::vector<Item> items;
        std::vector<std::string> favorites;
        std::size_t limit;
        std::vector<std::string> quick;
        std::vector<std::string> rest;
    };
    // Quick choices follow the order of the favourites and the rest keeps the order of the items.
    // With limit 4, f, a, x, e, c, b, g gives F, A, E, C: the unknown x uses up no place, and b
    // and g fall back into the rest. The rest leaves out items by id, so when A1 is quick its twin
    // A2 appears in neither list. A favourite listed twice is shown twice.
    const std::vector<Case> cases{
        {"no favourites", items, {}, 4, {}, {"A", "B", "C", "D", "E", "F", "G"}},
        {"unknown favourites skipped",
         items,
         {"x", "c", "y"},
         4,
         {"C"},
         {"A", "B", "D", "E", "F", "G"}},
        {"six favourites, limit 4",
         items,
         {"f", "a", "x", "e", "c", "b", "g"},
         4,
         {"F", "A", "E", "C"},
         {"B", "D", "G"}},
        {"limit 0", items, {"a"}, 0, {}, {"A", "B", "C", "D", "E", "F", "G"}},
        {"no items", {}, {"a"}, 4, {}, {}},
        {"twin ids in quick", twin, {"a"}, 4, {"A1"}, {"B"}},
        {"twin ids in rest", twin, {"b"}, 4, {"B"}, {"A1", "A2"}},
        {"repeated favourite", items, {"b", "b"}, 4, {"B", "B"}, {"A", "C", "D", "E", "F", "G"}},
    };
    for (const auto& c : cases) {
        const auto split = QuickChoice<Item>::make(c.items, c.favorites, c.limit,
                                                   [](const Item& item) { return item.id; });
        EXPECT_EQ(names(split.quick), c.quick) << c.name;
        EXPECT_EQ(names(split.rest), c.rest) << c.name;
    }
}

// Coordinates grow upwards and the origin is the panel's bottom left corner, so "below" means
// subtracting the height and a gap of 10.
TEST(StudioPlacementTest, BelowAboveAndClamped) {
    // The two rectangles differ, which shows that the margin of 12 is measured from the second
    // one: its bottom at 40 gives a lowest origin of 52.
    const BubblePlacement::Screen big{{0, 0, 1920, 1080}, {0, 40, 1920, 1010}};
    const BubblePlacement::Screen side{{1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}};
    const Size panel{640, 340};
    struct Case {
        const char* name;
        std::optional<Rect> selection;
        Point pointer;
        Size size;
        std::vector<BubblePlacement::Screen> screens;
        Point expected;
    };
    // Below a selection at 600, a panel 340 high starts at 600 - 340 - 10 = 250. At 100 that would
    // be -250, so it goes above instead, at 100 + 20 + 10 = 130. A height of 950 fits neither way,
    // since 130 + 950 passes the top at 1050, and the origin is held at 52. Sideways the limit is
    // 1920 - 640 - 12 = 1268, and a panel too wide for both margins keeps the left one.
    const std::vector<Case> cases{
        {"middle: top edge 10 below the selection",
         Rect{500, 600, 200, 20},
         {},
         panel,
         {big},
         {500, 600 - 340 - 10}},
        {"near the bottom, room above", Rect{500, 100, 200, 20}, {}, panel, {big}, {500, 130}},
        {"near the bottom, no room above: pushed up to the margin",
         Rect{500, 100, 200, 20},
         {},
         Size{640, 950},
         {big},
         {500, 52}},
        {"wider than the frame: left margin wins",
         Rect{500, 600, 200, 20},
         {},
         Size{2000, 340},
         {big},
         {12, 250}},
        {"right edge clamped", Rect{1800, 600, 50, 20}, {}, panel, {big}, {1920 - 640 - 12, 250}},
        {"no bounds: under the pointer", std::nullopt, {300, 700}, panel, {big}, {300, 350}},
        {"second screen holds the anchor",
         Rect{2000, 500, 50, 20},
         {},
         panel,
         {big, side},
         {2000, 150}},
        {"anchor on no screen: the first clamps",
         Rect{-900, 600, 50, 20},
         {},
         panel,
         {big, side},
         {12, 250}},
        {"no screens: unclamped", Rect{-900, 600, 50, 20}, {}, panel, {}, {-900, 250}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StudioPlacement::origin(c.selection, c.pointer, c.size, c.screens), c.expected)
            << c.name;
}

// Blank text, including a no-break space, counts as no new selection and keeps the studio open.
// Other text is compared exactly, so one trailing space is enough to close it.
TEST(StudioLifetimeTest, ANewSelectionClosesOnlyWhenItIsOtherText) {
    const StudioLifetime lifetime{"Hello there"};
    EXPECT_FALSE(lifetime.shouldClose(""));
    EXPECT_FALSE(lifetime.shouldClose(" \n\t\u00a0"));
    EXPECT_FALSE(lifetime.shouldClose("Hello there"));
    EXPECT_TRUE(lifetime.shouldClose("Hello there "));
    EXPECT_TRUE(lifetime.shouldClose("Other"));
    // Only the presence of a source application decides here.
    EXPECT_TRUE(StudioLifetime::canReplace(CaptureContext{"Mail", "mail"}));
    EXPECT_FALSE(StudioLifetime::canReplace(std::nullopt));
}

// The first flag is off only while generating. The fourth needs both a finished result and a
// source to replace in, and a failed result counts as finished. The help text depends on the
// source alone, so generating with a source disables the fourth flag without an explanation.
TEST(StudioActionsTest, EnabledStates) {
    const auto failed = StudioResult::failed(TransformError::nothingSelected());
    const std::string why(StudioCopy::replaceUnavailableHelp);
    struct Case {
        StudioResult result;
        bool canReplace;
        StudioPresentation::Actions expected;
    };
    const std::vector<Case> cases{
        {StudioResult::ready(), true, {true, true, true, true, ""}},
        {StudioResult::ready(), false, {true, true, true, false, why}},
        {StudioResult::generating(), true, {false, true, true, false, ""}},
        {StudioResult::generating(), false, {false, true, true, false, why}},
        {failed, true, {true, true, true, true, ""}},
        {failed, false, {true, true, true, false, why}},
    };
    // These cases have no names, so the index tells which one failed.
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(StudioPresentation::actions(cases[i].result, cases[i].canReplace),
                  cases[i].expected)
            << "case " << i;
}

namespace {
// Gives the strip tests the fixture's arguments and session under a suite name of their own.
class StudioStripTest : public StudioFixture {};
}  // namespace

TEST_F(StudioStripTest, SixWays) {
    ConversationContext blank;
    // A turn of spaces only: there is a context in use, but it has no text to show.
    blank.turns.push_back(ContextTurn(Speaker::me(), "  ", 0.9));
    const std::string refusal = "Screen Recording permission is missing";
    using Strip = StudioPresentation::Strip;
    struct Case {
        const char* name;
        std::optional<ConversationContext> context;
        std::optional<ContextDecision> refusal;
        bool drop;
        std::optional<Strip> expected;
    };
    // Text from the conversation wins over a refusal. Without text the refusal is shown, and the
    // flag tells whether a context was captured at all. With neither there is no strip, and
    // dropping the context hides it even when both are present.
    const std::vector<Case> cases{
        {"turns", conversationOf("Hi?"), ContextDecision::capture, false, Strip{true, "Sam: Hi?"}},
        {"in use, no text, refusal", blank, ContextDecision::screenRecordingDenied, false,
         Strip{true, refusal}},
        {"in use, no text, no refusal", blank, std::nullopt, false, std::nullopt},
        {"none captured, refusal", std::nullopt, ContextDecision::screenRecordingDenied, false,
         Strip{false, refusal}},
        {"none captured, no refusal", std::nullopt, std::nullopt, false, std::nullopt},
        {"dropped", conversationOf("Hi?"), ContextDecision::capture, true, std::nullopt},
    };
    for (const auto& c : cases) {
        auto a = arguments();
        a.capturedContext = c.context;
        a.contextRefusal = c.refusal;
        // The model is never started, so the strip depends only on the arguments and on the drop.
        auto model = makeModel(a);
        if (c.drop) model->dropContext();
        EXPECT_EQ(StudioPresentation::strip(*model), c.expected) << c.name;
    }
}
