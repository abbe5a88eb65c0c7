#pragma once
// The first-run window: a 460×440 tool window titled "Quorvel", always on top, hosting the
// onboarding view over one model, and the controller the application keeps while it is open.
// Closing it by any road (its close button, "Close", the model's finish) marks the introduction
// as seen and reports `onClose` once. The window is released with deleteLater; the application
// releases the controller (and with it the model) the same way from `onClose`, since that
// call runs inside the window's and the model's own calls.

#include "ToneUI/onboarding/OnboardingModel.h"
#include "ToneUI/onboarding/OnboardingView.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace tone {

class AccessibilityBus;

class OnboardingWindow final : public QWidget {
    Q_OBJECT
public:
    OnboardingWindow(std::shared_ptr<OnboardingModel> model, OnboardingAccess access,
                     std::function<void()> onCloseButton, QWidget* parent = nullptr);
    OnboardingView* view() const { return view_; }

Q_SIGNALS:
    /// The window is closing, by any road.
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    OnboardingView* view_;
};

class OnboardingController final : public QObject {
    Q_OBJECT
public:
    OnboardingController(std::shared_ptr<OnboardingModel> model, OnboardingAccess access,
                         std::function<void()> onClose, QObject* parent = nullptr);
    ~OnboardingController() override;

    /// Shows the window, building it on first use; an open window comes forward unchanged.
    void present();
    /// Closes the window when there is one.
    void close();

    OnboardingWindow* panel() const { return panel_.data(); }
    const std::shared_ptr<OnboardingModel>& model() const { return model_; }

private:
    void windowWillClose();

    std::shared_ptr<OnboardingModel> model_;
    OnboardingAccess access_;
    std::function<void()> onClose_;
    QPointer<OnboardingWindow> panel_;
};

/// The access step's actions over the accessibility bus (held weakly): turning it on after our
/// confirmation, and the desktop's settings when one is installed.
OnboardingAccess onboardingAccess(const std::shared_ptr<AccessibilityBus>& bus);

}  // namespace tone
