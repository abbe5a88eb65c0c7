/*
 * Moves one widget between hidden and shown by driving a single progress number between 0 and 1.
 * setShown picks the goal and either applies it at once or animates towards it, and every step
 * goes through apply, which sets opacity, height and visibility together. A reversal midway starts
 * from the progress already reached, so nothing jumps.
 */
#include "Reveal.h"

#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include <QWidget>

#include <cmath>

namespace tone::formkit {

Reveal::Reveal(QWidget* target, Motion motion, AnimationSource animation)
    : QObject(target), target_(target), motion_(motion), animation_(std::move(animation)) {
    target_->hide();
}

void Reveal::setShown(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    // An interrupted run never reaches its finished handler, so it is deleted here. It is
    // disconnected first so that no late signal calls apply after shown_ has flipped.
    if (running_) {
        running_->disconnect(this);
        delete running_;
    }
    const double goal = shown ? 1.0 : 0.0;
    const PanelMotion::Animation animation = animation_();
    const QWidget* pane = target_->parentWidget();
    const int milliseconds = static_cast<int>(std::lround(animation.duration * 1000));
    // Rounding turns 0.2 s into 200 ms, while 0.0004 s becomes 0 and settles at once.
    if (milliseconds <= 0 || pane == nullptr || !pane->isVisible()) {
        apply(goal);
        return;
    }
    auto* run = new QVariantAnimation(this);
    run->setStartValue(progress_);
    run->setEndValue(goal);
    run->setDuration(milliseconds);
    run->setEasingCurve(animation.curve);
    connect(run, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { apply(value.toDouble()); });
    connect(run, &QVariantAnimation::finished, this, [this, run, goal] {
        running_ = nullptr;
        run->deleteLater();
        apply(goal);
    });
    running_ = run;
    // Sets the starting opacity and height before the first tick, so a hidden widget appears at 0
    // and not at full size.
    apply(progress_);
    run->start();
}

void Reveal::apply(double progress) {
    progress_ = progress;
    // Exact comparison works because the finishing call passes the literal goal. While hiding, 1.0
    // is only the start.
    if (progress == (shown_ ? 1.0 : 0.0)) {
        // Effects render through an offscreen pixmap; a settled element drops them.
        target_->setGraphicsEffect(nullptr);
        target_->setMaximumHeight(QWIDGETSIZE_MAX);
        target_->setVisible(shown_);
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(target_->graphicsEffect());
    if (effect == nullptr) {
        effect = new QGraphicsOpacityEffect(target_);
        target_->setGraphicsEffect(effect);
    }
    effect->setOpacity(progress);
    // At progress 0.5 a natural height of 40 caps the widget at 20.
    if (motion_ == Motion::fadeAndSlide)
        target_->setMaximumHeight(static_cast<int>(std::lround(progress * naturalHeight())));
    target_->show();
}

double Reveal::naturalHeight() const {
    // A wrapped line's height follows its width, which the layout gives it while it grows.
    if (target_->hasHeightForWidth() && target_->width() > 0)
        return target_->heightForWidth(target_->width());
    return target_->sizeHint().height();
}

}  // namespace tone::formkit
