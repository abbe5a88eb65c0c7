/*
 * Starts the program and joins its windows, tray icon, global shortcut and selection monitor to
 * the shared environment. Launching builds the studio, the lion and the tray, then either starts
 * listening or shows the first-run window, whose polling starts listening once access is granted.
 * From there a selection passes through the application filter and the routing to the lion, and a
 * press of the shortcut is checked, possibly with an alert, before the menu is summoned. Callbacks
 * and coroutines that may outlive the object lock a weak copy of self_ before they touch a member.
 */
#include "AppDelegate.h"

#include "AppScan.h"
#include "EngineRewriter.h"
#include "LaunchAtLogin.h"
#include "SelectionRouting.h"

#include "ToneCapture/KeyCombo.h"
#include "ToneEngine/LocalModelProvider.h"
#include "ToneStorage/KeychainAPIKeyStore.h"
#include "ToneStorage/PrivateFile.h"
#include "ToneUI/lion/CompositingWatch.h"
#include "ToneUI/lion/GlobalInputMonitors.h"
#include "ToneUI/lion/LionPanelController.h"
#include "ToneUI/onboarding/OnboardingModel.h"
#include "ToneUI/onboarding/OnboardingWindow.h"
#include "ToneUI/onboarding/WorkerCall.h"
#include "ToneUI/settings/SettingsWindow.h"
#include "ToneUI/settings/WindowFront.h"
#include "ToneUI/studio/SourceWindowFocus.h"
#include "ToneUI/studio/StudioController.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace tone {
namespace {

std::string executablePath() {
    return QCoreApplication::applicationFilePath().toStdString();
}

// The local model runtime asked as a rewrite asks it (the same provider and model), on a
// worker thread: the listing waits up to its time limit when nothing answers.
QCoro::Task<LocalModelState> localModelState(std::string model) {
    // The closure owns the model name, so the worker needs nothing from this frame. The provider
    // is made on the worker as well, next to the availability() call that can wait.
    std::function<LocalModelState()> work = [model = std::move(model)] {
        const auto provider = ProviderMakers::real().local(model);
        return LocalModelState{provider->availability(), LocalModelRuntime::baseURL()};
    };
    LocalModelState state = co_await onWorkerThread<LocalModelState>(std::move(work));
    co_return state;
}

}  // namespace

// self_ is a shared pointer to a plain pointer: it owns that slot, not the delegate. Others get
// weak copies. Declared last, it is destroyed first, so a callback that fires while the studio,
// the lion or the environment is torn down fails to lock it and does nothing.
AppDelegate::AppDelegate(EnvironmentOptions options, DelegateTimings timings, AsyncSleep sleep,
                         QObject* parent)
    : QObject(parent),
      environment_(std::make_unique<AppEnvironment>(std::move(options))),
      timings_(timings),
      sleep_(std::move(sleep)),
      self_(std::make_shared<AppDelegate*>(this)) {}

// Stops both sources of events before any member goes. The environment's destructor stops the
// monitor once more, so stop() has to accept a second call.
AppDelegate::~AppDelegate() {
    if (environment_->monitor) environment_->monitor->stop();
    environment_->hotkey->unregister();
}

// The order matters: start() comes last because the selection handler it installs drops selections
// while statusItem_ is null. An alert about the tone catalog blocks here until it is closed,
// before anything listens.
void AppDelegate::applicationDidFinishLaunching() {
    AppEnvironment& env = *environment_;
    std::weak_ptr<AppDelegate*> alive = self_;
    env.onboardingHook.callback = [alive] {
        if (auto self = alive.lock()) (*self)->noteRewriteCompleted();
    };
    createStudioController();

    LionPanelServices services;
    services.model = env.lion.get();
    auto coordinator = env.coordinator;
    services.rewrite = [coordinator](LionMenuRow row) {
        return coordinator->rewrite(std::move(row));
    };
    services.prepareContext = [coordinator](ContextDecision decision) {
        return coordinator->prepareContext(decision);
    };
    services.cancelContext = [coordinator] { coordinator->cancelContext(); };
    services.cancelRewrite = [coordinator] { coordinator->cancelRewrite(); };
    // A plain pointer is enough: the environment's address never changes, and it is declared
    // before lionController_, so it outlives the controller that holds these closures.
    AppEnvironment* envPtr = &env;
    services.contextDecision = [envPtr] { return envPtr->contextDecision(); };
    services.measure = [envPtr](std::string text) { return envPtr->measure(std::move(text)); };
    services.selectionBounds = [envPtr] { return envPtr->selectionBounds().bounds(); };
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        services.monitors = makeXInputMonitors();
        services.compositing = makeX11CompositingWatch();
    }
    // These closures capture this without a guard because the controller holding them is a member.
    // The last one picks the place for a repair: missing accessibility access leads to the
    // first-run window, any other readiness to the settings.
    lionController_ = std::make_unique<LionPanelController>(
        std::move(services), [this] { openStudio(); }, [this] { showOnboarding(); },
        [this](ProviderReadiness readiness) {
            if (readiness.isAccessibilityMissing())
                showOnboarding();
            else
                openSettingsWindow();
        });

    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive) handleDidBecomeActive();
            });
    watchPowerOff();

    statusItem_ = std::make_unique<StatusItemController>(
        env,
        [alive] {
            if (auto self = alive.lock()) (*self)->openSettingsWindow();
        },
        [alive] {
            if (auto self = alive.lock()) (*self)->showOnboarding();
        },
        [alive] {
            if (auto self = alive.lock()) (*self)->quit();
        });

    if (env.toneCatalogError) {
        const bool newer =
            env.toneCatalogError->kind == ToneCatalogError::Kind::unsupportedSchemaVersion;
        QMessageBox alert(QMessageBox::Critical, QStringLiteral("Quorvel"),
                          QString::fromStdString(env.toneCatalogError->message()));
        alert.setInformativeText(
            newer ? QStringLiteral("Update Quorvel. Your own custom tones are unaffected.")
                  : QStringLiteral("Reinstall Quorvel. Your own custom tones are unaffected."));
        alertOpen_ = true;
        alert.exec();
        alertOpen_ = false;
    }

    // The store hears about the access before it is asked about the introduction. Seen and
    // trusted: start now. Seen but not trusted: nothing listens until the first-run window has
    // been opened and its polling finds access. Not seen: the window opens either way, and with
    // access already there its polling calls start() at once.
    const bool trusted = env.authorization.isTrusted();
    env.settings->noteIntroductionSeen(trusted);
    if (env.settings->hasSeenIntroduction()) {
        if (trusted) start();
    } else {
        showOnboarding();
    }
}

// Launching and each success of pollForAccess can call this, so hasStarted_ prevents a second
// registration. The flag is set even when the grab fails, so the shortcut is not tried again in
// this run.
void AppDelegate::start() {
    if (hasStarted_) return;
    hasStarted_ = true;
    std::weak_ptr<AppDelegate*> alive = self_;
    // A failed grab (another program holds Ctrl+Shift+T, no X display) leaves us without a
    // shortcut.
    (void)environment_->hotkey->registerCombo(KeyCombo::defaultCombo(), [alive] {
        if (auto self = alive.lock()) (*self)->hotkeyPressed();
    });
    // The filter is read for each selection, so a changed setting counts from the next one. A
    // blocked selection still goes on to the routing, as whatever filteredSelection made of it.
    environment_->monitor->start([alive](const std::string& text, const SelectionOrigin& origin) {
        auto self = alive.lock();
        if (!self || !(*self)->statusItem_) return;
        (*self)->selectionDidChange(
            filteredSelection((*self)->environment_->settings->appFilter(), text, origin));
    });
}

// Runs detached: the shortcut's callback drops the returned task. The weak pointer is taken before
// the first wait, and after that wait no member is touched until the lock has succeeded.
QCoro::Task<> AppDelegate::hotkeyPressed() {
    // Presses while one of our alerts is open would stack a second alert or menu over it.
    if (alertOpen_) co_return;
    std::weak_ptr<AppDelegate*> alive = self_;
    // One look at the focused field, with one access check, serves the whole press: the
    // per-application check, the context decision and the lion's anchor.
    auto field = std::make_shared<FocusedFieldOnce>(environment_->axTarget);
    const auto reading = environment_->originProbe->through(field).currentReading();
    const HotkeyCheck check = co_await hotkeyAllowed(reading);
    auto self = alive.lock();
    if (!self || !check.allowed || !lionController_) co_return;
    SummonReading summon;
    // After an alert the focus moved away and back: the opening reads the field afresh.
    if (check.readingCurrent) {
        summon.selectionBounds = [field] { return SelectionBoundsProbe{field}.bounds(); };
        AppEnvironment* env = environment_.get();
        // The origin is copied into the closure because reading lives in this coroutine's frame,
        // which ends right after summon().
        summon.contextDecision = [env, origin = reading.origin] {
            return env->contextDecision(origin);
        };
    }
    // The menu measures the text selected now: the selection monitor may have reported
    // nothing for it (a switched-off application or badge, and the alert's activations).
    std::shared_ptr<AXReading> reader = field;
    // field still holds what was seen before the alert, so the live target is asked instead.
    if (!check.readingCurrent) reader = environment_->axTarget;
    summon.selectionText = [reader]() -> std::optional<std::string> {
        const auto element = reader->focusedElement();
        if (!element.ok()) return std::nullopt;
        const auto text = reader->selectedText(element.value());
        return text.ok() ? text.value() : std::nullopt;
    };
    lionController_->summon(summon);
}

// Gives {true, true} when the filter allows the selection, {true, false} when the user switches
// the application back on in the alert, and {false, false} for a declined offer, another kind of
// block or a block without an identifier. The reading is taken by value so that it lives in the
// frame across the waits.
QCoro::Task<AppDelegate::HotkeyCheck> AppDelegate::hotkeyAllowed(
    SelectionOriginProbe::Reading reading) {
    const auto& origin = reading.origin;
    const auto bundle =
        origin.bundleID ? std::optional<std::string_view>(*origin.bundleID) : std::nullopt;
    const FilterDecision decision =
        environment_->settings->appFilter().decision(bundle, origin.field, true);
    if (decision == FilterDecision::allowed) co_return HotkeyCheck{true, true};
    if (decision != FilterDecision::blockedByApp || !origin.bundleID) co_return HotkeyCheck{};
    const std::string name = reading.appName.value_or(*origin.bundleID);
    if (!offerToReenable(*origin.bundleID, name)) co_return HotkeyCheck{};
    // The alert took the focus: give it back to the application the selection lives in before
    // the menu opens, so that the capture reads its text and not our own window.
    std::weak_ptr<AppDelegate*> alive = self_;
    const CaptureContext source{name, *origin.bundleID};
    auto workspace = environment_->workspace;
    // A failed activation does not cancel the press: the user has just agreed, so the menu opens
    // on a fresh reading.
    if (!workspace || !workspace->activateApplication(source)) co_return HotkeyCheck{true, false};
    // Activation takes effect with a delay, so the front application is polled. The defaults give
    // 15 checks with 0.02 s after each, about 0.3 s at most, and then the menu opens anyway.
    // Checking before sleeping means an application already in front costs no wait.
    for (int attempt = 0; attempt < timings_.activationPollAttempts; ++attempt) {
        if (workspace->frontmostBundleIdentifier() == source.bundleIdentifier) break;
        co_await sleep_(timings_.activationPollInterval);
        // The delegate may be destroyed during the sleep, so this test has to come before timings_
        // or sleep_ is read again.
        if (!alive.lock()) co_return HotkeyCheck{};
    }
    co_return HotkeyCheck{true, false};
}

// Asks in a modal alert and, on agreement, stores the filter with the application enabled. Cancel,
// Escape or closing the alert returns false and leaves the settings as they are.
bool AppDelegate::offerToReenable(const std::string& bundleID, const std::string& appName) {
    const QString name = QString::fromStdString(appName);
    QMessageBox alert(QMessageBox::Information, QStringLiteral("Quorvel"),
                      QStringLiteral("Quorvel is switched off in ") + name);
    alert.setInformativeText(
        QStringLiteral("You turned Quorvel off for ") + name +
        QStringLiteral(" under Settings › Apps. Turn it back on to rewrite this selection."));
    QPushButton* confirm =
        alert.addButton(QStringLiteral("Turn On for ") + name, QMessageBox::AcceptRole);
    alert.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    alert.setDefaultButton(confirm);
    // exec() runs its own event loop, so the shortcut can still fire while the alert is up;
    // hotkeyPressed sees this flag and returns.
    alertOpen_ = true;
    alert.exec();
    alertOpen_ = false;
    if (alert.clickedButton() != confirm) return false;
    // Read after the alert has closed, so that a change made to the filter meanwhile is not
    // overwritten by an older copy.
    AppFilter filter = environment_->settings->appFilter();
    filter.setEnabled(true, bundleID, appName);
    environment_->settings->setAppFilter(std::move(filter));
    return true;
}

// Expects text that has already been filtered. Closing the studio and telling the lion are
// separate flags of the route, so one call can do both or neither. Without a studio the lifetime
// is empty.
void AppDelegate::selectionDidChange(const std::string& selected) {
    const auto lifetime =
        studioController_ ? studioController_->lifetime() : std::optional<StudioLifetime>();
    const SelectionRoute route = routeSelection(lifetime, selected, onboardingBlocksSelection());
    // Closing the window, clearing its lifetime and forgetting the lion's selection.
    if (route.closeStudio) studioController_->dismiss();
    if (!route.tellLion) return;
    environment_->lion->update(route.lionText);
    if (lionController_) lionController_->render();
}

void AppDelegate::showOnboarding() {
    if (onboarding_) {
        onboarding_->present();
        return;
    }
    AppEnvironment& env = *environment_;
    std::weak_ptr<AppDelegate*> alive = self_;
    auto probe = env.probe;
    auto model = OnboardingModel::create(
        env.makeOnboardingSession(), *env.settings, env.settings->systemLanguages(),
        []() -> QCoro::Task<SupportedLanguages> {
            co_return LocalModelRuntime::supportedLanguages();
        },
        [settings = env.settings.get()] {
            return localModelState(settings->cloudModel(ModelSource::onDevice));
        },
        env.authorization.isTrusted,
        OnboardingModel::probeOnWorker(
            [probe](CLIVendor vendor, const std::optional<std::string>& path,
                    std::stop_token stop) { return probe->status(vendor, path, stop); }),
        OnboardingModel::interactiveKeyWriter(*env.apiKeyStore),
        [] { return AppEnvironment::builtInTones(); }, launchAtLogin(),
        [alive] {
            if (auto self = alive.lock()) (*self)->finishOnboarding();
        });
    onboarding_ = new OnboardingController(model, onboardingAccess(env.accessBus), [alive] {
        if (auto self = alive.lock()) (*self)->onboardingDidClose();
    });
    onboarding_->present();
    if (!isPollingForAccess_) {
        // Set before the call because the task runs at once up to its first wait. With access
        // already granted it clears the flag before returning, and setting it afterwards would
        // leave it true for good. It also keeps a reopened window from starting a second loop.
        isPollingForAccess_ = true;
        pollForAccess();
    }
}

void AppDelegate::finishOnboarding() {
    if (onboarding_) onboarding_->close();
}

void AppDelegate::onboardingDidClose() {
    // Called from inside the window's own close handling: release the controller later.
    if (onboarding_) onboarding_->deleteLater();
    // Cleared now, not when the deletion happens, so that showOnboarding builds a new window even
    // if it is called in between.
    onboarding_.clear();
}

void AppDelegate::noteRewriteCompleted() {
    if (onboarding_) onboarding_->model()->noteRewriteSeen();
}

// Checks at once and then every 0.5 s by default until access is granted. Closing the first-run
// window does not end the loop, so access given later still starts the program. Clearing the flag
// at the end lets a later window poll again.
QCoro::Task<> AppDelegate::pollForAccess() {
    std::weak_ptr<AppDelegate*> alive = self_;
    for (;;) {
        auto self = alive.lock();
        if (!self) co_return;
        if (environment_->authorization.isTrusted()) {
            start();
            if (onboarding_) onboarding_->model()->setAccessGranted(true);
            isPollingForAccess_ = false;
            if (statusItem_) statusItem_->refreshIcon();
            co_return;
        }
        // Held across the wait, the strong pointer would keep the slot alive after the delegate
        // was gone, and the next lock() would hand back a dangling pointer.
        self.reset();
        co_await sleep_(timings_.accessPollInterval);
    }
}

// Our own application coming to the front hides the lion and cancels its context work. render()
// comes last so that it works from the changed model.
void AppDelegate::handleDidBecomeActive() {
    if (!lionController_) return;
    environment_->lion->hide();
    environment_->coordinator->cancelContext();
    lionController_->render();
}

// The slot is matched by its text at run time, so renaming noteShutdown or changing its parameter
// would still compile but lose the signal. The slot ignores false.
void AppDelegate::watchPowerOff() {
    // logind announces a shutdown with PrepareForShutdown(true) on the system bus.
    QDBusConnection::systemBus().connect(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForShutdown"),
        this, SLOT(noteShutdown(bool)));
}

void AppDelegate::setQuitReason(QuitReason reason) {
    // The reason only moves away from the user's own quit.
    if (quitReason_ == QuitReason::userAskedToQuit) quitReason_ = reason;
}

void AppDelegate::quit() {
    DBusNotifications notifications;
    postQuitNotice(notifications);
    QCoreApplication::quit();
}

// Both quit() and the end of the event loop come here; the second call gets none. The flag is set
// before delivery, so a call that arrives while the alert is open returns at once too.
QuitNoticeOutcome AppDelegate::postQuitNotice(NotificationPosting& notifications) {
    if (noticeDelivered_) return QuitNoticeOutcome::none;
    noticeDelivered_ = true;
    return deliverQuitNotice(quitReason_, notifications, [] {
        QMessageBox alert(QMessageBox::NoIcon, QStringLiteral("Quorvel"),
                          QString::fromLatin1(QuitNotice::title));
        alert.setInformativeText(QString::fromLatin1(QuitNotice::message));
        alert.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        alert.exec();
    });
}

// Built on first use. The window deletes itself when closed, which empties the QPointer, so the
// next call builds another with fresh services. An open window is only brought forward.
void AppDelegate::openSettingsWindow() {
    if (!settingsWindow_) {
        AppEnvironment& env = *environment_;
        SettingsServices services;
        services.settings = env.settings.get();
        services.keyStore = env.apiKeyStore.get();
        auto keys = env.apiKeyStore;
        services.interactiveSave = [keys](std::string_view key, const CredentialSlot& slot) {
            return keys->saveInteractive(key, slot);
        };
        auto probe = env.probe;
        services.probe = [probe](CLIVendor vendor, const std::optional<std::string>& path,
                                 std::stop_token stop) {
            return probe->status(vendor, path, stop);
        };
        services.history = env.history.get();
        services.tones = env.tones;
        services.builtInRoles = env.builtInRoles;
        services.appDirectory = appDirectory();
        services.debugFacilities = debugFacilities();
        services.aboutFacilities = aboutFacilities();
        services.launchAtLogin = launchAtLogin();
        services.screenRecordingGranted = [] {
            return ScreenRecordingAuthorization().status() ==
                   ScreenRecordingAuthorization::Status::granted;
        };
        services.openScreenRecordingSettings = [] {};
        services.homeDirectory = QDir::homePath().toStdString();
        settingsWindow_ = new SettingsWindow(std::move(services));
        settingsWindow_->setAttribute(Qt::WA_DeleteOnClose);
    }
    bringToFront(*settingsWindow_);
}

AppDirectory AppDelegate::appDirectory() {
    auto apps = environment_->applications;
    AppDirectory directory;
    directory.installedApps = [apps] {
        return apps ? appscan::installedApps(*apps) : std::vector<AppCandidate>{};
    };
    directory.chooseApp = [apps] { return appscan::chooseApp(apps); };
    directory.icon = [](const std::string& id) { return appscan::appIcon(id); };
    return directory;
}

DebugFacilities AppDelegate::debugFacilities() {
    std::weak_ptr<AppDelegate*> alive = self_;
    DebugFacilities facilities;
    facilities.accessibilityGranted = [alive] {
        auto self = alive.lock();
        return self && (*self)->environment_->authorization.isTrusted();
    };
    facilities.resetAccessibility = [alive]() -> Result<Ok, AccessibilityResetError> {
        auto self = alive.lock();
        if (!self) return Ok{};
        auto& auth = (*self)->environment_->authorization;
        // A failed revoke is returned before anything else changes. After a success the first-run
        // window opens only if access is really gone; its polling then waits for access to return,
        // and start() does nothing if it ran before.
        auto revoked = auth.revoke();
        if (!revoked) return revoked;
        auth.hasPrompted = false;
        if (!auth.isTrusted()) (*self)->showOnboarding();
        return Ok{};
    };
    // Left empty where the desktop has no accessibility settings: the Debug pane then offers
    // no button that would do nothing.
    if (AccessibilityBus::hasSettings())
        facilities.openAccessibilitySettings = [alive] {
            if (auto self = alive.lock()) (*self)->environment_->authorization.openSettings();
        };
    const auto folder = environment_->history->directory();
    facilities.revealAppData = [folder] {
        (void)privatefile::ensureFolder(folder);
        // The file manager's own interface selects the folder; without one, open the folder.
        QDBusMessage show = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        show << QStringList{QUrl::fromLocalFile(QString::fromStdString(folder.string())).toString()}
             << QString();
        // Blocks for at most 1000 ms. A timeout comes back as an error message, so a slow file
        // manager and a missing one both lead to the plain opening below.
        const auto reply = QDBusConnection::sessionBus().call(show, QDBus::Block, 1000);
        if (reply.type() != QDBusMessage::ReplyMessage)
            QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
    };
    facilities.copy = [](const std::string& text) { AppEnvironment::copyToPasteboard(text); };
    facilities.snapshot = [alive]() -> QCoro::Task<DiagnosticsSnapshot> {
        auto self = alive.lock();
        if (!self) co_return DiagnosticsSnapshot::placeholder();
        co_return co_await (*self)->environment_->diagnosticsSnapshot();
    };
    return facilities;
}

AboutFacilities AppDelegate::aboutFacilities() {
    std::weak_ptr<AppDelegate*> alive = self_;
    AboutFacilities about;
    about.appName = "Quorvel";
    about.version = QUORVEL_VERSION;
    about.build = QUORVEL_BUILD;
    about.icon = QIcon(QStringLiteral(":/quorvel/com.vq.Quorvel.svg"));
    about.canCheckForUpdates = [alive] {
        auto self = alive.lock();
        return self && (*self)->environment_->updater.canCheckForUpdates();
    };
    about.checkForUpdates = [alive] {
        if (auto self = alive.lock()) (*self)->environment_->updater.checkForUpdates();
    };
    about.showIntroduction = [alive] {
        if (auto self = alive.lock()) (*self)->showOnboarding();
    };
    return about;
}

// Uses no state of the delegate, so the closures need no guard. The program's path is looked up at
// each change, not when the structure is made.
LaunchAtLogin AppDelegate::launchAtLogin() {
    LaunchAtLogin launch;
    launch.isEnabled = [] { return launchatlogin::isEnabled(); };
    launch.setEnabled = [](bool enabled) {
        return launchatlogin::setEnabled(enabled, executablePath());
    };
    return launch;
}

void AppDelegate::createStudioController() {
    AppEnvironment& env = *environment_;
    StudioServices services;
    services.settings = env.settings.get();
    services.history = env.history;
    services.tones = env.tones;
    services.builtInRoles = env.builtInRoles;
    services.session = env.session;
    services.coordinator = env.coordinator;
    // A press of the shortcut shares one look at the field; the studio instead asks the live
    // target each time it needs the bounds.
    auto axTarget = env.axTarget;
    services.selectionBounds = [axTarget] { return SelectionBoundsProbe{axTarget}.bounds(); };
    services.analyzer = env.analyzer;
    services.detector = env.detector;
    services.pointer = [] { return QPointF(QCursor::pos()); };
    services.sourceFocus = makeX11SourceWindowFocus();
    services.setClipboard = [](const std::string& text) { AppEnvironment::copyToPasteboard(text); };
    services.sleep = sleep_;
    std::weak_ptr<AppDelegate*> alive = self_;
    studioController_ = std::make_unique<StudioController>(
        std::move(services),
        [alive](ReceiptState receipt) {
            if (auto self = alive.lock()) (*self)->showReceipt(receipt);
        },
        [alive] {
            if (auto self = alive.lock()) (*self)->openSettingsWindow();
        });
}

bool AppDelegate::onboardingBlocksSelection() const {
    return onboarding_ && onboarding_->model()->isBeforeLastStep();
}

void AppDelegate::openStudio() {
    if (!studioController_) return;
    // The controller's own task ends harmlessly once the controller is gone.
    [](QCoro::Task<> opening) -> QCoro::Task<> {
        // The task is a parameter, so this coroutine's frame owns it. A capture would belong to
        // the closure, which is destroyed at the end of the statement while the task may still be
        // suspended.
        co_await std::move(opening);
    }(studioController_->open());
}

// The studio exists before the lion does, so a receipt without a lion is dropped. The model takes
// the receipt before render(), which works from the model.
void AppDelegate::showReceipt(ReceiptState receipt) {
    if (!lionController_) return;
    environment_->lion->showReceipt(receipt);
    lionController_->render();
    lionController_->dismissReceipt(receipt);
}

}  // namespace tone
