/*
 * Draws a named SVG symbol in one colour. paint works out the size in device pixels, tinted
 * renders and colours an image of that size, and renderer loads the SVG. Both the loaded files and
 * the finished images stay in static caches without a lock, so calls must not run at the same time
 * on several threads.
 */
#include "SymbolIcons.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <map>
#include <memory>

// Resources of a static library must be registered by hand, outside any namespace.
static void registerLionResources() {
    Q_INIT_RESOURCE(lion);
}

namespace tone::SymbolIcons {

namespace {

// The map owns the renderer, so callers must not delete it. A name that fails to load is stored as
// null and is not tried again.
QSvgRenderer* renderer(const QString& name) {
    static std::map<QString, std::unique_ptr<QSvgRenderer>> renderers;
    if (auto found = renderers.find(name); found != renderers.end()) return found->second.get();
    // The static initialiser runs the registration once, and it must come before the first load
    // from the resource path.
    static const bool registered = (registerLionResources(), true);
    Q_UNUSED(registered);
    auto loaded = std::make_unique<QSvgRenderer>(QStringLiteral(":/lion/%1.svg").arg(name));
    if (!loaded->isValid()) loaded.reset();
    return renderers.emplace(name, std::move(loaded)).first->second.get();
}

// The symbol as a tinted image at the painter's pixel density, kept per name, size and colour.
QImage tinted(const QString& name, QSize pixels, const QColor& color, double ratio) {
    static QHash<QString, QImage> cache;
    // For example, the opaque black warning symbol at 16 by 16 points and ratio 2 gets the key
    // "exclamationmark.triangle/32x32/4278190080/2".
    const QString key = QStringLiteral("%1/%2x%3/%4/%5")
                            .arg(name)
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(color.rgba())
                            .arg(ratio);
    if (auto found = cache.find(key); found != cache.end()) return found.value();
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (auto* svg = renderer(name)) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        svg->render(&p, QRectF(QPointF(0, 0), QSizeF(pixels)));
        // SourceIn keeps the alpha already drawn and replaces the colour, so the shape and its
        // soft edges survive but the SVG's own colours do not.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), color);
    }
    // Set after painting, because a ratio set earlier would scale the painter's coordinates while
    // the code above works in pixels.
    image.setDevicePixelRatio(ratio);
    cache.insert(key, image);
    return image;
}

}  // namespace

void paint(QPainter& painter, const QString& name, const QRectF& rect, const QColor& color) {
    const double ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    // Rounded up so that a fractional size keeps its last pixel: 10.5 points at ratio 1.5 is
    // 15.75, which becomes 16.
    const QSize pixels(static_cast<int>(std::ceil(rect.width() * ratio)),
                       static_cast<int>(std::ceil(rect.height() * ratio)));
    if (pixels.isEmpty()) return;
    painter.drawImage(rect, tinted(name, pixels, color, ratio));
}

}  // namespace tone::SymbolIcons
