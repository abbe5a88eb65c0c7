/*
 * Draws the studio's small pieces with QPainter: tinted symbols, the gauge bar, the spinner and
 * the draft frame. The gauge and the spinner share one pattern, in which an animation writes a
 * number into a field and asks for a repaint, and paintEvent only reads that field. The draft
 * frame gets its state from an event filter on the editor instead.
 */
#include "StudioWidgets.h"

#include "ToneUI/lion/LionStyle.h"
#include "ToneUI/lion/RiskGaugeView.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QVariantAnimation>

#include <algorithm>

// Outside any namespace: the macro declares the resource's initialiser where it is used.
static void initStudioResources() {
    // Resources linked in from a static library are not registered unless this is called. Repeated
    // calls do no harm, so symbol() makes one each time.
    Q_INIT_RESOURCE(studio);
}

namespace tone::studio {

// Renders the drawing in device pixels and then recolours it. A size of 14 at ratio 2.0 gives a
// pixmap of 28 by 28 pixels that is laid out as 14 by 14. Fractions are cut off: 13 at 1.5 gives
// 19 pixels.
QPixmap symbol(const QString& name, const QColor& color, int size, double pixelRatio) {
    initStudioResources();
    QSvgRenderer renderer(QStringLiteral(":/studio/%1.svg").arg(name));
    if (!renderer.isValid()) return {};
    const int device = static_cast<int>(size * pixelRatio);
    QPixmap pixmap(device, device);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(0, 0, device, device));
    // SourceIn keeps the coverage already drawn and replaces its colour, so the file's own colours
    // do not matter and transparent areas stay transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    painter.end();
    // Set after painting, because the rendering above counts in device pixels; set earlier, the
    // painter would scale the drawing a second time.
    pixmap.setDevicePixelRatio(pixelRatio);
    return pixmap;
}

QFont headline() {
    QFont font = LionStyle::body();
    font.setWeight(QFont::DemiBold);
    return font;
}

GaugeBar::GaugeBar(QWidget* parent) : QWidget(parent), animation_(new QVariantAnimation(this)) {
    setFixedSize(sizeHint());
    animation_->setDuration(animationMs);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shown_ = value.toDouble();
        update();
    });
}

// A hidden bar jumps to the new fraction. A visible one starts from what it shows now, so a change
// in mid-flight does not jump: on the way from 0.2 to 0.8, stopped at 0.5 with a new target of
// 0.3, it runs from 0.5 to 0.3.
void GaugeBar::setState(const RiskState& state) {
    state_ = state;
    const double target = RiskGauge::reading(state).barFraction;
    animation_->stop();
    if (!isVisible()) {
        shown_ = target;
    } else {
        animation_->setStartValue(shown_);
        animation_->setEndValue(target);
        animation_->start();
    }
    // Needed even when the fraction stays the same, since the tint or the known state may have
    // changed.
    update();
}

void GaugeBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF bar(0, 0, barWidth, barHeight);
    const auto reading = RiskGauge::reading(state_);
    if (reading.isKnown) {
        // The fill's shadow: its shape in the tint's colour at 0.45, one point down, softened
        // by two wider passes at lower opacity.
        QColor shade = RiskGauge::color(reading.tint);
        const QRectF fill(0, 1, barWidth * std::clamp(shown_, 0.0, 1.0), barHeight);
        // The widest pass comes first and is the faintest: the alphas are about 0.13, 0.18 and
        // 0.30. The bar is painted over them, leaving the rim visible.
        for (int spread = 2; spread >= 0; --spread) {
            shade.setAlphaF(0.45 / (spread + 1.5));
            QPainterPath path;
            const QRectF r = fill.adjusted(-spread, -spread * 0.5, spread, spread);
            path.addRoundedRect(r, r.height() / 2, r.height() / 2);
            painter.fillPath(path, shade);
        }
        RiskGaugeView::paint(painter, bar, state_, shown_, 0, true);
    } else {
        QPainterPath track;
        track.addRoundedRect(bar, bar.height() / 2, bar.height() / 2);
        painter.fillPath(track, LionStyle::quaternary());
    }
}

Spinner::Spinner(QWidget* parent) : QWidget(parent), turn_(new QVariantAnimation(this)) {
    setFixedSize(sizeHint());
    turn_->setStartValue(0.0);
    turn_->setEndValue(360.0);
    turn_->setDuration(900);
    // Loops without end; 0 and 360 degrees look the same, so the restart is not visible.
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        angle_ = value.toDouble();
        update();
    });
}

// The animation runs only while the spinner is shown, so a hidden one causes no timer work or
// repaints.
void Spinner::showEvent(QShowEvent*) {
    turn_->start();
}
void Spinner::hideEvent(QHideEvent*) {
    turn_->stop();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(angle_);
    // Eight spokes fading round the circle, like the system's small indicator.
    for (int i = 0; i < 8; ++i) {
        QColor color = LionStyle::secondary();
        // Alpha rises from 0.15 at the first spoke to 1.0 at the eighth. Each step turns the
        // painter by 45 degrees, so eight spokes close the circle.
        color.setAlphaF(0.15 + 0.85 * i / 7.0);
        painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -3.5), QPointF(0, -6.5));
        painter.rotate(45);
    }
}

DraftFrame::~DraftFrame() {
    // The pointer is null if the editor was destroyed first or none was ever watched.
    if (editor_) editor_->removeEventFilter(this);
}

void DraftFrame::watchFocusOf(QWidget* editor) {
    editor_ = editor;
    editor->installEventFilter(this);
}

bool DraftFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        setFocused(event->type() == QEvent::FocusIn);
    // The event is only observed and passed on, so the editor still handles its own focus change.
    return QFrame::eventFilter(watched, event);
}

void DraftFrame::setFocused(bool focused) {
    if (focused_ == focused) return;
    focused_ = focused;
    update();
}

void DraftFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Half a pixel inwards, a pen of width 1 covers whole pixels and is not clipped at the edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(r, 8, 8);
    QColor quinary = LionStyle::primary();
    quinary.setAlphaF(0.05);
    painter.fillPath(shape, quinary);
    if (focused_) {
        QColor border = LionStyle::accent();
        border.setAlphaF(0.6);
        painter.setPen(QPen(border, 1));
        painter.drawPath(shape);
    }
}

}  // namespace tone::studio
