/*
 * Paints a three-step picture of the gesture: text lines, the same lines with a lion badge, and a
 * menu, with arrows between them. stageRect places the squares, and the drawing helpers position
 * themselves from those rectangles. sizeHint uses the same measures, so the two must change
 * together. Colours come from the widget's palette and follow its theme.
 */
#include "ToneUI/onboarding/GestureDiagram.h"

#include "ToneUI/lion/LionShapes.h"

#include <QPainter>
#include <QPainterPath>

namespace tone {
namespace {

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

}  // namespace

GestureDiagram::GestureDiagram(int step, QWidget* parent) : QWidget(parent), step_(step) {
    // The picture holds no readable text, so this sentence is what a screen reader can announce.
    setAccessibleName("Select text, click the lion beside it, pick a tone; your text is replaced.");
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize GestureDiagram::sizeHint() const {
    // The lion badge sticks out 9 points above the middle square; keep room for it.
    return {3 * step_ + 2 * arrowWidth + 4 * spacing, step_ + 9};
}

QRect GestureDiagram::stageRect(int index) const {
    // With those same measures the last square starts at 2 * 96 = 192 and ends at 252, exactly the
    // hinted width.
    const int x = index * (step_ + arrowWidth + 2 * spacing);
    return {x, 9, step_, step_};
}

void GestureDiagram::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The quaternary fill at 40 % opacity.
    const QColor background = withAlpha(palette().color(QPalette::WindowText), 0.1 * 0.4);
    for (int i = 0; i < 3; ++i) {
        QPainterPath square;
        square.addRoundedRect(stageRect(i), 8, 8);
        painter.fillPath(square, background);
    }
    drawTextLines(painter, stageRect(0));
    drawTextLines(painter, stageRect(1));
    // Drawn after the square and its lines, so the badge lies on top where they overlap.
    drawLionBadge(painter, stageRect(1));
    drawMenu(painter, stageRect(2));
    // QRect::right() is x + width - 1, so for a square at 0 with step 60 the arrow starts at 59
    // plus the spacing.
    drawArrow(painter, stageRect(0).right() + spacing);
    drawArrow(painter, stageRect(1).right() + spacing);
}

void GestureDiagram::drawTextLines(QPainter& painter, const QRect& square) const {
    const QColor quaternary = withAlpha(palette().color(QPalette::WindowText), 0.18);
    const QColor tint = palette().color(QPalette::Highlight);
    const int widths[3] = {44, 36, 28};
    // Three bars of 5 with two gaps of 5 make 25; the step of 10 in the loop is one bar plus one
    // gap.
    const int height = 3 * 5 + 2 * 5;
    // 22 is half of the widest bar, so that bar is centred and the shorter ones share its left
    // edge, like lines of a paragraph.
    const int left = square.center().x() - 22;
    int y = square.center().y() - height / 2;
    for (int i = 0; i < 3; ++i) {
        QPainterPath bar;
        bar.addRoundedRect(QRectF(left, y, widths[i], 5), 2, 2);
        // The middle bar takes the palette's selection colour and so reads as selected text.
        painter.fillPath(bar, i == 1 ? tint : quaternary);
        y += 10;
    }
}

void GestureDiagram::drawMenu(QPainter& painter, const QRect& square) const {
    const QColor secondary = withAlpha(palette().color(QPalette::WindowText), 0.5);
    const QColor quaternary = withAlpha(palette().color(QPalette::WindowText), 0.18);
    const QColor tint = palette().color(QPalette::Highlight);
    // A dot of 5, a gap of 4 and a bar of 30 make 39; the bar therefore starts 9 to the right of
    // the dot's left edge.
    const int rowWidth = 5 + 4 + 30;
    const int left = square.center().x() - rowWidth / 2;
    int y = square.center().y() - (3 * 5 + 2 * 4) / 2;
    for (int i = 0; i < 3; ++i) {
        // drawEllipse outlines with the current pen, and drawLionBadge sets one on this same
        // painter earlier, so it is cleared before the dots.
        painter.setPen(Qt::NoPen);
        painter.setBrush(secondary);
        painter.drawEllipse(QRectF(left, y, 5, 5));
        QPainterPath bar;
        bar.addRoundedRect(QRectF(left + 9, y, 30, 5), 2, 2);
        painter.fillPath(bar, i == 1 ? tint : quaternary);
        y += 9;
    }
}

void GestureDiagram::drawArrow(QPainter& painter, int x) const {
    const QColor secondary = withAlpha(palette().color(QPalette::WindowText), 0.5);
    // All squares share one vertical position, so the first one gives the height for both arrows.
    const double y = stageRect(0).center().y();
    painter.setPen(QPen(secondary, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QPointF(x, y), QPointF(x + arrowWidth, y));
    // The two strokes of the head start 4 back from the tip, one 4 above and one 4 below, and meet
    // at the end of the shaft.
    painter.drawLine(QPointF(x + arrowWidth - 4, y - 4), QPointF(x + arrowWidth, y));
    painter.drawLine(QPointF(x + arrowWidth - 4, y + 4), QPointF(x + arrowWidth, y));
}

void GestureDiagram::drawLionBadge(QPainter& painter, const QRect& square) const {
    // A capsule at the top centre of the square, drawn 9 points higher than its place.
    const QRectF capsule(square.center().x() - 8.5, square.top() - 9, 17, 17);
    QPainterPath path;
    path.addRoundedRect(capsule, 8.5, 8.5);
    painter.fillPath(path, palette().color(QPalette::Base));
    painter.setPen(QPen(withAlpha(palette().color(QPalette::WindowText), 0.15), 0.8));
    painter.drawPath(path);
    // The lion's own mark at size 11, padded 3 on every side of the capsule.
    LionMark::paint(painter, capsule, 11, palette().color(QPalette::WindowText));
}

}  // namespace tone
