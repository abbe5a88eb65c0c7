/*
 * Draws the content of the lion's states with a QPainter, in logical pixels from the pane's top
 * left corner. paint() picks the routine for the state, and the routines build on shared helpers
 * for a line of text, an emoji and a symbol with its label. A menu can be drawn in layers, with
 * its gauge apart from everything else. Text layouts and emoji images are kept in static caches
 * without a lock, so painting must stay on one thread. receiptTextWidth(), receiptLines() and
 * gaugeBar() expose the geometry that painting itself uses.
 */
#include "LionContentPainter.h"

#include "ToneUI/lion/LionMetrics.h"
#include "ToneUI/lion/LionShapes.h"
#include "ToneUI/lion/LionStyle.h"
#include "ToneUI/lion/RiskGaugeView.h"

#include "SymbolIcons.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QStaticText>
#include <QTextLayout>

#include <algorithm>

namespace tone::LionContentPainter {

namespace M = LionMetrics;
using LionPainter::ContentFrame;

namespace {

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

const QRectF badgeSquare{0, 0, M::badgeSide, M::badgeSide};

// One line of text, cut with "…" to `width`, laid out once: the menu draws the same titles
// for every hovered row, and shaping them again was the dearest part left of a fresh frame.
const QStaticText& laidOutLine(const QString& text, const QFont& font, double width) {
    static QHash<QString, QStaticText> cache;
    // The width is written with 17 digits so that two different doubles give different keys. The
    // three values go into one arg() call, which does not look for markers inside inserted text,
    // so a title containing %1 stays as it is.
    const QString key =
        QStringLiteral("%1/%2/%3").arg(font.key(), QString::number(width, 'g', 17), text);
    auto found = cache.find(key);
    if (found == cache.end()) {
        QStaticText line(QFontMetricsF(font).elidedText(text, Qt::ElideRight, width));
        line.setTextFormat(Qt::PlainText);
        line.prepare(QTransform(), font);
        // Cleared before the insert, so the new line survives and the returned reference points to
        // a live entry. The cache grows to 257 lines; the next miss empties it and leaves one. Use
        // the reference before the next call, which may clear it.
        if (cache.size() > 256) cache.clear();
        found = cache.insert(key, line);
    }
    return found.value();
}

// One line of text, cut with "…" to `width`, vertically centred on `centreY`.
void drawLine(QPainter& painter, const QString& text, const QFont& font, const QColor& color,
              double x, double centreY, double width) {
    painter.setFont(font);
    painter.setPen(color);
    const double top = centreY - QFontMetricsF(font).height() / 2;
    // A column with no room left gives a negative width; it becomes 0.
    painter.drawStaticText(QPointF(x, top), laidOutLine(text, font, std::max(width, 0.0)));
}

constexpr double barHeight = 5;
constexpr double headerSpacing = 5;

// The top of the header's column (the caption line over the bar), centred in the 32.
double headerTop() {
    // Caption line, gap and bar are centred as one block: with a caption 15 high, 15 + 5 + 5 = 25
    // leaves 3.5 above it in the 32.
    const double column = QFontMetricsF(LionStyle::caption()).height() + headerSpacing + barHeight;
    return M::menuVerticalPadding + (M::headerHeight - column) / 2;
}

// An emoji from a cache of rendered images: colour emoji glyphs are large bitmaps that the
// font engine scales down on every draw, by far the dearest part of a menu frame. Even the
// emoji's advance decodes its bitmap again (the colour font keeps no advances), so the size
// is cached with the image.
double paintEmoji(QPainter& painter, const QString& emoji, int pixelSize, const QColor& color,
                  double x, double centreY) {
    struct Rendered {
        QSizeF size;
        QImage image;
    };
    const double ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    static QHash<QString, Rendered> cache;
    // The pixel ratio is part of the key because an image rendered for one screen has the wrong
    // resolution for another. The colour is too, since a symbol without a colour glyph takes the
    // pen's colour, which is white in a highlighted row.
    const QString key =
        QStringLiteral("%1/%2/%3/%4").arg(emoji).arg(pixelSize).arg(ratio).arg(color.rgba());
    auto found = cache.find(key);
    if (found == cache.end()) {
        const QFont font = LionStyle::emoji(pixelSize);
        const QFontMetricsF metrics(font);
        const QSizeF size(metrics.horizontalAdvance(emoji), metrics.height());
        // toSize() rounds to the nearest pixel and may cut a fraction off: 20.3 by 24 at ratio 1
        // becomes 20 by 24. The extra pixel each way makes it 21 by 25.
        QImage image((size * ratio).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
        // From here p draws in logical units, and drawImage() later shows the image at its logical
        // size instead of `ratio` times too large.
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setFont(font);
        p.setPen(color);  // for symbols without a colour glyph (the Expand and Back arrows)
        p.drawText(QRectF(QPointF(0, 0), size), Qt::AlignLeft | Qt::AlignVCenter, emoji);
        p.end();
        if (cache.size() > 256) cache.clear();
        found = cache.insert(key, Rendered{size, image});
    }
    painter.drawImage(QPointF(x, centreY - found->size.height() / 2), found->image);
    return found->size.width();
}

void paintHeader(QPainter& painter, const RiskState& risk, const ContentFrame& frame) {
    const auto reading = RiskGauge::reading(risk);
    const QFont caption = LionStyle::caption();
    QFont semibold = caption;
    semibold.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(caption);
    const double top = headerTop();
    const double x = M::contentPadding;
    const double width = M::menuWidth - 2 * M::contentPadding;

    const QString risk_ = QCoreApplication::translate("LionView", "Risk");
    const double lineCentre = top + metrics.height() / 2;
    drawLine(painter, risk_, caption, LionStyle::secondary(), x, lineCentre, width);
    // The caption font measures the word because it is also the one that draws it; the semibold
    // label follows 4 further on and gets what is left of the width.
    const double labelX = x + metrics.horizontalAdvance(risk_) + 4;
    QString label = qs(reading.label);
    if (reading.isApproximate) label.prepend(QStringLiteral("\u2248 "));
    const QColor labelColor =
        reading.isKnown ? RiskGauge::color(reading.tint) : LionStyle::secondary();
    drawLine(painter, label, semibold, labelColor, labelX, lineCentre, x + width - labelX);

    // The bar is the one part left to the gaugeOnly layer in paint(), which uses the same
    // gaugeBar(), so the two layers fit over each other.
    if (frame.layer == ContentFrame::Layer::allButGauge) return;
    RiskGaugeView::paint(painter, gaugeBar(), risk, frame.gaugeFraction, frame.sweepSeconds,
                         frame.reduceMotion);
}

void paintSeparator(QPainter& painter, double blockTop, double blockHeight) {
    // The line is 1 high and lies in the middle of its block: a block of 9 starting at 40 gives y
    // 44.5 and fills 44 to 45.
    const double y = blockTop + blockHeight / 2;
    painter.fillRect(
        QRectF(M::rowHighlightInset, y - 0.5, M::menuWidth - 2 * M::rowHighlightInset, 1),
        LionStyle::separator());
}

void paintRow(QPainter& painter, const LionMenuRow& row, double top, bool highlighted) {
    if (highlighted) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        const QRectF highlight(M::rowHighlightInset, top, M::menuWidth - 2 * M::rowHighlightInset,
                               M::rowHeight);
        painter.fillPath(continuousRoundedRect(highlight, M::itemSpacing), LionStyle::accent());
        painter.restore();
    }
    const QColor color = highlighted ? QColor(Qt::white) : LionStyle::primary();
    const QFont body = LionStyle::body();
    const QFontMetricsF metrics(body);
    const double centre = top + M::rowHeight / 2;
    const QString emoji = qs(row.emoji);
    double x = M::contentPadding;
    const double right = M::menuWidth - M::contentPadding;
    // Without an emoji the title starts at the padding itself; otherwise it moves right by the
    // emoji's own width, which paintEmoji() returns, and a gap.
    if (!emoji.isEmpty())
        x += paintEmoji(painter, emoji, body.pixelSize(), color, x, centre) + M::itemSpacing;
    drawLine(painter, qs(row.title), body, color, x, centre, right - x);
}

void paintMenu(QPainter& painter, const LionState::Menu& menu, const ContentFrame& frame) {
    paintHeader(painter, menu.risk, frame);
    paintSeparator(painter, M::menuVerticalPadding + M::headerHeight, M::headerSeparatorHeight);
    const auto tops = M::rowTops(menu.rows);
    for (std::size_t i = 0; i < menu.rows.size(); ++i) {
        const auto& row = menu.rows[i];
        // The separator goes into the space just above the Expand row. When that row stands alone
        // there is nothing to separate it from.
        if (row.isExpand() && menu.rows.size() > 1)
            paintSeparator(painter, tops[i] - M::expandSeparatorHeight, M::expandSeparatorHeight);
        const bool highlighted =
            frame.highlightedRowIndex && *frame.highlightedRowIndex == static_cast<int>(i);
        paintRow(painter, row, tops[i], highlighted);
    }
}

void paintReceipt(QPainter& painter, ReceiptState receipt) {
    const auto list = buttons(receipt);
    const QFont font = LionStyle::callout();
    const auto lines = receiptLines(receipt);
    // One line centred in the pane, or two lines one above the other around its middle.
    const double lineHeight = QFontMetricsF(font).height();
    double centre = M::receiptHeight / 2 - lineHeight * (static_cast<double>(lines.size()) - 1) / 2;
    for (const QString& line : lines) {
        drawLine(painter, line, font, LionStyle::primary(), M::contentPadding, centre,
                 receiptTextWidth(receipt));
        centre += lineHeight;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Buttons run from the trailing edge to the left, the first one rightmost;
        // receiptTextWidth() leaves the same number of button widths free for them.
        const double right = M::buttonsTrailingEdge - M::buttonWidth * static_cast<double>(i);
        const QRectF slot(right - M::buttonWidth, 0, M::buttonWidth, M::receiptHeight);
        // The capsule is 68 by 24 around the slot's centre, and the radius of 12, half its height,
        // makes round ends.
        const QRectF capsule(slot.center().x() - 34, slot.center().y() - 12, 68, 24);
        painter.fillPath(continuousRoundedRect(capsule, 12), LionStyle::quaternary());
        painter.setFont(LionStyle::callout());
        painter.setPen(LionStyle::accent());
        painter.drawText(slot, Qt::AlignCenter, QStringLiteral("\u2922 Expand"));
    }
    painter.restore();
}

// A label: the symbol at the text's size, then the text one line long.
double paintLabel(QPainter& painter, const QString& symbol, const QColor& symbolColor,
                  const QString& text, double x, double centreY, double right) {
    const QFont callout = LionStyle::callout();
    const double side = QFontMetricsF(callout).ascent();
    SymbolIcons::paint(painter, symbol, QRectF(x, centreY - side / 2, side, side), symbolColor);
    const double textX = x + side + 5;
    drawLine(painter, text, callout, LionStyle::primary(), textX, centreY, right - textX);
    return textX;
}

void paintFailed(QPainter& painter, const TransformError& error) {
    const QFontMetricsF callout(LionStyle::callout());
    const QFontMetricsF caption(LionStyle::caption());
    const auto suggestion = error.suggestion();
    // The gap of 2 counts only when there is a second line, so a message alone is centred by
    // itself.
    const double column = callout.height() + (suggestion ? 2 + caption.height() : 0);
    const double top = (M::failedHeight - column) / 2;
    const double right = M::paneWidth - M::contentPadding;
    // One line of room: a message of several lines (an agent's error output) reads with a
    // separator where its lines break; the panel's tooltip holds it whole.
    QString message = qs(error.message());
    // The two-character line ends go first: replacing only the \n of a\r\nb would leave the \r in
    // the line.
    message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    message.replace(QLatin1Char('\n'), QStringLiteral(" \u00B7 "));
    paintLabel(painter, SymbolIcons::warning, LionStyle::primary(), message, M::contentPadding,
               top + callout.height() / 2, right);
    if (suggestion) {
        const double y = top + callout.height() + 2 + caption.height() / 2;
        drawLine(painter, qs(*suggestion), LionStyle::caption(), LionStyle::secondary(),
                 M::contentPadding, y, right - M::contentPadding);
    }
}

void paintExplaining(QPainter& painter, const ProviderReadiness& readiness) {
    const QFont callout = LionStyle::callout();
    const QFontMetricsF metrics(callout);
    const double side = metrics.ascent();
    const double x = M::contentPadding;
    const double top = M::panePadding;
    const double maxWidth = M::paneWidth - 2 * M::contentPadding;  // 296
    // The symbol is centred on the first line of text, not on the wrapped block, since the text is
    // aligned to the top.
    SymbolIcons::paint(painter, SymbolIcons::warningFilled,
                       QRectF(x, top + (metrics.height() - side) / 2, side, side),
                       LionStyle::orange());
    const double textX = x + side + 5;
    painter.setFont(callout);
    painter.setPen(LionStyle::primary());
    painter.drawText(QRectF(textX, top, x + maxWidth - textX, M::explainingHeight - top),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     qs(readiness.message().value_or("")));
    // A readiness without an action title gets its message and no button.
    const auto title = readiness.actionTitle();
    if (!title) return;
    const auto rect = M::explainingActionRect();
    const QRectF button(rect.x, rect.y, rect.width, rect.height);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QColor tint = LionStyle::accent();
    tint.setAlphaF(0.15f);
    painter.fillPath(continuousRoundedRect(button, M::itemSpacing), tint);
    painter.setPen(LionStyle::primary());
    painter.drawText(
        button, Qt::AlignCenter,
        QFontMetricsF(callout).elidedText(qs(*title), Qt::ElideRight, button.width() - 2));
    painter.restore();
}

}  // namespace

// Each button takes its full width off the text, and one itemSpacing is kept before the leftmost;
// without buttons the text runs to the trailing edge. receiptLines() breaks the text at this width
// and paintReceipt() draws with it, so both must keep using the same value.
double receiptTextWidth(ReceiptState receipt) {
    const auto count = static_cast<double>(buttons(receipt).size());
    const double textRight = count == 0
                                 ? M::buttonsTrailingEdge
                                 : M::buttonsTrailingEdge - M::buttonWidth * count - M::itemSpacing;
    return textRight - M::contentPadding;
}

QStringList receiptLines(ReceiptState receipt) {
    const QString text = qs(message(receipt));
    const QFont font = LionStyle::callout();
    const double width = receiptTextWidth(receipt);
    const QFontMetricsF metrics(font);
    if (metrics.horizontalAdvance(text) <= width) return {text};
    // The first line takes the words that fit; the rest goes on a second line, cut with "…"
    // only if even that is too long.
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    // One line is enough, as its end is where the text is split. Word wrap breaks between words,
    // so a single word wider than the column stays whole here and is cut when drawn. The line's
    // length includes the space it broke at, hence the trimming below.
    QTextLine first = layout.createLine();
    first.setLineWidth(width);
    layout.endLayout();
    const int split = first.textLength();
    return {text.left(split).trimmed(),
            metrics.elidedText(text.mid(split).trimmed(), Qt::ElideRight, width)};
}

QRectF gaugeBar() {
    // Starts from the same headerTop() as the caption line, so the bar keeps its place below the
    // text when the caption font changes.
    const double top = headerTop() + QFontMetricsF(LionStyle::caption()).height() + headerSpacing;
    return {M::contentPadding, top, M::menuWidth - 2 * M::contentPadding, barHeight};
}

void paint(QPainter& painter, const LionState& state, const ContentFrame& frame) {
    // In this layer a state other than a menu paints nothing, as it has no gauge.
    if (frame.layer == ContentFrame::Layer::gaugeOnly) {
        if (const auto* menu = state.asMenu())
            RiskGaugeView::paint(painter, gaugeBar(), menu->risk, frame.gaugeFraction,
                                 frame.sweepSeconds, frame.reduceMotion);
        return;
    }
    // The routines below change font, pen and render hints; the restore at the end gives the
    // caller's painter back as it was.
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    if (state.isIdle()) {
        LionMark::paint(painter, badgeSquare, 15, LionStyle::primary());
    } else if (state.asNotReady() != nullptr) {
        const double side = M::badgeSymbolSize;
        SymbolIcons::paint(
            painter, SymbolIcons::warningFilled,
            QRectF(badgeSquare.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
            LionStyle::orange());
    } else if (const auto* working = state.asWorking()) {
        BubbleWorkingRing::paint(painter, badgeSquare, qs(working->tone.emoji), frame.ringAngle);
    } else if (const auto* menu = state.asMenu()) {
        paintMenu(painter, *menu, frame);
    } else if (const auto* receipt = state.asReceipt()) {
        paintReceipt(painter, receipt->receipt);
    } else if (const auto* failed = state.asFailed()) {
        paintFailed(painter, failed->error);
    } else if (const auto* explaining = state.asExplaining()) {
        paintExplaining(painter, explaining->readiness);
    }
    painter.restore();
}

}  // namespace tone::LionContentPainter
