#include "LionHostWindow.h"

#include <QMouseEvent>

namespace tone {

LionHostWindow::LionHostWindow()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      view_(new LionView(this)) {
    // Shown without activation and never focused: the window manager leaves the focus (and
    // with it the selection) in the other application.
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setAttribute(Qt::WA_X11DoNotAcceptFocus, true);
    setAttribute(Qt::WA_TranslucentBackground, true);
    setAttribute(Qt::WA_NoSystemBackground, true);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    // The window is never active, and Qt shows an inactive window's tooltips only when asked.
    setAttribute(Qt::WA_AlwaysShowToolTips, true);
    setWindowTitle(QStringLiteral("Quorvel lion"));
    view_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    view_->setGeometry(rect());
    connect(view_, &LionView::outlineChanged, this, &LionHostWindow::applyOutline);
}

// Without a compositing manager the window is cut to the lion's outline (the X Shape
// extension, through Qt's window mask): nothing outside it is drawn over the application.
void LionHostWindow::applyOutline() {
    if (view_->surface() == LionView::Surface::opaque) {
        const QRegion outline = view_->outline();
        if (outline != mask()) setMask(outline);
    } else if (!mask().isEmpty()) {
        clearMask();
    }
}

void LionHostWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    view_->setGeometry(rect());
}

void LionHostWindow::mouseMoveEvent(QMouseEvent* event) {
    if (onMove) onMove(view_->panelPoint(event->position()).y());
}

void LionHostWindow::mousePressEvent(QMouseEvent* event) {
    const QPointF point = view_->panelPoint(event->position());
    const QRectF content(QPointF(0, 0),
                         QSizeF(width() - 2.0 * view_->margin(), height() - 2.0 * view_->margin()));
    // The shadow's transparent margin is not the lion: the outside-click monitor judges it.
    if (content.contains(point) && onClick)
        onClick(point, event->globalPosition(), event->timestamp() / 1000.0);
    event->accept();
}

void LionHostWindow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (onExit) onExit();
}

bool LionHostWindow::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::UpdateRequest && !hasDrawnFirstFrame_ && isVisible()) {
        hasDrawnFirstFrame_ = true;
        if (onFirstFrame) onFirstFrame();
    }
    return handled;
}

}  // namespace tone
