/*
 * Draws the lion for a state and animates the way from one state to the next. setContent() stores
 * the state and starts ramps for cross-fade, gauge and scale on the steady clock; a frame timer
 * repaints while something moves and the widget is visible. paint() reuses a cached image with the
 * gauge drawn over it, or draws everything afresh during a cross-fade or while working. An opaque
 * surface has no margin and no scaling, and outlineChanged then tells that the window's cut-out
 * may differ.
 */
#include "ToneUI/lion/LionView.h"

#include "ToneUI/lion/BubbleMotion.h"
#include "ToneUI/lion/LionMetrics.h"
#include "ToneUI/lion/LionPainter.h"
#include "ToneUI/lion/LionShapes.h"
#include "ToneUI/lion/ReduceMotion.h"
#include "ToneUI/lion/RiskGaugeView.h"

#include <QBitmap>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <chrono>

namespace tone {

namespace {

double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

const QEasingCurve& standardCurve() {
    static const QEasingCurve curve = BubbleMotion::standard.easingCurve();
    return curve;
}

const QEasingCurve& easeOut() {
    static const QEasingCurve curve = BubbleMotion::Curve{0, 0, 0.58, 1}.easingCurve();
    return curve;
}

// Motion that has no end of its own, unlike the ramps, and so keeps the frame timer going for as
// long as the state lasts.
bool sweepsOrTurns(const LionState& state, bool reduceMotion) {
    if (state.asWorking() != nullptr) return true;
    const auto* menu = state.asMenu();
    return menu != nullptr && RiskGaugeView::sweeps(menu->risk, reduceMotion);
}

double barFraction(const LionState& state) {
    const auto* menu = state.asMenu();
    return menu != nullptr ? RiskGauge::reading(menu->risk).barFraction : 0;
}

}  // namespace

double LionView::Ramp::value(double now) const {
    // A duration of zero yields the end value at once and keeps the division below from dividing
    // by zero. A ramp from 0 to 1 that starts at 10 s and lasts 0.2 s has t = 0.5 at 10.1 s, which
    // is then eased.
    if (duration <= 0 || now >= start + duration) return to;
    const double t = std::clamp((now - start) / duration, 0.0, 1.0);
    const double eased = (this->eased ? standardCurve() : easeOut()).valueForProgress(t);
    return from + (to - from) * eased;
}

LionView::LionView(QWidget* parent)
    : QWidget(parent),
      reduceMotion_(ReduceMotion::isOn()),
      steady_(steadySeconds),
      wall_([] { return RiskSweep::referenceSeconds(); }) {
    setAttribute(Qt::WA_TranslucentBackground, true);
    setAttribute(Qt::WA_NoSystemBackground, true);
    setAutoFillBackground(false);
    const double initial = BubbleMotion::appearScale(reduceMotion_);
    // A ramp without duration holds the scale at its starting size until the first show.
    scale_ = {initial, initial, 0, 0, true};
    frameTimer_.setTimerType(Qt::PreciseTimer);
    frameTimer_.setInterval(frameIntervalMs);
    connect(&frameTimer_, &QTimer::timeout, this, [this] {
        // The repaint is requested before the timer may stop, so the tick that finds the last ramp
        // over still brings its end value to the screen.
        update();
        updateFrameTimer();
    });
}

void LionView::setClocks(Clock steady, Clock wall) {
    steady_ = std::move(steady);
    wall_ = std::move(wall);
}

void LionView::setReduceMotion(bool on) {
    reduceMotion_ = on;
    // Once the lion has appeared, a ramp may be running or finished, and resetting the scale would
    // make it jump.
    if (!hasAppeared_) {
        const double initial = BubbleMotion::appearScale(on);
        scale_ = {initial, initial, 0, 0, true};
    }
    updateFrameTimer();
    update();
}

double LionView::now() const {
    return steady_();
}

int LionView::margin(Surface surface) {
    return surface == Surface::translucent ? shadowMargin : 0;
}

QSize LionView::windowSize(QSizeF contentSize, Surface surface) {
    const int around = 2 * margin(surface);
    // Rounded up before the margins are added, so no content is cut off: a width of 100.2 with a
    // margin of 10 gives 121.
    return QSize(static_cast<int>(std::ceil(contentSize.width())) + around,
                 static_cast<int>(std::ceil(contentSize.height())) + around);
}

// Removes the margin, so that a widget position can be compared with layout coordinates that start
// at the content's corner.
QPointF LionView::panelPoint(QPointF widgetPoint) const {
    return widgetPoint - QPointF(margin(), margin());
}

void LionView::setSurface(Surface surface) {
    if (surface == surface_) return;
    surface_ = surface;
    update();
    Q_EMIT outlineChanged();
}

// Pixels whose centre lies inside the shape, as the X Shape extension cuts a window: one bit
// each, so no half-transparent edge pixel can show black.
QRegion LionView::outline() const {
    if (surface_ != Surface::opaque) return {};
    const QPainterPath shape = LionPainter::shape(state_, QSizeF(size()));
    if (shape.isEmpty()) return {};
    // Rasterizing is the costly part, and listeners may ask often; an unchanged shape returns the
    // stored region.
    if (shape == outlineShape_) return outline_;
    QBitmap bits(size());
    bits.fill(Qt::color0);
    QPainter painter(&bits);
    painter.fillPath(shape, Qt::color1);
    painter.end();
    outlineShape_ = shape;
    outline_ = QRegion(bits);
    return outline_;
}

void LionView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (surface_ == Surface::opaque) Q_EMIT outlineChanged();
}

void LionView::setContent(const LionState& state, std::optional<int> highlightedRowIndex,
                          bool isDismissing) {
    const double t = now();
    // Compared before state_ is replaced, but signalled at the very end, so that a listener
    // calling outline() gets the new shape.
    const bool newOutline =
        surface_ == Surface::opaque &&
        LionPainter::shape(state, QSizeF(size())) != LionPainter::shape(state_, QSizeF(size()));
    if (state != state_) {
        // Cross-fades only between different kinds of state and only from a visible one. A menu
        // that merely receives its risk stays the same kind and does not fade.
        if (state.value().index() != state_.value().index() && state_.isVisible()) {
            previousState_ = state_;
            fade_ = {0, 1, t, BubbleMotion::stateChange(reduceMotion_).duration, true};
        }
        const double target = barFraction(state);
        // From menu to menu the bar goes on from where it is drawn now: stopped at 0.5 on its way
        // to 0.8, it runs from 0.5 to a new target of 0.3. Any other change sets the bar without
        // motion.
        if (state_.asMenu() != nullptr && state.asMenu() != nullptr) {
            const double current = gauge_.value(t);
            if (current != target) gauge_ = {current, target, t, gaugeFillDuration, false};
        } else {
            gauge_ = {target, target, 0, 0, false};
        }
        // Set on entering the working state only, so that later updates within it do not throw the
        // ring back to its start.
        if (state.asWorking() != nullptr && state_.asWorking() == nullptr) ringStart_ = t;
        state_ = state;
    }
    highlightedRowIndex_ = highlightedRowIndex;
    // Starts once per dismissal and from the scale of this moment, so a lion closed while still
    // growing shrinks from there.
    if (isDismissing && !isDismissing_) {
        startScale(currentScale(), BubbleMotion::disappearScale(reduceMotion_),
                   BubbleMotion::disappear(reduceMotion_).duration);
    }
    isDismissing_ = isDismissing;
    updateFrameTimer();
    update();
    if (newOutline) Q_EMIT outlineChanged();
}

void LionView::startScale(double from, double to, double duration) {
    scale_ = {from, to, now(), duration, true};
}

double LionView::currentScale() const {
    return scale_.value(now());
}

bool LionView::isAnimating() const {
    const double t = now();
    // The ramps are asked first, so that a dismissal still gets frames for its own shrinking
    // before the next line ends all other motion.
    if (fade_.isRunning(t) || scale_.isRunning(t) || gauge_.isRunning(t)) return true;
    if (isDismissing_) return false;  // the last value drawn: nothing keeps turning
    if (sweepsOrTurns(state_, reduceMotion_)) return true;
    return previousState_ && fade_.isRunning(t) && sweepsOrTurns(*previousState_, reduceMotion_);
}

void LionView::updateFrameTimer() {
    if (isVisible() && isAnimating()) {
        // Starting an active timer again would restart its interval and put off the next frame.
        if (!frameTimer_.isActive()) frameTimer_.start();
    } else {
        frameTimer_.stop();
    }
}

// Jumps to the state that the ramps would reach. Marking the view as appeared keeps a later first
// show from starting the growth again.
void LionView::finishAnimations() {
    hasAppeared_ = true;
    const double t = now();
    const double scale = isDismissing_ ? BubbleMotion::disappearScale(reduceMotion_) : 1.0;
    scale_ = {scale, scale, t, 0, true};
    fade_ = {1, 1, t, 0, true};
    previousState_.reset();
    const double target = barFraction(state_);
    gauge_ = {target, target, t, 0, false};
    updateFrameTimer();
    update();
}

void LionView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Growing belongs to the first show; a view hidden and shown again comes back at its present
    // scale.
    if (!hasAppeared_) {
        hasAppeared_ = true;
        startScale(BubbleMotion::appearScale(reduceMotion_), 1.0,
                   BubbleMotion::appear(reduceMotion_).duration);
    }
    updateFrameTimer();
}

void LionView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    frameTimer_.stop();
}

void LionView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter);
}

void LionView::paintState(QPainter& painter, const LionState& state, double opacity, double t) {
    if (opacity <= 0) return;
    LionPainter::ContentFrame frame;
    // The address tells the current state from the one fading out. The latter gets no highlight,
    // whose index belongs to the current rows, and its bar stands at its final fraction.
    if (&state == &state_) frame.highlightedRowIndex = highlightedRowIndex_;
    frame.gaugeFraction = &state == &state_ ? gauge_.value(t) : barFraction(state);
    frame.sweepSeconds = wall_();
    frame.ringAngle = BubbleWorkingRing::angle(t - ringStart_);
    frame.reduceMotion = reduceMotion_;
    painter.save();
    // Multiplied, so that an opacity already set on the painter still applies.
    painter.setOpacity(painter.opacity() * opacity);
    LionPainter::paintContent(painter, state, frame);
    painter.restore();
}

void LionView::paint(QPainter& painter) {
    const double t = now();
    const int around = margin();
    const QSizeF content(width() - 2.0 * around, height() - 2.0 * around);
    if (LionPainter::shape(state_, content).isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (surface_ == Surface::opaque) {
        // Only what the window shows: the same pixels the host window is cut to. The window
        // keeps its size, so the lion does not grow or shrink inside it either.
        painter.setClipRegion(outline());
    } else {
        painter.translate(around, around);
        // Scaled about the midpoint of the bottom edge, where the badge's pointer is.
        const double scale = currentScale();
        // Moves the bottom midpoint to the origin, scales, and moves back. For content of 100 × 40
        // at scale 0.5 the point (50, 40) stays put, while the corner (0, 0) lands on (25, 20).
        painter.translate(content.width() / 2, content.height());
        painter.scale(scale, scale);
        painter.translate(-content.width() / 2, -content.height());
    }
    const bool fading = previousState_ && fade_.isRunning(t);
    // Dropped with the first frame after the fade, which lets the following branch return to the
    // cached image.
    if (!fading) previousState_.reset();
    if (fading || state_.asWorking() != nullptr) {
        paintLive(painter, content, t);
    } else {
        const double ratio =
            painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
        // The image includes the shadow margin, while the painter already stands at the content's
        // corner, hence the step back.
        painter.drawImage(QPointF(-around, -around), stillLayer(content, ratio));
        if (state_.asMenu() != nullptr) {
            // The gauge bypasses the clip used when the image was made, so the same shape is
            // applied again here.
            painter.setClipPath(LionPainter::shape(state_, content), Qt::IntersectClip);
            LionPainter::ContentFrame frame;
            frame.layer = LionPainter::ContentFrame::Layer::gaugeOnly;
            frame.gaugeFraction = gauge_.value(t);
            frame.sweepSeconds = wall_();
            frame.reduceMotion = reduceMotion_;
            LionPainter::paintContent(painter, state_, frame);
        }
    }
    painter.restore();
}

// Returns the cached image while everything it was drawn from is unchanged, and otherwise redraws
// and replaces it. The reference holds until the next replacement.
const QImage& LionView::stillLayer(const QSizeF& content, double ratio) {
    if (still_ && still_->state == state_ && still_->highlight == highlightedRowIndex_ &&
        still_->size == size() && still_->ratio == ratio && still_->reduceMotion == reduceMotion_ &&
        still_->surface == surface_)
        return still_->image;
    const QPainterPath shape = LionPainter::shape(state_, content);
    // Device pixels, rounded up: a widget 121 wide at ratio 1.5 needs 182.
    const QRect pixels(0, 0, static_cast<int>(std::ceil(width() * ratio)),
                       static_cast<int>(std::ceil(height() * ratio)));
    QImage image;
    if (surface_ == Surface::opaque) {
        image = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        QPainter glass(&image);
        LionPainter::paintOpaqueGlass(glass, LionPainter::shape(state_, content, 0.5), content);
    } else {
        // The backdrop copied in at the widget's size (copy() pads with transparent pixels).
        image = LionPainter::backdrop(shape, shadowMargin, ratio).copy(pixels);
        image.setDevicePixelRatio(ratio);
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(margin(), margin());
    painter.save();
    painter.setClipPath(shape, Qt::IntersectClip);
    LionPainter::ContentFrame frame;
    // The gauge is left out because its bar and sweep change from frame to frame and would make
    // the cache useless.
    frame.layer = LionPainter::ContentFrame::Layer::allButGauge;
    frame.highlightedRowIndex = highlightedRowIndex_;
    frame.reduceMotion = reduceMotion_;
    LionPainter::paintContent(painter, state_, frame);
    painter.restore();
    // Drawn after the clip is lifted, so that the clip cannot trim the outer half of the stroke.
    LionPainter::paintOutline(painter, LionPainter::shape(state_, content, 0.5),
                              state_.asFailed() != nullptr ? 1.0 : 0.0);
    painter.end();
    still_ =
        StillLayer{state_, highlightedRowIndex_, size(), ratio, reduceMotion_, surface_, image};
    return still_->image;
}

// The whole frame drawn afresh: during a cross-fade and for the turning ring.
void LionView::paintLive(QPainter& painter, const QSizeF& content, double t) {
    const QPainterPath shape = LionPainter::shape(state_, content);
    if (surface_ == Surface::opaque) {
        LionPainter::paintOpaqueGlass(painter, LionPainter::shape(state_, content, 0.5), content);
    } else {
        const double ratio =
            painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
        painter.drawImage(QPointF(-shadowMargin, -shadowMargin),
                          LionPainter::shadow(shape, shadowMargin, ratio));
        LionPainter::paintGlass(painter, shape);
    }
    const bool fading = previousState_.has_value();
    const double progress = fading ? fade_.value(t) : 1.0;
    painter.save();
    painter.setClipPath(shape, Qt::IntersectClip);
    // The two opacities add up to 1: at progress 0.25 the old state is drawn at 0.75 and the new
    // one at 0.25.
    if (fading) paintState(painter, *previousState_, 1.0 - progress, t);
    paintState(painter, state_, progress, t);
    painter.restore();
    // The failure outline fades along with its state. Leaving a failure, it is at 0.75 when
    // progress is 0.25; entering one, it grows with progress.
    double outline = state_.asFailed() != nullptr ? progress : 0.0;
    if (fading && previousState_->asFailed() != nullptr) outline += 1.0 - progress;
    LionPainter::paintOutline(painter, LionPainter::shape(state_, content, 0.5), outline);
}

QImage LionView::renderImage(double ratio) {
    QImage image(QSize(static_cast<int>(std::ceil(width() * ratio)),
                       static_cast<int>(std::ceil(height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, and the painting does not cover the corners and
    // margins.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter);
    return image;
}

}  // namespace tone
