/*
 * Builds the widgets and icons that settings pages are made of. A page stacks group boxes in one
 * column inside a scroll area, and callers fill the layout each section returns before ending the
 * column with a stretch. Icons are SVGs that a custom icon engine renders at paint time and, when
 * given a valid colour, reduces to an alpha mask and fills with it. The first icon request also
 * registers the resources the SVGs are read from.
 */
#include "FormKit.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>
#include <QToolButton>

#include <algorithm>

// The symbols live in the static ToneUI library: a program that draws them without opening the
// settings window (the first-run window) registers them here.
static void initSymbolResources() {
    // The macro declares an external function, so it has to be used outside any namespace; that is
    // why this helper is global.
    Q_INIT_RESOURCE(settings);
}

namespace tone::formkit {

FormPage::FormPage(QWidget* parent) : QScrollArea(parent) {
    // Lets the content widget follow the viewport's size, so sections use the available width.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(20, 16, 20, 16);
    column_->setSpacing(12);
    setWidget(content);
}

QVBoxLayout* FormPage::addSection(const QString& title) {
    auto* box = new QGroupBox(title);
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(8);
    column_->addWidget(box);
    return layout;
}

// Call after the last section: anything added to the column later would land below the stretch.
void FormPage::finish() {
    column_->addStretch(1);
}

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The colour goes into the label's own palette, so one label can change style as its state
// changes.
void setNote(QLabel* label, const QString& text, NoteStyle style) {
    label->setText(text);
    QPalette palette = label->palette();
    QColor color;
    switch (style) {
        case NoteStyle::secondary:
            color = palette.color(QPalette::PlaceholderText);
            break;
        case NoteStyle::warning:
            color = QColor(0xC2, 0x5E, 0x00);
            break;
        case NoteStyle::failure:
            color = QColor(0xC0, 0x1C, 0x28);
            break;
        case NoteStyle::plain:
            color = palette.color(QPalette::WindowText);
            break;
    }
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QLabel* note(const QString& text, NoteStyle style, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Set before the text arrives; the default format would let Qt interpret markup found in it.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    setNote(label, text, style);
    return label;
}

namespace {

/// The white marks drawn on a filled symbol (the tick in a filled disc, the cross, the
/// exclamation mark) become see-through, as the symbol's own cut-outs: recolouring would
/// otherwise paint them over and leave a plain disc.
void cutOutWhite(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            const int alpha = qAlpha(pixel);
            if (alpha == 0) continue;
            // Premultiplied: the darkest channel against the alpha says how white it is.
            const int white = std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)});
            // Opaque white has alpha 255 and darkest channel 255, so nothing is kept, while opaque
            // black keeps 255. A grey of 40 at alpha 200 keeps 160, which leaves smooth edges
            // smooth.
            const int kept = alpha - white;
            // Just the alpha matters from here on, because the tint fill supplies the colour.
            line[x] = qRgba(0, 0, 0, std::max(kept, 0));
        }
    }
}

/// Renders a bundled SVG, recoloured: every opaque dark pixel takes the given colour, and the
/// white marks on it are cut out.
class TintedSvgEngine : public QIconEngine {
public:
    TintedSvgEngine(QString path, QColor color) : path_(std::move(path)), color_(color) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // Drawing goes to a separate image because the SourceIn fill would otherwise also recolour
        // what the target already holds. At a pixel ratio of 2, a 16x16 rect gets a 32x32 image.
        QImage image(rect.size() * painter->device()->devicePixelRatio(),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            QSvgRenderer(path_).render(&p);
            if (color_.isValid()) {
                // The painter must release the image before its pixels are edited directly.
                // Beginning again resets the painter's state, so the composition mode is set after
                // that.
                p.end();
                cutOutWhite(image);
                p.begin(&image);
                // SourceIn keeps the fill in proportion to the alpha already in the image, so the
                // symbol acts as a stencil.
                p.setCompositionMode(QPainter::CompositionMode_SourceIn);
                QColor c = color_;
                if (mode == QIcon::Disabled) c.setAlphaF(0.4f);
                p.fillRect(image.rect(), c);
            }
        }
        // Set after rendering, so the painter above worked in raw pixels and filled the whole
        // image.
        image.setDevicePixelRatio(painter->device()->devicePixelRatio());
        painter->drawImage(rect, image);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pm(size);
        // A new pixmap has undefined content, which would show through the transparent parts of
        // the symbol.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    QIconEngine* clone() const override { return new TintedSvgEngine(path_, color_); }

private:
    QString path_;
    QColor color_;
};

}  // namespace

QIcon icon(std::string_view name, const QColor& color) {
    // A static local runs its initializer once, so later calls skip the registration.
    static const bool registered = (initSymbolResources(), true);
    (void)registered;
    // The icon takes ownership of the engine. With an invalid colour the SVG keeps its own
    // colours, in disabled mode too.
    return QIcon(new TintedSvgEngine(":/settings/icons/" + qs(name) + ".svg", color));
}

QColor tintColor(SectionTint tint, const QPalette& palette) {
    switch (tint) {
        case SectionTint::secondary:
            return palette.color(QPalette::PlaceholderText);
        case SectionTint::blue:
            return QColor(0x00, 0x7A, 0xFF);
        case SectionTint::indigo:
            return QColor(0x58, 0x56, 0xD6);
        case SectionTint::teal:
            return QColor(0x30, 0xB0, 0xC7);
        case SectionTint::purple:
            return QColor(0xAF, 0x52, 0xDE);
        case SectionTint::orange:
            return QColor(0xFF, 0x95, 0x00);
        case SectionTint::red:
            return QColor(0xFF, 0x3B, 0x30);
    }
    // Reached just for a value outside the enumerators; the invalid colour makes icon() draw
    // without a tint.
    return {};
}

QToolButton* iconButton(std::string_view iconName, const QString& accessibleName, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(icon(iconName, button->palette().color(QPalette::ButtonText)));
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    return button;
}

void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        // Deferred deletion allows a rebuild to be started from a signal of one of the widgets
        // being removed.
        if (QWidget* w = item->widget()) w->deleteLater();
        if (QLayout* inner = item->layout()) {
            clearLayout(inner);
            inner->deleteLater();
        }
        delete item;
    }
}

QHBoxLayout* row(std::initializer_list<QWidget*> widgets, bool stretch) {
    auto* layout = new QHBoxLayout;
    layout->setSpacing(8);
    for (QWidget* w : widgets) layout->addWidget(w);
    if (stretch) layout->addStretch(1);
    return layout;
}

}  // namespace tone::formkit
