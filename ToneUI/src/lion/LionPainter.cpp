/*
 * Draws the lion's body: its outline, the glass inside it and the blurred shadow around it, while
 * the content is handed on to LionContentPainter. shape() gives the path that the other functions
 * take. Shadows and backdrops are costly to blur, so they are made once per path, margin and pixel
 * density and then served from small caches. With opaque glass no shadow is drawn.
 */
#include "ToneUI/lion/LionPainter.h"

#include "ToneUI/lion/LionMetrics.h"
#include "ToneUI/lion/LionShapes.h"
#include "ToneUI/lion/LionStyle.h"
#include "ToneUI/lion/RiskGaugeView.h"

#include "LionContentPainter.h"

#include <QList>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tone::LionPainter {

namespace {

constexpr double paneCornerRadius = 14;

// The states drawn as a pointing capsule; the other visible ones are rounded panes.
bool isBadge(const LionState& state) {
    return state.isIdle() || state.asNotReady() != nullptr || state.asWorking() != nullptr;
}

// One pass of a box blur of half-width `radius` over rows (step 1) or columns (step width).
void boxBlur(std::vector<float>& values, int width, int height, int radius, bool horizontal) {
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    const int step = horizontal ? 1 : width;
    // A copy of the line is needed because the results overwrite values while the sliding sum
    // still has to subtract the old ones.
    std::vector<float> line(static_cast<std::size_t>(length));
    const float span = static_cast<float>(2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        const int base = horizontal ? l * width : l;
        for (int i = 0; i < length; ++i)
            line[static_cast<std::size_t>(i)] = values[static_cast<std::size_t>(base + i * step)];
        float sum = 0;
        for (int i = -radius; i <= radius; ++i)
            if (i >= 0 && i < length) sum += line[static_cast<std::size_t>(i)];
        // The sum slides along by dropping one value and adding one, so the cost does not grow
        // with the radius.
        for (int i = 0; i < length; ++i) {
            values[static_cast<std::size_t>(base + i * step)] = sum / span;
            const int out = i - radius;
            const int in = i + radius + 1;
            if (out >= 0) sum -= line[static_cast<std::size_t>(out)];
            if (in < length) sum += line[static_cast<std::size_t>(in)];
        }
    }
}

QImage blurredShadow(const QPainterPath& shape, double margin, double ratio) {
    const QRectF bounds = shape.boundingRect();
    // Measured from the origin, not from the left edge of the path. A path that ends at x = 40,
    // with margin 20 and ratio 2, gives (40 + 40) * 2 = 160 pixels.
    const QSize pixels(static_cast<int>(std::ceil((bounds.right() + 2 * margin) * ratio)),
                       static_cast<int>(std::ceil((bounds.bottom() + 2 * margin) * ratio)));
    QImage mask(pixels, QImage::Format_Alpha8);
    mask.fill(0);
    {
        // The inner block ends this painter before the mask's pixels are read.
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.scale(ratio, ratio);
        p.translate(margin, margin + LionStyle::shadowOffsetY);
        p.fillPath(shape, Qt::black);
    }
    const int width = pixels.width();
    const int height = pixels.height();
    // Floats keep the six passes from adding up rounding errors.
    std::vector<float> alpha(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const uchar* row = mask.constScanLine(y);
        for (int x = 0; x < width; ++x) alpha[static_cast<std::size_t>(y * width + x)] = row[x];
    }
    // Three box passes approach a Gaussian; a blur "radius" of 10 is about two sigmas.
    const int radius =
        std::max(1, static_cast<int>(std::lround(LionStyle::shadowBlur * ratio / 3.4)));
    // A blur of 10 at ratio 2 gives 20 / 3.4 = 5.9, so a radius of 6 pixels; the minimum of 1
    // keeps some blur at small values.
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(alpha, width, height, radius, true);
        boxBlur(alpha, width, height, radius, false);
    }
    QImage result(pixels, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int a = static_cast<int>(std::lround(
                alpha[static_cast<std::size_t>(y * width + x)] * LionStyle::shadowOpacity));
            // Black keeps its colour channels at zero for any alpha, so the pixel is already valid
            // in premultiplied form.
            row[x] = qRgba(0, 0, 0, std::clamp(a, 0, 255));
        }
    }
    // Lets Qt draw the image at its logical size, not at its pixel size.
    result.setDevicePixelRatio(ratio);
    return result;
}

// The last few images made for a shape at a margin and density.
class ShapeImages {
public:
    template <typename Make>
    QImage get(const QPainterPath& shape, double margin, double ratio, Make make) {
        for (const auto& entry : entries_) {
            // The comparison is exact, so a slightly different size or inset makes a new image.
            // The two numbers are compared first because comparing paths costs more.
            if (entry.margin == margin && entry.ratio == ratio && entry.shape == shape)
                return entry.image;
        }
        // make() runs only on a miss. New entries go to the front and a hit does not move its
        // entry, so the ninth image pushes out the one made longest ago, even if it is still in
        // use.
        entries_.prepend(Entry{shape, margin, ratio, make()});
        if (entries_.size() > capacity) entries_.removeLast();
        return entries_.first().image;
    }

private:
    static constexpr qsizetype capacity = 8;
    struct Entry {
        QPainterPath shape;
        double margin;
        double ratio;
        QImage image;
    };
    QList<Entry> entries_;
};

}  // namespace

QPainterPath shape(const LionState& state, const QSizeF& size, double inset) {
    if (state.isHidden() || size.isEmpty()) return {};
    const QRectF rect(QPointF(0, 0), size);
    if (isBadge(state)) return PointingCapsule{inset}.path(rect);
    // The corner radius shrinks with the inset, so an inner outline keeps an even distance from
    // the outer one: inset 1 gives radius 13.
    return continuousRoundedRect(rect.adjusted(inset, inset, -inset, -inset),
                                 paneCornerRadius - inset);
}

QImage shadow(const QPainterPath& shape, double margin, double ratio) {
    // A cache apart from the one in backdrop(), because the same path, margin and ratio stand for
    // a different image there.
    static ShapeImages cache;
    return cache.get(shape, margin, ratio, [&] { return blurredShadow(shape, margin, ratio); });
}

QImage backdrop(const QPainterPath& shape, double margin, double ratio) {
    static ShapeImages cache;
    return cache.get(shape, margin, ratio, [&] {
        QImage image = blurredShadow(shape, margin, ratio);
        QPainter painter(&image);
        // Moved by the margin alone, without the shadow's vertical offset, so the shadow lies
        // displaced behind the glass. The units are logical, since the image already carries its
        // ratio.
        painter.translate(margin, margin);
        paintGlass(painter, shape);
        return image;
    });
}

void paintGlass(QPainter& painter, const QPainterPath& shape) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF bounds = shape.boundingRect();
    QLinearGradient fill(bounds.topLeft(), bounds.bottomLeft());
    fill.setColorAt(0, LionStyle::glassTop());
    fill.setColorAt(1, LionStyle::glassBottom());
    painter.fillPath(shape, fill);
    painter.setPen(QPen(LionStyle::glassEdge(), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    painter.restore();
}

void paintOpaqueGlass(QPainter& painter, const QPainterPath& shape, const QSizeF& size) {
    painter.save();
    // The glass colours may be translucent, which needs something to blend with; here they must
    // cover fully.
    const auto opaque = [](QColor color) {
        color.setAlpha(255);
        return color;
    };
    QLinearGradient fill(QPointF(0, 0), QPointF(0, size.height()));
    fill.setColorAt(0, opaque(LionStyle::glassTop()));
    fill.setColorAt(1, opaque(LionStyle::glassBottom()));
    // Fills the whole rectangle, not just the path, so no pixel at the corners stays undrawn. The
    // host window's mask cuts the outline.
    painter.fillRect(QRectF(QPointF(0, 0), size), fill);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(LionStyle::opaqueEdge(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    painter.restore();
}

void paintOutline(QPainter& painter, const QPainterPath& outline, double opacity) {
    if (opacity <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QColor orange = LionStyle::orange();
    // Scaled so that full opacity gives an alpha of 0.7, and half gives 0.35.
    orange.setAlphaF(static_cast<float>(0.7 * opacity));
    painter.setPen(QPen(orange, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    painter.restore();
}

// This function and the two after it only forward to LionContentPainter, so changes to rows, text
// or gauge belong there.
QRectF gaugeBar() {
    return LionContentPainter::gaugeBar();
}

QStringList receiptLines(ReceiptState receipt) {
    return LionContentPainter::receiptLines(receipt);
}

void paintContent(QPainter& painter, const LionState& state, const ContentFrame& frame) {
    LionContentPainter::paint(painter, state, frame);
}

}  // namespace tone::LionPainter
