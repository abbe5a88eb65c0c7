/*
 * Shows a badge for the hold time, then hides it through a single-shot timer that a repeated show
 * restarts.
 */
#include "ToneUI/settings/ConfirmationBadge.h"

namespace tone {

ConfirmationBadge::ConfirmationBadge(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { setVisible(false); });
}

void ConfirmationBadge::show() {
    // Advances even when the badge is already up and visibleChanged stays silent.
    ++token_;
    timer_.start(hold_);
    setVisible(true);
}

void ConfirmationBadge::reset() {
    timer_.stop();
    setVisible(false);
}

void ConfirmationBadge::setVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    Q_EMIT visibleChanged(visible);
}

}  // namespace tone
