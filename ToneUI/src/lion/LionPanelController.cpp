/*
 * Keeps one floating window in step with the model's state. Clicks, tone verdicts, rewrite
 * results, Escape and outside presses change the model and then call render(), which creates,
 * updates, moves or fades out the window. A summon opens the menu, may start a context capture and
 * has the text measured; a click on a rewrite row starts a coroutine whose result comes back into
 * the model. Callbacks and coroutines that may outlive the controller hold a weak pointer to
 * self_, whose content the destructor sets to null. panel_ is the current window, closingPanel_
 * the latest one fading out.
 */
#include "ToneUI/lion/LionPanelController.h"

#include "ToneCapture/Async.h"
#include "ToneUI/lion/BubbleMotion.h"
#include "ToneUI/lion/BubblePlacement.h"
#include "ToneUI/lion/LionMetrics.h"
#include "ToneUI/lion/MainThread.h"
#include "ToneUI/lion/ReduceMotion.h"

#include "LionHostWindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QStyleHints>
#include <QTextDocument>
#include <QVariantAnimation>

#include <cmath>

namespace tone {

namespace {

// A prefix test, so platform names such as wayland-egl count too. In such a session render() takes
// the dismissal path and shows no window.
bool isWaylandSession() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// The states that a press elsewhere closes. The working state is not among them, so a press in
// another window does not cancel a running rewrite; Escape does.
bool wantsOutsideClicks(const LionState& state) {
    return state.asMenu() != nullptr || state.asReceipt() != nullptr ||
           state.asFailed() != nullptr || state.asExplaining() != nullptr;
}

// The failure pane has room for one line of its message; the tooltip holds all of it, line
// breaks kept and as plain text (an agent's error output may hold anything).
QString failureToolTip(const LionState& state) {
    const auto* failed = state.asFailed();
    // An empty tooltip for every other state, so that render() also clears the text of an earlier
    // failure.
    if (!failed) return {};
    QString text = QString::fromStdString(failed->error.message());
    if (const auto suggestion = failed->error.suggestion())
        text += QStringLiteral("\n\n") + QString::fromStdString(*suggestion);
    // Qt guesses whether a tooltip is rich text. Converting escapes characters such as < so that
    // they show literally, and WhiteSpaceNormal lets long lines wrap.
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QVariantAnimation* animation(QObject* parent, const QVariant& from, const QVariant& to,
                             double seconds, const QEasingCurve& curve) {
    auto* result = new QVariantAnimation(parent);
    result->setStartValue(from);
    result->setEndValue(to);
    result->setDuration(static_cast<int>(seconds * 1000));
    result->setEasingCurve(curve);
    return result;
}

}  // namespace

ContextDecision decideContext(bool contextEnabled, const AppFilter& filter,
                              const SelectionOrigin& origin, bool screenRecordingGranted,
                              const SourceModels& contextModels, ModelSource primarySource,
                              bool hasKey) {
    // The string views borrow from origin and, further down, from the local model; no text is
    // copied here, so both must live until the evaluation returns.
    const auto bundle =
        origin.bundleID ? std::optional<std::string_view>(*origin.bundleID) : std::nullopt;
    const FilterDecision decision = filter.decision(bundle, origin.field, false);
    const auto model = contextModels.contextModel(primarySource);
    return evaluateContextDecision(contextEnabled, decision, screenRecordingGranted,
                                   model ? std::optional<std::string_view>(*model) : std::nullopt,
                                   hasKey);
}

LionPanelController::LionPanelController(LionPanelServices services, std::function<void()> onExpand,
                                         std::function<void()> onPermissionNeeded,
                                         std::function<void(ProviderReadiness)> onResolve,
                                         QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      onExpand_(std::move(onExpand)),
      onPermissionNeeded_(std::move(onPermissionNeeded)),
      onResolve_(std::move(onResolve)),
      self_(std::make_shared<LionPanelController*>(this)) {
    // Services filled in here are called later without a null check. Others, such as measure,
    // rewrite and prepareContext, stay optional and are tested where they are used. model, desktop
    // and sleep get neither a default nor a test, so the caller must supply them.
    if (!services_.pointer) services_.pointer = [] { return QPointF(QCursor::pos()); };
    if (!services_.reduceMotion) services_.reduceMotion = [] { return ReduceMotion::isOn(); };
    if (!services_.steadyClock) services_.steadyClock = monotonicSeconds;
    if (services_.compositing) {
        // The compositing service may call back after the controller is gone, so the callback
        // holds no plain this.
        std::weak_ptr<LionPanelController*> weak = self_;
        services_.compositing->onChange([weak](bool) {
            auto self = weak.lock();
            if (self && *self != nullptr) (*self)->applySurface();
        });
    }
    if (!services_.doubleClickInterval) {
        services_.doubleClickInterval = [] {
            // Qt reports milliseconds, while click times here are in seconds: 400 becomes 0.4.
            return QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
        };
    }
    if (!services_.doubleClickDistance) {
        services_.doubleClickDistance = [] {
            return double(QGuiApplication::styleHints()->mouseDoubleClickDistance());
        };
    }
}

// Nulling the shared cell comes first, so that a callback or resumed coroutine that still manages
// to lock it finds no controller. The windows are created without a parent argument and are
// therefore deleted here, including one in the middle of its fade.
LionPanelController::~LionPanelController() {
    *self_ = nullptr;
    if (services_.compositing) services_.compositing->onChange(nullptr);
    escapeMonitor_.reset();
    outsideClickMonitor_.reset();
    delete panel_.data();
    delete closingPanel_.data();
}

QWidget* LionPanelController::panel() const {
    return panel_.data();
}
QWidget* LionPanelController::closingPanel() const {
    return closingPanel_.data();
}
LionView* LionPanelController::view() const {
    return panel_ ? panel_->view() : nullptr;
}

bool LionPanelController::reduceMotion() const {
    return services_.reduceMotion();
}

// Looks at two sources of repeated work: the frame timers inside the current and the closing view,
// and the opacity and geometry animations, which are children of this controller.
bool LionPanelController::hasRunningTimers() const {
    for (const auto* window : {panel_.data(), closingPanel_.data()}) {
        if (window != nullptr && window->view()->isFrameTimerRunning()) return true;
    }
    for (const auto* running : findChildren<QAbstractAnimation*>()) {
        if (running->state() == QAbstractAnimation::Running) return true;
    }
    return false;
}

LionView::Surface LionPanelController::surface() const {
    // Without a compositing service the desktop counts as composited, so the translucent surface
    // is the default.
    const bool composited = !services_.compositing || services_.compositing->isCompositing();
    return composited ? LionView::Surface::translucent : LionView::Surface::opaque;
}

// Turns the content's rectangle into the window's, which is wider by the margin on each side. With
// a margin of 20, content of 50 × 30 at (100, 200) gives a window of 90 × 70 at (80, 180).
// Geometry set on the window must go through here, while hit tests use the bare frame.
QRect LionPanelController::windowGeometry(const QRectF& frame) const {
    const int margin = LionView::margin(surface());
    const QPoint topLeft = frame.topLeft().toPoint() - QPoint(margin, margin);
    return QRect(topLeft, LionView::windowSize(frame.size(), surface()));
}

// A compositing manager started or stopped: the lion shown now changes its surface in place.
void LionPanelController::applySurface() {
    if (!panel_) return;
    // A running move aims at a rectangle computed with the old margin and would overwrite the
    // geometry set below.
    if (moveAnimation_) moveAnimation_->stop();
    panel_->view()->setSurface(surface());
    if (renderedFrame_) panel_->setGeometry(windowGeometry(*renderedFrame_));
}

// Reads everything from the model, so callers change the model first and then call this, on the
// main thread. Repeated calls with an unchanged state and frame start no new animation.
void LionPanelController::render() {
    TONE_ASSERT_MAIN_THREAD();
    const LionState state = services_.model->state();
    const Size size = LionMetrics::size(state);
    // A size of zero by zero is how a state says that it has nothing to show.
    if ((size.width == 0 && size.height == 0) || isWaylandSession()) {
        dismissPanel();
        return;
    }
    const DesktopCoordinates desktop = services_.desktop();
    const bool appearing = panel_.isNull();
    if (appearing) {
        // A lion still fading out is removed at once, so that the old and the new one are not on
        // screen together.
        if (closingPanel_) {
            closingPanel_->hide();
            closingPanel_->deleteLater();
            closingPanel_.clear();
        }
        // The anchor is taken once per appearance: every later state sits against it.
        const auto& selectionBounds = summonBounds_ ? summonBounds_ : services_.selectionBounds;
        const auto bounds = selectionBounds ? selectionBounds() : std::nullopt;
        anchorBounds_ = bounds ? std::optional<Rect>(desktop.toYUp(*bounds)) : std::nullopt;
        anchorMouse_ = desktop.toYUp(services_.pointer());
    }
    // The index counts rows of the state it was set for and could point at a different row in the
    // new one. It is cleared before the content is handed over.
    if (state != renderedState_) highlightedRowIndex_.reset();
    LionHostWindow* window = appearing ? makePanel() : panel_.data();
    renderedState_ = state;
    window->view()->setContent(state, highlightedRowIndex_, false);
    window->setToolTip(failureToolTip(state));
    updateOutsideClickMonitor(state);

    // Placed anew for each state's size, but from the stored anchor, so the lion does not follow
    // the pointer or a changed selection while it stays open.
    const Point origin =
        BubblePlacement::origin(anchorBounds_, anchorMouse_, size, desktop.placementScreens());
    // The content's rectangle in desktop coordinates without the shadow margin. Stored as
    // renderedFrame_, it also decides what counts as a press outside and which row lies under the
    // pointer.
    const QRectF frame(desktop.windowTopLeft(origin, size), QSizeF(size.width, size.height));
    if (appearing) {
        animateShow(frame);
        renderedFrame_ = frame;
        return;
    }
    // With an equal frame a move already under way goes on undisturbed instead of starting again.
    if (!renderedFrame_ || *renderedFrame_ != frame) animateMove(frame);
    if (!window->isVisible()) showView();
    renderedFrame_ = frame;
}

void LionPanelController::showView() {
    panel_->show();  // without activation: WA_ShowWithoutActivating
    panel_->raise();
}

LionHostWindow* LionPanelController::makePanel() {
    auto* window = new LionHostWindow();
    std::weak_ptr<LionPanelController*> weak = self_;
    // Yields the controller or null, whether the shared cell is gone or only emptied. Every window
    // handler below goes through it.
    const auto alive = [weak]() -> LionPanelController* {
        auto self = weak.lock();
        return self ? *self : nullptr;
    };
    window->onMove = [alive](double y) {
        if (auto* self = alive()) self->updateHighlight(y);
    };
    window->onExit = [alive] {
        if (auto* self = alive()) self->clearHighlight();
    };
    window->onClick = [alive](QPointF point, QPointF global, double seconds) {
        if (auto* self = alive()) self->handleClick(point, global, seconds);
    };
    window->onFirstFrame = [alive] {
        if (auto* self = alive()) Q_EMIT self->panelShown();
    };
    // Must precede the first show: until then the view takes its starting scale from this setting.
    window->view()->setReduceMotion(reduceMotion());
    window->view()->setSurface(surface());
    // The two clocks are replaced together or not at all. Since the constructor supplies
    // steadyClock, a missing wallClock is what leaves the view on its own pair.
    if (services_.steadyClock && services_.wallClock)
        window->view()->setClocks(services_.steadyClock, services_.wallClock);
    panel_ = window;
    installEscapeMonitor();
    return window;
}

void LionPanelController::animateShow(const QRectF& frame) {
    panel_->setGeometry(windowGeometry(frame));
    // Set before the window is shown; otherwise it could flash at full opacity before the fade
    // delivers its first value.
    panel_->setWindowOpacity(0);
    showView();
    const auto timing = BubbleMotion::appear(reduceMotion());
    auto* fade = animation(this, 0.0, 1.0, timing.duration, timing.easingCurve());
    // Guards the window, not the controller: the window can be deleted while the fade still runs,
    // and the QPointer then turns null.
    QPointer<LionHostWindow> window = panel_;
    connect(fade, &QVariantAnimation::valueChanged, this, [window](const QVariant& value) {
        if (window) window->setWindowOpacity(value.toDouble());
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void LionPanelController::animateMove(const QRectF& frame) {
    const QRect target = windowGeometry(frame);
    // Height alone picks the timing. Going from 40 to 120 counts as growing; an equal height, as
    // in a purely sideways move, does not.
    const bool growing = target.height() > panel_->height();
    const auto timing = BubbleMotion::move(growing, reduceMotion());
    // Two moves at once would fight over the geometry. The new one starts from wherever the old
    // one left the window, so there is no jump.
    if (moveAnimation_) moveAnimation_->stop();
    if (timing.duration <= 0) {
        panel_->setGeometry(target);
        refreshHighlight();
        return;
    }
    auto* move = animation(this, panel_->geometry(), target, timing.duration, timing.easingCurve());
    QPointer<LionHostWindow> window = panel_;
    connect(move, &QVariantAnimation::valueChanged, this, [window](const QVariant& value) {
        if (window) window->setGeometry(value.toRect());
    });
    // The window may have slid under a resting pointer, which sends no move event, so the
    // highlight is worked out again at the end. A move stopped early does not emit finished.
    connect(move, &QVariantAnimation::finished, this, [this] { refreshHighlight(); });
    moveAnimation_ = move;
    move->start(QAbstractAnimation::DeleteWhenStopped);
}

// Also reached when there is no window, for example when hidden is rendered twice; then it just
// clears what was kept for the last appearance.
void LionPanelController::dismissPanel() {
    removeEscapeMonitor();
    removeOutsideClickMonitor();
    highlightedRowIndex_.reset();
    renderedFrame_.reset();
    // Saved before the reset, because the fading window goes on drawing this last content rather
    // than the hidden state.
    const LionState old = renderedState_;
    renderedState_ = LionState::hidden();
    if (moveAnimation_) moveAnimation_->stop();
    if (!panel_) {
        anchorBounds_.reset();
        return;
    }
    LionHostWindow* window = panel_.data();
    window->view()->setContent(old, std::nullopt, true);
    // Released before the fade ends, so that a render() in the meantime builds a fresh window with
    // a new anchor instead of reviving this one.
    panel_.clear();
    anchorBounds_.reset();
    // The fading window no longer answers the pointer.
    window->onMove = nullptr;
    window->onExit = nullptr;
    window->onClick = nullptr;
    window->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    if (closingPanel_) closingPanel_->deleteLater();  // its own fade still orders it out
    closingPanel_ = window;
    const auto timing = BubbleMotion::disappear(reduceMotion());
    // Starts from the present opacity: a lion dismissed at 0.4 of its appearance fades from 0.4
    // and does not flash up to 1 first.
    auto* fade =
        animation(this, window->windowOpacity(), 0.0, timing.duration, timing.easingCurve());
    QPointer<LionHostWindow> closing = window;
    connect(fade, &QVariantAnimation::valueChanged, this, [closing](const QVariant& value) {
        if (closing) closing->setWindowOpacity(value.toDouble());
    });
    connect(fade, &QVariantAnimation::finished, this, [this, closing] {
        if (!closing) return;
        closing->hide();
        // By now a later dismissal may have put another window here, and that one must stay
        // tracked.
        if (closingPanel_ == closing) closingPanel_.clear();
        closing->deleteLater();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void LionPanelController::summon(const SummonReading& reading) {
    TONE_ASSERT_MAIN_THREAD();
    // Every render of this summon (also one a tone meter that answers at once causes) anchors
    // on the shortcut's reading.
    summonBounds_ = reading.selectionBounds;
    const auto text = reading.selectionText ? reading.selectionText() : std::nullopt;
    // No opening means that there is nothing to measure; the render below then shows whatever
    // state the model is in.
    if (const auto opening = services_.model->openMenu(text)) {
        if (opening->isFirstOpening)
            beginContextCapture(reading.contextDecision ? reading.contextDecision
                                                        : services_.contextDecision);
        // The coroutine starts running at once. If measure answers without suspending, its
        // render() happens in here, before the one below, which is why summonBounds_ is already
        // set.
        runToneMeter(opening->text);
    }
    render();
    // Cleared so that a later appearance without a summon falls back to the service's selection
    // bounds.
    summonBounds_ = nullptr;
}

// For callers that have only a point within the content. The global position is the frame's corner
// plus that point, and the time is now.
void LionPanelController::handleClick(QPointF point) {
    const QPointF origin = renderedFrame_ ? renderedFrame_->topLeft() : QPointF();
    handleClick(point, origin + point, services_.steadyClock());
}

// Compares desktop positions, since the window itself may have moved or grown between the clicks.
// With limits of 0.4 s and 5 pixels, a click 0.25 s later and (3, 4) away is 5 pixels off and
// counts as the second one; at exactly 0.4 s it no longer does. The stored click is never cleared
// here, the time limit makes it lapse.
bool LionPanelController::isSecondClickOnMenu(QPointF global, double seconds) const {
    if (!menuOpenedByClick_ || services_.model->state().asMenu() == nullptr) return false;
    const QPointF moved = global - menuOpenedByClick_->global;
    return seconds - menuOpenedByClick_->seconds < services_.doubleClickInterval() &&
           std::hypot(moved.x(), moved.y()) <= services_.doubleClickDistance();
}

void LionPanelController::handleClick(QPointF point, QPointF global, double seconds) {
    // A double-click on the badge: its second click lands on the menu the first one opened,
    // on the row that came under the pointer (Expand, which would switch the studio mode).
    if (isSecondClickOnMenu(global, seconds)) return;
    // Sampled before the model handles the click, because only a change from another state to the
    // menu is remembered as the first half of a double-click.
    const bool wasMenu = services_.model->state().asMenu() != nullptr;
    const auto click = services_.model->click(Point{point.x(), point.y()});
    if (!wasMenu && services_.model->state().asMenu() != nullptr)
        menuOpenedByClick_ = MenuOpenedByClick{global, seconds};
    render();
    if (!click) return;
    if (const auto* rewrite = click->asRewrite()) {
        const auto* kind = rewrite->row.asRewrite();
        if (kind == nullptr) return;
        // The working state is set and shown before the rewrite starts. A rewrite that finishes at
        // once would otherwise have its result overwritten by beginWorking().
        services_.model->beginWorking(kind->tone);
        render();
        runRewrite(rewrite->row);
    } else if (const auto* measure = click->asMeasure()) {
        // No shortcut reading exists on this path, so the general service decides about context.
        beginContextCapture(services_.contextDecision);
        runToneMeter(measure->text);
    } else if (const auto* resolve = click->asResolve()) {
        if (onResolve_) onResolve_(resolve->readiness);
    } else if (click->isExpand()) {
        if (onExpand_) onExpand_();
    }
}

// Does nothing unless both the decision and the capture service are there. The decision is asked
// for at this moment, not earlier, so it reflects the current situation.
void LionPanelController::beginContextCapture(
    const std::function<ContextDecision()>& contextDecision) {
    if (!contextDecision || !services_.prepareContext) return;
    // Nothing waits for the reading here; the coordinator keeps it for the rewrite.
    services_.prepareContext(contextDecision());
}

// Takes the text by value because the coroutine's frame must own it across the wait; a reference
// into the click or opening would dangle.
QCoro::Task<> LionPanelController::runToneMeter(std::string text) {
    if (!services_.measure) co_return;
    std::weak_ptr<LionPanelController*> weak = self_;
    // Copied out of the controller, which may be destroyed while the measurement runs. After the
    // wait nothing may be touched before the check of self_.
    auto measure = services_.measure;
    const ToneVerdict verdict = co_await measure(text);
    auto self = weak.lock();
    // Locking keeps just the shared cell alive, not the controller, so its content has to be
    // checked as well.
    if (!self || *self == nullptr) co_return;
    (*self)->services_.model->setRisk(verdict, text);
    (*self)->render();
}

// Turns each outcome into a model state: a receipt or a failure is shown, a missing permission
// hides the lion and notifies the owner, and anything else hides it quietly. The single render()
// at the end shows the result.
QCoro::Task<> LionPanelController::runRewrite(LionMenuRow row) {
    std::weak_ptr<LionPanelController*> weak = self_;
    auto rewrite = services_.rewrite;
    if (!rewrite) co_return;
    const ApplyResult result = co_await rewrite(row);
    auto self = weak.lock();
    if (!self || *self == nullptr) co_return;
    LionPanelController& controller = **self;
    LionModel& model = *controller.services_.model;
    if (const auto* receipt = result.asReceipt()) {
        model.finish(receipt->receipt);
        // Not awaited: the receipt's timer runs on its own while this coroutine goes on to show
        // the receipt.
        controller.dismissReceipt(receipt->receipt);
    } else if (const auto* failed = result.asFailed()) {
        model.fail(failed->error);
    } else if (result.isPermissionNeeded()) {
        model.hide();
        if (controller.onPermissionNeeded_) controller.onPermissionNeeded_();
    } else {
        model.hide();
    }
    controller.render();
}

QCoro::Task<> LionPanelController::dismissReceipt(ReceiptState receipt) {
    std::weak_ptr<LionPanelController*> weak = self_;
    auto sleep = services_.sleep;
    co_await sleep(displayDuration(receipt));
    auto self = weak.lock();
    if (!self || *self == nullptr) co_return;
    LionPanelController& controller = **self;
    const auto* shown = controller.services_.model->state().asReceipt();
    // The lion may have been closed or reused during the wait. It is hidden only if an equal
    // receipt is still showing, so an old timer does not close a newer menu.
    if (shown == nullptr || shown->receipt != receipt) co_return;
    controller.services_.model->hide();
    if (controller.services_.cancelContext) controller.services_.cancelContext();
    controller.render();
}

// Expects y measured from the top of the content. The metrics return a row rather than its index,
// so the index is found by comparison; among equal rows the first is taken.
void LionPanelController::updateHighlight(double y) {
    const auto* menu = services_.model->state().asMenu();
    if (menu == nullptr) {
        clearHighlight();
        return;
    }
    const auto row = LionMetrics::row(y, menu->rows);
    if (!row) {
        clearHighlight();
        return;
    }
    for (std::size_t i = 0; i < menu->rows.size(); ++i) {
        if (menu->rows[i] == *row) {
            setHighlightedRowIndex(static_cast<int>(i));
            return;
        }
    }
    clearHighlight();
}

void LionPanelController::setHighlightedRowIndex(std::optional<int> index) {
    if (index == highlightedRowIndex_) return;
    highlightedRowIndex_ = index;
    // Uses the state last rendered, not the model's, so that a model change awaiting its render()
    // does not slip onto the screen without its new size.
    if (panel_) panel_->view()->setContent(renderedState_, highlightedRowIndex_, false);
}

void LionPanelController::clearHighlight() {
    if (!highlightedRowIndex_) return;
    setHighlightedRowIndex(std::nullopt);
}

void LionPanelController::refreshHighlight() {
    if (!panel_ || !renderedFrame_) {
        clearHighlight();
        return;
    }
    const QPointF pointer = services_.pointer();
    if (renderedFrame_->contains(pointer)) {
        // Converts to content coordinates: with the frame's top at 300, a pointer at 340 asks for
        // the row at 40.
        updateHighlight(pointer.y() - renderedFrame_->top());
    } else {
        clearHighlight();
    }
}

void LionPanelController::installEscapeMonitor() {
    // A monitor already held is kept, so that one Escape does not cancel twice.
    if (escapeMonitor_ || !services_.monitors) return;
    std::weak_ptr<LionPanelController*> weak = self_;
    escapeMonitor_ = services_.monitors->addEscapeMonitor([weak] {
        auto self = weak.lock();
        if (self && *self != nullptr) (*self)->cancelAndHide();
    });
}

void LionPanelController::removeEscapeMonitor() {
    escapeMonitor_.reset();
}

// Called on each render with content. The monitor stays in place between two states that both want
// it and goes when the lion starts working.
void LionPanelController::updateOutsideClickMonitor(const LionState& state) {
    if (!wantsOutsideClicks(state)) {
        removeOutsideClickMonitor();
        return;
    }
    if (outsideClickMonitor_ || !services_.monitors) return;
    std::weak_ptr<LionPanelController*> weak = self_;
    outsideClickMonitor_ = services_.monitors->addMousePressMonitor([weak](QPointF position) {
        auto self = weak.lock();
        if (!self || *self == nullptr) return;
        LionPanelController& controller = **self;
        // Raw events also report presses on the lion itself: those are the lion's clicks.
        if (controller.renderedFrame_ && controller.renderedFrame_->contains(position)) return;
        controller.cancelAndHide();
    });
}

void LionPanelController::removeOutsideClickMonitor() {
    outsideClickMonitor_.reset();
}

void LionPanelController::cancelAndHide() {
    // Escape while the lion works: the rewrite is cancelled, not left to land later.
    if (services_.model->state().asWorking() && services_.cancelRewrite) services_.cancelRewrite();
    services_.model->hide();
    if (services_.cancelContext) services_.cancelContext();
    render();
}

}  // namespace tone
