#pragma once
// The first-run window's content: the step on show in a scroll area above a fixed footer with
// "Back", "Step N of 4", the step's skip button and "Next" (or "Close" on the last step) as the
// Return key's default. The step area fades in once, rising 4 px unless Reduce Motion is on.

#include "ToneUI/onboarding/OnboardingModel.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tone {

/// How the access step reaches the desktop's accessibility switch.
struct OnboardingAccess {
    /// Turns accessibility on; called only after the user agreed to our confirmation.
    std::function<void()> turnOn;
    /// Starts the desktop's accessibility settings; empty when the desktop has none.
    std::function<void()> openSettings;
    /// Our confirmation before turning accessibility on; empty shows the standard question.
    std::function<bool(QWidget* parent)> confirm;
};

namespace onboarding {
class StepWidget;
}

class OnboardingView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize size{460, 440};
    static constexpr std::chrono::milliseconds entranceDuration{200};
    static constexpr std::chrono::milliseconds reducedEntranceDuration{120};
    static constexpr int entranceRise = 4;

    OnboardingView(std::shared_ptr<OnboardingModel> model, OnboardingAccess access,
                   std::function<void()> onClose, QWidget* parent = nullptr);
    ~OnboardingView() override;

    OnboardingModel& model() const { return *model_; }
    QPushButton* primaryButton() const { return primary_; }
    QPushButton* backButton() const { return back_; }
    QPushButton* skipButton() const { return skip_; }
    QLabel* stepLabel() const { return stepLabel_; }
    /// The widget of the step on show.
    QWidget* stepWidget() const;
    bool hasAppeared() const { return appeared_; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void sync();
    void showStep();
    void runEntrance();
    void pressPrimary();

    std::shared_ptr<OnboardingModel> model_;
    OnboardingAccess access_;
    std::function<void()> onClose_;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* contentLayout_ = nullptr;
    QPointer<onboarding::StepWidget> step_;
    OnboardingStep shownStep_ = OnboardingStep::access;
    QPushButton* back_ = nullptr;
    QLabel* stepLabel_ = nullptr;
    QPushButton* skip_ = nullptr;
    QPushButton* primary_ = nullptr;
    bool appeared_ = false;
};

}  // namespace tone
