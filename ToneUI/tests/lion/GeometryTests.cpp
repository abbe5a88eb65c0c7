/*
 * Pins the lion's geometry and timing to literal numbers: panel sizes, hit tests on menu rows and
 * buttons, placement beside a selection, and animation durations. Placement works in a space whose
 * y grows upward, so accessibility rectangles are converted into it first and the chosen origin is
 * turned back into a Qt window position; the two-screen test follows that whole path. The
 * reduce-motion override is shared state, which its test clears at the end.
 */
#include "ToneUI/lion/BubbleMotion.h"
#include "ToneUI/lion/BubblePlacement.h"
#include "ToneUI/lion/DesktopCoordinates.h"
#include "ToneUI/lion/LionMetrics.h"
#include "ToneUI/lion/ReduceMotion.h"

#include "LionTestSupport.h"

using namespace tone;
using namespace tone::testing;

namespace {

LionMenuRow toneRow(const char* id) {
    return {LionMenuRow::Rewrite{makeTone(id), std::nullopt}, id, "🙂", id};
}

// Ids run from "a" by index, so three rows are a, b and c; Expand, when asked for, comes last.
std::vector<LionMenuRow> toneRows(int count, bool withExpand) {
    std::vector<LionMenuRow> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back(toneRow(std::string(1, static_cast<char>('a' + i)).c_str()));
    if (withExpand) rows.push_back(LionMenuBuilder::expandRow());
    return rows;
}

}  // namespace

TEST(LionMetrics, PanelSizes) {
    const auto menu = toneRows(5, true);
    // The menu's 246 is 49 above the first row, five rows of 30, a gap of 11 before Expand,
    // Expand's own 30 and 6 at the bottom.
    const std::vector<std::pair<LionState, Size>> cases{
        {LionState::menu(menu, RiskState::measuring()), {216, 246}},
        {LionState::working(makeTone("a")), {26, 26}},
        {LionState::receipt(ReceiptState::nothingSelected), {320, 36}},
        {LionState::failed(TransformError::cancelled()), {320, 52}},
        {LionState::notReady(ProviderReadiness::needsAccessibility()), {26, 26}},
        {LionState::explaining(ProviderReadiness::needsAccessibility()), {320, 84}},
        {LionState::idle(), {26, 26}},
        {LionState::hidden(), {0, 0}},
    };
    for (const auto& [state, size] : cases) EXPECT_EQ(LionMetrics::size(state), size);
}

TEST(LionMetrics, MenuHeights) {
    // Four languages and the Back row make five rows of 30, so the height is 49 + 150 + 6 = 205.
    auto submenu = LionMenuBuilder::languageRows(
        makeTone("t", "T", true),
        {LanguageCode("de"), LanguageCode("fr"), LanguageCode("es"), LanguageCode("it")});
    // Without rows 49 + 6 = 55 remains. Three rows with Expand give 55 + 90 + 11 + 30 = 186;
    // without Expand its gap goes too, which leaves 145.
    EXPECT_EQ(LionMetrics::menuHeight({}), 55);
    EXPECT_EQ(LionMetrics::menuHeight(toneRows(0, true)), 85) << "Expand alone has no separator";
    EXPECT_EQ(LionMetrics::menuHeight(toneRows(3, true)), 186);
    EXPECT_EQ(LionMetrics::menuHeight(toneRows(3, false)), 145);
    EXPECT_EQ(LionMetrics::menuHeight(submenu), 205) << "Back adds no separator";
    EXPECT_EQ(LionMetrics::firstRowTop, 49);
}

// Rows are half-open bands of 30: a covers 49 up to but not including 79, and c ends at 139. The
// separator from 139 to 150 hits nothing, so Expand covers 150 to 180. The same numbers make up
// menuHeight, so a change to one must be made in both.
TEST(LionMetrics, RowHitTestsAtEveryEdge) {
    const auto rows = toneRows(3, true);  // a, b, c, Expand
    const std::vector<std::pair<double, std::optional<std::string>>> cases{
        {20, std::nullopt},
        {48.9, std::nullopt},
        {49, "a"},
        {78.9, "a"},
        {79, "b"},
        {138.9, "c"},
        {139, std::nullopt},
        {145, std::nullopt},
        {149.9, std::nullopt},
        {150, "expand"},
        {179.9, "expand"},
        {180, std::nullopt},
    };
    for (const auto& [y, id] : cases) {
        const auto row = LionMetrics::row(y, rows);
        EXPECT_EQ(row ? std::optional(row->id) : std::nullopt, id) << "y = " << y;
    }
    EXPECT_EQ(LionMetrics::row(49, toneRows(0, true))->id, "expand")
        << "no separator above a lone Expand";
    EXPECT_FALSE(LionMetrics::row(49, {}));
}

TEST(LionMetrics, ReceiptButtonsAndTheExplainingAction) {
    // The button covers x from 240 up to but not including 314. The same x on the other receipt
    // hits nothing.
    for (double x : {240.0, 313.9})
        EXPECT_EQ(LionMetrics::receiptButton(x, ReceiptState::clipboardFallback),
                  ReceiptButton::expand);
    for (double x : {239.9, 314.0, 0.0})
        EXPECT_FALSE(LionMetrics::receiptButton(x, ReceiptState::clipboardFallback));
    for (double x : {0.0, 240.0, 300.0})
        EXPECT_FALSE(LionMetrics::receiptButton(x, ReceiptState::nothingSelected));

    EXPECT_EQ(LionMetrics::explainingActionRect(), (Rect{240, 48, 74, 30}));
    for (Point p : {Point{240, 48}, Point{313.9, 77.9}, Point{250, 60}})
        EXPECT_TRUE(LionMetrics::isOnExplainingAction(p));
    // Each point misses by one edge only: right at 314 = 240 + 74, bottom at 78 = 48 + 30, then
    // just left and just above.
    for (Point p : {Point{314, 50}, Point{250, 78}, Point{239.9, 60}, Point{250, 47.9}})
        EXPECT_FALSE(LionMetrics::isOnExplainingAction(p));
}

TEST(BubblePlacement, FlipAndScreenLookup) {
    // The flipped y is the height less y less the rectangle's own height: 900 - 20 - 30 = 850. A
    // height of zero is accepted and gives -50.
    EXPECT_EQ(BubblePlacement::flip({10, 20, 100, 30}, 900), (Rect{10, 850, 100, 30}));
    EXPECT_EQ(BubblePlacement::flip({10, 20, 100, 30}, 0), (Rect{10, -50, 100, 30}));
    const BubblePlacement::Screen left{{0, 0, 1440, 900}, {0, 0, 1440, 875}};
    const BubblePlacement::Screen right{{1440, 0, 1280, 1024}, {1440, 0, 1280, 1024}};
    // With closed frames x = 1440 would lie on both screens, and the answer would depend on their
    // order in the list.
    EXPECT_EQ(BubblePlacement::screen({1440, 10}, {left, right}), right) << "frames are half-open";
    EXPECT_EQ(BubblePlacement::screen({1439.9, 10}, {left, right}), left);
    EXPECT_EQ(BubblePlacement::screen({-500, -500}, {right, left}), right)
        << "else the first screen";
    EXPECT_FALSE(BubblePlacement::screen({0, 0}, {}));
}

// These rectangles are y-up, so "above" means a larger y. A panel larger than the screen has an
// upper bound below its lower one (1440 - 8 - 2000 is negative), so the lower bound of 8 must win.
TEST(BubblePlacement, OriginsFlipsAndClamps) {
    const BubblePlacement::Screen laptop{{0, 0, 1440, 900}, {0, 0, 1440, 875}};
    const BubblePlacement::Screen docked{{0, 0, 1440, 900}, {0, 25, 1440, 850}};
    struct Case {
        const char* name;
        std::optional<Rect> anchor;
        Point pointer;
        Size size;
        std::vector<BubblePlacement::Screen> screens;
        Point expected;
    };
    // The panel's right edge lines up with the anchor's, 400 + 100 - 216 = 284, and it sits 6
    // above, 280 + 20 + 6 = 306. If its top would pass 875 - 8 = 867 it goes below: 850 - 6 - 216
    // = 628. If neither side fits it is clamped: 867 - 186 = 681. Without an anchor it starts 6
    // right of and above the pointer, so 1435 becomes 1441 and is clamped to 1440 - 8 - 26 = 1406.
    const std::vector<Case> cases{
        {"above the selection", Rect{400, 280, 100, 20}, {}, {216, 216}, {laptop}, {284, 306}},
        {"no room above: below the selection",
         Rect{400, 850, 100, 20},
         {},
         {216, 216},
         {laptop},
         {284, 628}},
        // A paragraph selected across the whole width of a text area at the top of the screen:
        // clamped down, the badge would sit on its first line.
        {"full-width selection at the top: the badge below it",
         Rect{10, 800, 1420, 50},
         {},
         {26, 26},
         {laptop},
         {1404, 768}},
        {"full-width selection lower down: the menu above it",
         Rect{10, 400, 1420, 60},
         {},
         {216, 186},
         {laptop},
         {1214, 466}},
        {"no room above or below: clamped as the screen allows",
         Rect{10, 40, 1420, 800},
         {},
         {216, 186},
         {laptop},
         {1214, 681}},
        {"pointer at the bottom-right corner",
         std::nullopt,
         {1435, 10},
         {26, 26},
         {docked},
         {1406, 33}},
        {"no screens: unclamped", std::nullopt, {1435, 10}, {26, 26}, {}, {1441, 16}},
        {"selection at the left edge", Rect{0, 400, 50, 20}, {}, {216, 100}, {laptop}, {8, 426}},
        {"probe on no screen uses the first",
         Rect{3000, 280, 100, 20},
         {},
         {216, 216},
         {laptop},
         {1216, 306}},
        {"panel larger than the screen keeps left and bottom inside",
         std::nullopt,
         {100, 100},
         {2000, 2000},
         {laptop},
         {8, 8}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BubblePlacement::origin(c.anchor, c.pointer, c.size, c.screens), c.expected)
            << c.name;
}

// Two screens side by side, the second taller and at twice the pixel density; AT-SPI gives
// device pixels, which Qt scales about each screen's top-left corner.
TEST(DesktopCoordinates, YUpSpaceOverTwoScreensOfDifferentHeightsAndRatios) {
    // The first screen's height, 900, is the base of the conversion: the second screen, 1024 tall
    // from the same top, has its bottom at 900 - 1024 = -124, and its available area ends at 900 -
    // 1000 = -100.
    const DesktopCoordinates desktop(
        {{QRect(0, 0, 1440, 900), QRect(0, 27, 1440, 873), 1.0},
         {QRect(1440, 0, 1280, 1024), QRect(1440, 0, 1280, 1000), 2.0}});
    const auto screens = desktop.placementScreens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0], (BubblePlacement::Screen{{0, 0, 1440, 900}, {0, 0, 1440, 873}}));
    EXPECT_EQ(screens[1],
              (BubblePlacement::Screen{{1440, -124, 1280, 1024}, {1440, -100, 1280, 1000}}));

    // At ratio 1 only the flip applies. At ratio 2 the distance from the screen's corner is halved
    // first: 1440 + (1640 - 1440) / 2 = 1540.
    EXPECT_EQ(desktop.fromAccessibilityRect(QRectF(10, 20, 100, 30)), (Rect{10, 850, 100, 30}));
    // On the second screen: logical (1540, 50, 100, 20).
    EXPECT_EQ(desktop.fromAccessibilityRect(QRectF(1640, 100, 200, 40)),
              (Rect{1540, 830, 100, 20}));
    EXPECT_EQ(appKitRect(QRectF(1640, 100, 200, 40), desktop), (Rect{1540, 830, 100, 20}));

    EXPECT_EQ(desktop.toYUp(QPointF(1500, 1000)), (Point{1500, -100}));
    EXPECT_EQ(desktop.toQt(Point{1500, -100}), QPointF(1500, 1000));
    // A y-up origin is the window's bottom edge, so its height is subtracted as well: 900 - 856 -
    // 100 = -56. The negative result is kept, not clamped.
    EXPECT_EQ(desktop.windowTopLeft({1540, 856}, {216, 100}), QPointF(1540, -56));

    // A badge for the selection on the second screen lands above it, inside that screen.
    const Rect anchor = desktop.fromAccessibilityRect(QRectF(1640, 100, 200, 40));
    const Point origin = BubblePlacement::origin(anchor, {}, {26, 26}, screens);
    // 1540 + 100 - 26 = 1614 and 830 + 20 + 6 = 856; the badge's top, 882, stays under 900 - 8 =
    // 892.
    EXPECT_EQ(origin, (Point{1614, 856}));
    EXPECT_EQ(desktop.windowTopLeft(origin, {26, 26}), QPointF(1614, 18));
}

TEST(DesktopCoordinates, APrimaryScreenAwayFromTheOriginAnchorsTheSpace) {
    const DesktopCoordinates desktop({{QRect(1920, 0, 1920, 1080), QRect(1920, 0, 1920, 1080), 1.0},
                                      {QRect(0, 200, 1920, 1080), QRect(0, 200, 1920, 1080), 1.0}});
    const auto screens = desktop.placementScreens();
    // The first screen's bottom-left corner becomes zero, so the other one gets x = 0 - 1920 and y
    // = 1080 - 200 - 1080 = -200.
    EXPECT_EQ(screens[0].frame, (Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(screens[1].frame, (Rect{-1920, -200, 1920, 1080}));
    EXPECT_EQ(desktop.toQt(desktop.toYUp(QRectF(100, 300, 50, 10))), QRectF(100, 300, 50, 10));
}

TEST(BubbleMotion, TimingsWithAndWithoutReduceMotion) {
    using namespace BubbleMotion;
    EXPECT_EQ(standard, (Curve{0.23, 1.0, 0.32, 1.0}));
    EXPECT_EQ(appear(false), (Timing{0.15, 0, standard}));
    EXPECT_EQ(appear(true).duration, 0.12);
    EXPECT_EQ(disappear(false).duration, 0.11);
    EXPECT_EQ(disappear(true).duration, 0.09);
    EXPECT_EQ(move(true, false).duration, 0.19);
    EXPECT_EQ(move(false, false).duration, 0.15);
    // With reduced motion a move takes no time at all, whereas appearing, disappearing and state
    // changes are only shortened.
    EXPECT_EQ(move(true, true).duration, 0);
    EXPECT_EQ(stateChange(false).duration, 0.14);
    EXPECT_EQ(stateChange(true).duration, 0.10);
    EXPECT_EQ(appearScale(false), 0.88);
    EXPECT_EQ(appearScale(true), 1);
    EXPECT_EQ(disappearScale(false), 0.94);
    EXPECT_EQ(disappearScale(true), 1);
    EXPECT_EQ(ringArc, 0.3);
    EXPECT_EQ(ringPeriod, 0.85);
    const QEasingCurve curve = standard.easingCurve();
    EXPECT_NEAR(curve.valueForProgress(0), 0, 1e-9);
    EXPECT_NEAR(curve.valueForProgress(1), 1, 1e-9);
    EXPECT_GT(curve.valueForProgress(0.3), 0.8) << "a fast start";
}

TEST(PanelMotion, CapsAndStagger) {
    // Reduced motion caps a duration at 0.12 and leaves shorter ones alone.
    EXPECT_EQ(PanelMotion::animation(0.2, true).duration, 0.12);
    EXPECT_EQ(PanelMotion::animation(0.1, true).duration, 0.1);
    EXPECT_EQ(PanelMotion::animation(0.2, false).duration, 0.2);
    // Index 2 gives 0.08, which is 0.04 a step; 5 would give 0.2 and is capped at 0.12, and a
    // negative index counts as zero.
    EXPECT_EQ(PanelMotion::stagger(-3), 0);
    EXPECT_DOUBLE_EQ(PanelMotion::stagger(2), 0.08);
    EXPECT_EQ(PanelMotion::stagger(5), 0.12);
}

TEST(ReduceMotion, TheOverrideWinsUntilCleared) {
    ReduceMotion::setOverride(true);
    EXPECT_TRUE(ReduceMotion::isOn());
    ReduceMotion::setOverride(false);
    EXPECT_FALSE(ReduceMotion::isOn());
    // Clearing also matters to tests that run later in the same process, since the override
    // outlives this one.
    ReduceMotion::setOverride(std::nullopt);
    EXPECT_EQ(ReduceMotion::isOn(), ReduceMotion::systemSetting());
}
