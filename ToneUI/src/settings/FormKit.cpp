#include "FormKit.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>
#include <QToolButton>

namespace tone::formkit {

FormPage::FormPage(QWidget* parent) : QScrollArea(parent) {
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

void FormPage::finish() {
    column_->addStretch(1);
}

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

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
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    setNote(label, text, style);
    return label;
}

namespace {

/// Renders a bundled SVG, recoloured: every opaque pixel takes the given colour.
class TintedSvgEngine : public QIconEngine {
public:
    TintedSvgEngine(QString path, QColor color) : path_(std::move(path)), color_(color) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QImage image(rect.size() * painter->device()->devicePixelRatio(),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            QSvgRenderer(path_).render(&p);
            if (color_.isValid()) {
                p.setCompositionMode(QPainter::CompositionMode_SourceIn);
                QColor c = color_;
                if (mode == QIcon::Disabled) c.setAlphaF(0.4f);
                p.fillRect(image.rect(), c);
            }
        }
        image.setDevicePixelRatio(painter->device()->devicePixelRatio());
        painter->drawImage(rect, image);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pm(size);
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
