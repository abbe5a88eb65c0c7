#pragma once
// Start-up and the wiring between the windows: the tray, the lion, the studio, the settings
// window and the first-run window; the global shortcut, selection routing, access polling and
// quitting.

#include "AppEnvironment.h"
#include "QuitNotice.h"
#include "StatusItemController.h"

#include "ToneUI/onboarding/OnboardingWindow.h"
#include "ToneUI/settings/Facilities.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace tone {

class LionPanelController;
class StudioController;

class SettingsWindow;

/// The delays of start-up, in seconds.
struct DelegateTimings {
    double accessPollInterval = 0.5;
    double activationPollInterval = 0.02;
    int activationPollAttempts = 15;
};

/// Bound to the main thread.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(EnvironmentOptions options = {}, DelegateTimings timings = {},
                         AsyncSleep sleep = eventLoopSleep, QObject* parent = nullptr);
    ~AppDelegate() override;

    AppEnvironment& environment() { return *environment_; }
    StatusItemController* statusItem() const { return statusItem_.get(); }
    LionPanelController* lionController() const { return lionController_.get(); }
    StudioController* studioController() const { return studioController_.get(); }
    QuitReason quitReason() const { return quitReason_; }
    bool hasStarted() const { return hasStarted_; }

    void applicationDidFinishLaunching();
    void start();
    void showOnboarding();
    void selectionDidChange(const std::string& text);
    void openSettingsWindow();
    OnboardingController* onboardingController() const { return onboarding_.data(); }
    /// The user's quit: the notice, then the event loop ends.
    void quit();
    void setQuitReason(QuitReason reason);
    /// Posts the notice for the current reason (once); called as the event loop ends.
    QuitNoticeOutcome postQuitNotice(NotificationPosting& notifications);

    AppDirectory appDirectory();
    DebugFacilities debugFacilities();
    AboutFacilities aboutFacilities();
    static LaunchAtLogin launchAtLogin();

private Q_SLOTS:
    void noteShutdown(bool starting) {
        if (starting) setQuitReason(QuitReason::systemIsPoweringDown);
    }

private:
    /// Whether the shortcut may open the menu, and whether the reading it was decided on still
    /// describes the focused field (no alert came in between).
    struct HotkeyCheck {
        bool allowed = false;
        bool readingCurrent = false;
    };
    QCoro::Task<> hotkeyPressed();
    QCoro::Task<HotkeyCheck> hotkeyAllowed(SelectionOriginProbe::Reading reading);
    bool offerToReenable(const std::string& bundleID, const std::string& appName);
    QCoro::Task<> pollForAccess();
    void handleDidBecomeActive();
    void watchPowerOff();
    void createStudioController();
    bool onboardingBlocksSelection() const;
    void noteRewriteCompleted();
    void finishOnboarding();
    void onboardingDidClose();
    void openStudio();
    void showReceipt(ReceiptState receipt);

    std::unique_ptr<AppEnvironment> environment_;
    DelegateTimings timings_;
    AsyncSleep sleep_;
    std::unique_ptr<StudioController> studioController_;
    std::unique_ptr<LionPanelController> lionController_;
    std::unique_ptr<StatusItemController> statusItem_;
    QPointer<SettingsWindow> settingsWindow_;
    QPointer<OnboardingController> onboarding_;
    bool hasStarted_ = false;
    bool isPollingForAccess_ = false;
    bool alertOpen_ = false;  // one of our modal alerts is open
    bool noticeDelivered_ = false;
    QuitReason quitReason_ = QuitReason::userAskedToQuit;
    std::shared_ptr<AppDelegate*> self_;
};

}  // namespace tone
