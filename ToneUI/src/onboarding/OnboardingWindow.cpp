/*
 * Hosts the onboarding view in a floating window and lets a controller keep at most one such
 * window open. The view's Close button goes through the controller's close(), which closes the
 * window, so it ends in the same closeEvent as the title bar's button. That event emits closing,
 * and windowWillClose() then records the introduction as seen, releases the window and calls the
 * owner's callback.
 */
#include "ToneUI/onboarding/OnboardingWindow.h"

#include "ToneCapture/AccessibilityBus.h"
#include "ToneUI/settings/WindowFront.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace tone {

// CustomizeWindowHint turns off the default decorations, leaving just the title and close button
// that are asked for here.
OnboardingWindow::OnboardingWindow(std::shared_ptr<OnboardingModel> model, OnboardingAccess access,
                                   std::function<void()> onCloseButton, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint) {
    setWindowTitle(QString::fromUtf8(OnboardingCopy::windowTitle.data()));
    setFixedSize(OnboardingView::size);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new OnboardingView(std::move(model), std::move(access), std::move(onCloseButton), this);
    layout->addWidget(view_);
}

void OnboardingWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    Q_EMIT closing();
}

OnboardingController::OnboardingController(std::shared_ptr<OnboardingModel> model,
                                           OnboardingAccess access, std::function<void()> onClose,
                                           QObject* parent)
    : QObject(parent),
      model_(std::move(model)),
      access_(std::move(access)),
      onClose_(std::move(onClose)) {}

// Destroying the controller skips windowWillClose(), so an open window goes away without marking
// the introduction seen or calling onClose_.
OnboardingController::~OnboardingController() {
    if (panel_) panel_->deleteLater();
}

// A second call while the window is open only brings it forward, keeping the step and any typed
// text.
void OnboardingController::present() {
    if (panel_) {
        bringToFront(*panel_);
        return;
    }
    // "Close" reaches the controller only while it exists.
    QPointer<OnboardingController> self(this);
    auto* panel = new OnboardingWindow(model_, access_, [self] {
        if (self) self->close();
    });
    connect(panel, &OnboardingWindow::closing, this, &OnboardingController::windowWillClose);
    // Centres the window in the part of the screen left free by docks and taskbars. Without a
    // primary screen, placement is left to the platform.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), OnboardingView::size);
        frame.moveCenter(screen->availableGeometry().center());
        panel->move(frame.topLeft());
    }
    panel_ = panel;
    panel->show();
    panel->raise();
    panel->activateWindow();
}

void OnboardingController::close() {
    if (panel_) panel_->close();
}

// The null check makes this run once per window, even if closing is emitted again before the
// deferred delete. onClose_ comes last, with panel_ already cleared, so a callback that calls
// present() gets a new window.
void OnboardingController::windowWillClose() {
    if (!panel_) return;
    model_->markIntroductionSeen();
    // Still inside the window's own close call: release it through the event loop.
    panel_->deleteLater();
    panel_ = nullptr;
    if (onClose_) onClose_();
}

// The callbacks hold the bus weakly, so they don't keep it alive and do nothing once it is gone.
// openSettings stays unset where there are no settings to open.
OnboardingAccess onboardingAccess(const std::shared_ptr<AccessibilityBus>& bus) {
    const std::weak_ptr<AccessibilityBus> weak = bus;
    OnboardingAccess access;
    // The step has asked already; the bus's own confirmation only agrees.
    access.turnOn = [weak] {
        if (const auto live = weak.lock()) live->prompt([] { return true; });
    };
    if (AccessibilityBus::hasSettings())
        access.openSettings = [weak] {
            if (const auto live = weak.lock()) live->openSettings();
        };
    return access;
}

}  // namespace tone
