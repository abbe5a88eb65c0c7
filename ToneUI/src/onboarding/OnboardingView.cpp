/*
 * Shows one onboarding step at a time above a fixed footer whose buttons drive the model. Clicks
 * change nothing here directly: they call the model, its changed signal runs sync(), and sync()
 * either swaps in the widget for a new step or refreshes the current one, then updates the footer
 * to match. On the last step the primary button calls the close callback instead of advancing. The
 * content starts fully transparent and is faded in by the first show event, so a view that is
 * never shown never runs its entrance.
 */
#include "ToneUI/onboarding/OnboardingView.h"

#include "OnboardingSteps.h"
#include "ToneUI/lion/ReduceMotion.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QVariantAnimation>

namespace tone {

namespace {
constexpr int stepPadding = 24;
constexpr int footerPadding = 16;
}  // namespace

OnboardingView::OnboardingView(std::shared_ptr<OnboardingModel> model, OnboardingAccess access,
                               std::function<void()> onClose, QWidget* parent)
    : QWidget(parent),
      model_(std::move(model)),
      access_(std::move(access)),
      onClose_(std::move(onClose)) {
    setFixedSize(size);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The view has a fixed size, so a step taller than the space above the footer scrolls
    // vertically. The resizable content follows the viewport's width.
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_ = new QWidget(scroll_);
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setContentsMargins(stepPadding, stepPadding, stepPadding, stepPadding);
    contentLayout_->setSpacing(16);
    // The stretch stays last in the layout. Steps are inserted at index 0, ahead of it, so a short
    // step sits at the top.
    contentLayout_->addStretch(1);
    scroll_->setWidget(content_);
    layout->addWidget(scroll_, 1);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);

    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(footerPadding, footerPadding, footerPadding, footerPadding);
    // fromUtf8 gets a bare pointer without a length here, so the copy constants must be
    // null-terminated.
    back_ = new QPushButton(QString::fromUtf8(OnboardingCopy::backButton.data()), footer);
    stepLabel_ = onboarding::makeLabel({}, footer, false);
    stepLabel_->setFont(onboarding::calloutFont(this));
    onboarding::makeSecondary(stepLabel_);
    skip_ = new QPushButton(footer);
    primary_ = new QPushButton(footer);
    // Only a QDialog sends Return to its default button from other widgets. This view is a plain
    // QWidget, so keyPressEvent does that part.
    primary_->setDefault(true);
    row->addWidget(back_);
    row->addWidget(stepLabel_);
    row->addStretch(1);
    row->addWidget(skip_);
    row->addWidget(primary_);
    layout->addWidget(footer);

    connect(back_, &QPushButton::clicked, this, [this] { model_->back(); });
    // One button serves two steps with different model operations. On the other two steps sync()
    // hides it and a click would do nothing.
    connect(skip_, &QPushButton::clicked, this, [this] {
        if (model_->step() == OnboardingStep::engine)
            model_->skipEngine();
        else if (model_->step() == OnboardingStep::check)
            model_->skipCheck();
    });
    connect(primary_, &QPushButton::clicked, this, [this] { pressPrimary(); });
    // Passing this as the context drops the connection when the view is destroyed, which matters
    // because the model is shared and can outlive it.
    connect(model_.get(), &OnboardingModel::changed, this, [this] { sync(); });

    // Hidden until the entrance runs.
    auto* opacity = new QGraphicsOpacityEffect(scroll_);
    opacity->setOpacity(0);
    scroll_->setGraphicsEffect(opacity);
    // Recording the step first makes the sync() below take its refresh branch. Otherwise it could
    // see a step change and build the same widget twice.
    shownStep_ = model_->step();
    showStep();
    sync();
}

OnboardingView::~OnboardingView() = default;

QWidget* OnboardingView::stepWidget() const {
    return step_.data();
}

// Reached by a click and, through keyPressEvent, by Return. Advancing is checked against the model
// again rather than relying on the button's enabled state.
void OnboardingView::pressPrimary() {
    if (model_->step() == OnboardingStep::gesture) {
        if (onClose_) onClose_();
        return;
    }
    if (model_->canAdvance()) model_->advance();
}

// Replaces the current step widget with a new one for the model's step. The old widget is hidden
// at once but deleted through the event loop, because the model change that led here may have come
// from a signal handler still running inside that widget.
void OnboardingView::showStep() {
    if (step_) {
        contentLayout_->removeWidget(step_);
        step_->hide();
        step_->deleteLater();
    }
    onboarding::StepWidget* widget = nullptr;
    switch (model_->step()) {
        case OnboardingStep::access:
            widget = new onboarding::AccessStep(model_, access_, content_);
            break;
        case OnboardingStep::engine:
            widget = new onboarding::EngineStep(model_, content_);
            break;
        case OnboardingStep::check:
            widget = new onboarding::CheckStep(model_, content_);
            break;
        case OnboardingStep::gesture:
            widget = new onboarding::GestureStep(model_, content_);
            break;
    }
    contentLayout_->insertWidget(0, widget);
    step_ = widget;
    // A child added to a shown widget is otherwise shown only by a queued call.
    if (content_->isVisible()) widget->show();
}

// Runs on each model change and once during construction. When the step has changed, the new
// widget gets no sync() call in this pass, so its constructor has to set up what it first shows.
// The footer is then derived afresh from the step: Back is hidden on the first step, and the skip
// button appears only on the engine and check steps.
void OnboardingView::sync() {
    if (model_->step() != shownStep_) {
        shownStep_ = model_->step();
        showStep();
    } else if (step_) {
        step_->sync();
    }
    const OnboardingStep step = model_->step();
    back_->setVisible(step != OnboardingStep::access);
    stepLabel_->setText(QString::fromStdString(OnboardingCopy::stepLabel(step)));
    skip_->setVisible(step == OnboardingStep::engine || step == OnboardingStep::check);
    skip_->setText(QString::fromUtf8(step == OnboardingStep::engine
                                         ? OnboardingCopy::decideLaterButton.data()
                                         : OnboardingCopy::skipCheckButton.data()));
    const bool last = step == OnboardingStep::gesture;
    primary_->setText(QString::fromUtf8(last ? OnboardingCopy::closeButton.data()
                                             : OnboardingCopy::nextButton.data()));
    // The last step has nowhere to advance to, so its Close button is enabled whatever
    // canAdvance() says.
    primary_->setEnabled(last || model_->canAdvance());
}

void OnboardingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events come again after a hide, but the entrance must run once: its end deletes the
    // opacity effect that runEntrance() needs.
    if (!appeared_) {
        appeared_ = true;
        runEntrance();
    }
}

// Fades the content in and, unless reduced motion is on, lets it rise at the same time. The cast
// relies on the constructor's opacity effect still being installed on the scroll area.
void OnboardingView::runEntrance() {
    const bool reduce = ReduceMotion::isOn();
    const auto duration = reduce ? reducedEntranceDuration : entranceDuration;
    auto* opacity = static_cast<QGraphicsOpacityEffect*>(scroll_->graphicsEffect());
    auto* group = new QParallelAnimationGroup(this);
    auto* fade = new QPropertyAnimation(opacity, "opacity", group);
    fade->setDuration(static_cast<int>(duration.count()));
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    group->addAnimation(fade);
    if (!reduce) {
        // The content rises into place: its top padding shrinks back to the normal one.
        auto* rise = new QVariantAnimation(group);
        rise->setDuration(static_cast<int>(duration.count()));
        // With the normal padding of 24, the top margin runs from 24 + entranceRise down to 24
        // while the other three sides stay at 24, so the content ends exactly where the
        // constructor's layout puts it.
        rise->setStartValue(stepPadding + entranceRise);
        rise->setEndValue(stepPadding);
        rise->setEasingCurve(QEasingCurve::OutCubic);
        connect(rise, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            contentLayout_->setContentsMargins(stepPadding, value.toInt(), stepPadding,
                                               stepPadding);
        });
        group->addAnimation(rise);
    }
    connect(group, &QAbstractAnimation::finished, this, [this] {
        // Drop the effect: text renders crisper without it.
        scroll_->setGraphicsEffect(nullptr);
    });
    // The group owns both animations and deletes itself when it stops, so no pointer to it is
    // kept.
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void OnboardingView::keyPressEvent(QKeyEvent* event) {
    // Return reaches the view from fields and buttons that leave it alone: the default action.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        primary_->isEnabled()) {
        // Going through click() gives Return the same path as the mouse. While the button is
        // disabled, the key falls through to the base class instead.
        primary_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace tone
