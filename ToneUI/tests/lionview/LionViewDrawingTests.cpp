// The lion drawn offscreen: every row and button lies exactly inside the rectangle its hit
// test checks, the outline shows only in the failed state, and the gauge fills to its fraction.

#include "LionSamples.h"
#include "LionViewTestSupport.h"

#include "ToneUI/lion/LionPainter.h"
#include "ToneUI/lion/LionShapes.h"
#include "ToneUI/lion/LionStyle.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>

using namespace tone;
using namespace tone::testing;
namespace M = tone::LionMetrics;

namespace {

// Left of the row text, inside the highlight's inset.
constexpr double highlightProbeX = 10;

TEST(LionViewDrawing, RowHighlightCoversExactlyTheHoveredRowsHitRectangle) {
    const auto rows = samples::shortRows();  // three tones and Expand
    for (int hovered = 0; hovered < static_cast<int>(rows.size()); ++hovered) {
        const auto drawn = draw(LionState::menu(rows, samples::calm()), hovered);
        const double top = M::rowTops(rows)[static_cast<std::size_t>(hovered)];
        SCOPED_TRACE(hovered);
        ASSERT_EQ(M::row(top + 1, rows), rows[static_cast<std::size_t>(hovered)]);
        EXPECT_TRUE(isAccentBlue(drawn.at(highlightProbeX, top + 3)));
        EXPECT_TRUE(isAccentBlue(drawn.at(highlightProbeX, top + M::rowHeight - 4)));
        EXPECT_TRUE(isAccentBlue(drawn.at(M::menuWidth - 8, top + 15)));
        EXPECT_FALSE(isAccentBlue(drawn.at(highlightProbeX, top - 2)));
        EXPECT_FALSE(isAccentBlue(drawn.at(highlightProbeX, top + M::rowHeight + 1)));
        EXPECT_FALSE(isAccentBlue(drawn.at(M::rowHighlightInset - 2, top + 15)));
    }
}

TEST(LionViewDrawing, NoHighlightWithoutOrPastTheRows) {
    const auto rows = samples::shortRows();
    for (std::optional<int> index : {std::optional<int>{}, std::optional<int>{7}}) {
        const auto drawn = draw(LionState::menu(rows, samples::calm()), index);
        for (double top : M::rowTops(rows))
            EXPECT_FALSE(isAccentBlue(drawn.at(highlightProbeX, top + 15)));
    }
}

TEST(LionViewDrawing, ReceiptButtonFillsTheHitTestedSpanOnly) {
    const auto drawn = draw(LionState::receipt(ReceiptState::clipboardFallback));
    const double y = M::receiptHeight / 2;
    const QColor glass = drawn.at(200, 4);
    const auto darker = [&](double x) {
        return drawn.at(x, y).lightness() < glass.lightness() - 10;
    };
    ASSERT_TRUE(M::receiptButton(240, ReceiptState::clipboardFallback).has_value());
    ASSERT_FALSE(M::receiptButton(314, ReceiptState::clipboardFallback).has_value());
    EXPECT_TRUE(darker(245));   // the capsule, 3 in from the slot's left edge at 240
    EXPECT_TRUE(darker(309));   // and from its right edge at 314
    EXPECT_FALSE(darker(238));  // left of the span
    EXPECT_FALSE(darker(316));  // right of it
    const auto nothing = draw(LionState::receipt(ReceiptState::nothingSelected));
    EXPECT_FALSE(nothing.at(245, y).lightness() < glass.lightness() - 10);
}

TEST(LionViewDrawing, ExplainingActionIsDrawnInItsRectangleOnlyWhenThereIsATitle) {
    const auto rect = M::explainingActionRect();
    const auto tinted = [](const QColor& c) { return c.blue() - c.red() > 15; };
    const auto drawn = draw(LionState::explaining(ProviderReadiness::needsAccessibility()));
    EXPECT_TRUE(tinted(drawn.at(rect.x + 2, rect.y + 2)));
    EXPECT_TRUE(tinted(drawn.at(rect.maxX() - 3, rect.maxY() - 3)));
    EXPECT_TRUE(M::isOnExplainingAction({rect.x + 2, rect.y + 2}));
    EXPECT_FALSE(tinted(drawn.at(rect.x - 2, rect.y + 15)));
    EXPECT_FALSE(tinted(drawn.at(rect.x + 30, rect.maxY() + 1)));
    EXPECT_FALSE(tinted(drawn.at(rect.x + 30, rect.y - 2)));
    EXPECT_FALSE(tinted(drawn.at(rect.maxX() + 2, rect.y + 15)));
    const auto none = draw(LionState::explaining(ProviderReadiness::checking()));
    EXPECT_FALSE(tinted(none.at(rect.x + 2, rect.y + 2)));
}

TEST(LionViewDrawing, OrangeOutlineOnlyInTheFailedState) {
    struct Case {
        LionState state;
        bool outlined;
    };
    const Case cases[] = {
        {LionState::failed(samples::failure()), true},
        {LionState::failed(TransformError::cancelled()), true},
        {LionState::receipt(ReceiptState::nothingSelected), false},
        {LionState::explaining(ProviderReadiness::needsAccessibility()), false},
        {samples::menu(), false},
    };
    for (const auto& c : cases) {
        const auto drawn = draw(c.state);
        EXPECT_EQ(isOrangeish(drawn.at(160, 0)), c.outlined)
            << drawn.at(160, 0).name().toStdString();
        EXPECT_EQ(isOrangeish(drawn.at(0, 26)), c.outlined);
    }
}

TEST(LionViewDrawing, GaugeFillEndsAtTheBarFractionWithASixPercentMinimum) {
    ensureWidgetsApplication();  // the bar's place depends on the caption font
    const QRectF bar = LionPainter::gaugeBar();
    ASSERT_DOUBLE_EQ(bar.width(), 192);
    struct Case {
        double score;
        double fraction;
    };
    for (const Case c : {Case{0.5, 0.5}, Case{0.0, 0.06}, Case{-0.3, 0.06}, Case{0.8, 0.8}}) {
        const auto drawn = draw(LionState::menu(
            samples::shortRows(),
            RiskState::known(samples::verdict(c.score, ToneVerdict::Level::neutral))));
        const double end = bar.x() + bar.width() * c.fraction;
        const double y = bar.center().y();
        SCOPED_TRACE(c.score);
        EXPECT_TRUE(isColourful(drawn.at(end - 2.5, y)));
        EXPECT_FALSE(isColourful(drawn.at(end + 2, y)));
    }
    // The gradient spans the whole bar: at the end of a high fill the colour is red-orange.
    const auto high = draw(LionState::menu(samples::shortRows(), samples::heated()));
    const QColor tip = high.at(bar.x() + bar.width() * 0.82 - 3, bar.center().y());
    EXPECT_GT(tip.red(), 200);
    EXPECT_LT(tip.green(), 140);
}

TEST(LionViewDrawing, UnknownReadingsShowTheBareTrackAndTheSweepFollowsTheClock) {
    ensureWidgetsApplication();  // the bar's place depends on the caption font
    const QRectF bar = LionPainter::gaugeBar();
    const double y = bar.center().y();
    const auto at = [&](const Drawn& d, double fraction) {
        return d.at(bar.x() + bar.width() * fraction, y);
    };
    const auto unavailable = draw(LionState::menu(samples::shortRows(), RiskState::unavailable()));
    EXPECT_EQ(at(unavailable, 0.02), at(unavailable, 0.5));
    // Half-way through a pass the highlight spans 0.4 to 0.6 of the bar.
    const auto sweeping = draw(LionState::menu(samples::shortRows(), RiskState::measuring()),
                               std::nullopt, false, RiskSweep::period * 0.5);
    EXPECT_LT(at(sweeping, 0.5).lightness(), at(sweeping, 0.2).lightness() - 20);
    EXPECT_EQ(at(sweeping, 0.2), at(sweeping, 0.8));
    // With Reduce Motion the whole bar stands still in one shade.
    const auto still = draw(LionState::menu(samples::shortRows(), RiskState::measuring()),
                            std::nullopt, true, RiskSweep::period * 0.5);
    EXPECT_EQ(at(still, 0.1), at(still, 0.9));
    EXPECT_LT(at(still, 0.1).lightness(), at(unavailable, 0.1).lightness() - 10);
}

TEST(LionViewDrawing, BadgesGlassShadowAndHidden) {
    const auto idle = draw(LionState::idle());
    EXPECT_LT(idle.at(13, 13 - 6).lightness(), 100);  // the mane
    EXPECT_GT(idle.at(13, 13).lightness(), 200);      // the face is a hole
    EXPECT_GT(idle.at(13, 24.5).alpha(), 200);        // the pointer, below the capsule
    EXPECT_LT(idle.at(3, 24.5).alpha(), 90);          // beside the pointer only shadow
    const auto failed = draw(LionState::failed(samples::failure()));
    const QColor shadow = failed.at(160, M::failedHeight + 4);
    EXPECT_GT(shadow.alpha(), 5);
    EXPECT_LT(shadow.alpha(), 60);
    EXPECT_EQ(failed.at(-13, -13).alpha(), 0);
    const auto hidden = draw(LionState::hidden());
    EXPECT_EQ(hidden.image.size(), QSize(2 * LionView::shadowMargin, 2 * LionView::shadowMargin));
    for (int x = 0; x < hidden.image.width(); ++x)
        for (int y = 0; y < hidden.image.height(); ++y)
            ASSERT_EQ(hidden.image.pixelColor(x, y).alpha(), 0);
    // The working ring's arc starts at three o'clock.
    const auto working = draw(LionState::working(samples::tone("polite", "🙂", "Polite")));
    EXPECT_LT(working.at(13 + 10.5, 13 + 1.5).lightness(), 200);
}

// The glass with its shadow and the laid-out lines come from caches that every view shares
// (per shape, and per text, font and width): each view still shows its own pane and titles.
TEST(LionViewDrawing, CachedGlassAndLinesFollowTheStateDrawn) {
    auto rows = samples::shortRows();
    for (const auto& menuRows : {samples::longRows(), rows}) {
        const double height = M::size(LionState::menu(menuRows, samples::calm())).height;
        const auto drawn = draw(LionState::menu(menuRows, samples::calm()));
        SCOPED_TRACE(height);
        EXPECT_GT(drawn.at(100, height - 2).alpha(), 200);  // the glass
        EXPECT_LT(drawn.at(100, height + 2).alpha(), 90);   // below it only shadow
    }
    const auto before = draw(LionState::menu(rows, samples::calm()));
    rows[0].title = "Mmmmmmmm";
    const auto after = draw(LionState::menu(rows, samples::calm()));
    const auto tops = M::rowTops(rows);
    const auto rowDiffers = [&](std::size_t index) {
        for (int x = 0; x < static_cast<int>(M::menuWidth); ++x)
            for (int y = 0; y < static_cast<int>(M::rowHeight); ++y)
                if (before.at(x, tops[index] + y) != after.at(x, tops[index] + y)) return true;
        return false;
    };
    EXPECT_TRUE(rowDiffers(0));
    EXPECT_FALSE(rowDiffers(1));
}

// Where no compositing manager runs, the X server shows transparent pixels as black: the
// opaque lion has no margin, every pixel inside its outline is opaque (the glass, not black)
// and nothing is drawn outside it.
TEST(LionViewDrawing, OpaqueSurfaceDrawsOnlyInsideTheOutlineAndOpaqueThere) {
    const LionState states[] = {
        LionState::idle(),
        LionState::working(samples::tone("polite", "🙂", "Polite")),
        samples::menu(),
        LionState::receipt(ReceiptState::clipboardFallback),
        LionState::failed(samples::failure()),
        LionState::explaining(ProviderReadiness::needsAccessibility()),
    };
    for (const auto& state : states) {
        const auto drawn = drawOpaque(state);
        const Size size = M::size(state);
        SCOPED_TRACE(size.width * 1000 + size.height);
        ASSERT_EQ(drawn.image.size(), QSize(int(size.width), int(size.height)));
        ASSERT_TRUE(drawn.image.rect().contains(drawn.outline.boundingRect()));
        int outside = 0;
        for (int x = 0; x < drawn.image.width(); ++x) {
            for (int y = 0; y < drawn.image.height(); ++y) {
                const int alpha = drawn.image.pixelColor(x, y).alpha();
                if (drawn.outline.contains(QPoint(x, y))) {
                    ASSERT_EQ(alpha, 255) << x << "," << y;
                } else {
                    ASSERT_EQ(alpha, 0) << x << "," << y;
                    ++outside;
                }
            }
        }
        EXPECT_GT(outside, 0);  // the rounded corners are cut away
        EXPECT_FALSE(drawn.outline.contains(QPoint(0, 0)));
        EXPECT_GT(drawn.at(size.width / 2, 2).lightness(), 200);
    }
    const auto idle = drawOpaque(LionState::idle());
    EXPECT_TRUE(idle.outline.contains(QPoint(13, 24)));  // the pointer
    EXPECT_FALSE(idle.outline.contains(QPoint(4, 24)));  // beside it
    EXPECT_LT(idle.at(13, 13 - 6).lightness(), 100);     // the mane
    EXPECT_GT(idle.at(13, 13).lightness(), 200);         // the face
    EXPECT_TRUE(isOrangeish(drawOpaque(LionState::failed(samples::failure())).at(160, 0)));
}

// The system's own receipts are read whole: a message longer than the line beside the
// buttons takes a second line in the pane instead of being cut.
TEST(LionViewDrawing, ReceiptMessagesAreNeverCut) {
    ensureWidgetsApplication();
    const double lineHeight = QFontMetricsF(LionStyle::callout()).height();
    for (auto receipt : {ReceiptState::clipboardFallback, ReceiptState::nothingSelected}) {
        const QStringList lines = LionPainter::receiptLines(receipt);
        SCOPED_TRACE(lines.join('|').toStdString());
        EXPECT_EQ(lines.join(' ').toStdString(), std::string(message(receipt)));
        EXPECT_LE(static_cast<double>(lines.size()) * lineHeight, M::receiptHeight);
    }
}

TEST(LionShapes, SilhouetteCapsuleAndRingGeometry) {
    const QPainterPath lion = LionSilhouette::path(QRectF(0, 0, 100, 100));
    EXPECT_EQ(lion.elementAt(0), QPointF(50, 0));
    const QPointF v1 = lion.elementAt(1);
    EXPECT_NEAR(v1.x(), 65.62, 0.01);
    EXPECT_NEAR(v1.y(), 17.57, 0.01);
    EXPECT_FALSE(lion.contains(QPointF(50, 50)));  // the face
    EXPECT_TRUE(lion.contains(QPointF(50, 20)));   // the mane
    const QPainterPath wide = LionSilhouette::path(QRectF(0, 0, 200, 100));
    EXPECT_EQ(wide.elementAt(0), QPointF(100, 0));
    EXPECT_FALSE(wide.contains(QPointF(65, 50)));  // inside the hole (60, 30, 80, 40)

    const QPainterPath badge = PointingCapsule{}.path(QRectF(0, 0, 26, 26));
    EXPECT_TRUE(badge.contains(QPointF(13, 25.5)));  // the pointer's tip
    EXPECT_FALSE(badge.contains(QPointF(9, 24)));    // beside the pointer
    EXPECT_TRUE(badge.contains(QPointF(13, 20.5)));  // no seam where the two meet
    EXPECT_TRUE(PointingCapsule{}.path(QRectF(0, 0, 26, 4)).boundingRect().width() <= 9);
    EXPECT_EQ(PointingCapsule{1}.insetBy(2).inset, 3);
    EXPECT_NEAR(BubbleWorkingRing::angle(0.425), 180, 1e-9);
    EXPECT_NEAR(BubbleWorkingRing::angle(0.85), 0, 1e-9);
}

}  // namespace
