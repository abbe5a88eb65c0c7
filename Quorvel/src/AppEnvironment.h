#pragma once
// The composition root: builds every long-lived service once, in a fixed order, and owns them
// for the life of the process. Function-valued fields read the settings at the moment of use.

#include "Readiness.h"

#include "ToneAnalysis/ToneAnalyzing.h"
#include "ToneCapture/AccessibilityBus.h"
#include "ToneCapture/GlobalHotkey.h"
#include "ToneCapture/SelectionMonitor.h"
#include "ToneCapture/SystemAXTarget.h"
#include "ToneCapture/WindowSnapshot.h"
#include "ToneCapture/Workspace.h"
#include "ToneCore/MainThread.h"
#include "ToneEngine/CLIProbe.h"
#include "ToneEngine/ConversationReader.h"
#include "ToneStorage/FileDefaults.h"
#include "ToneStorage/HistoryStore.h"
#include "ToneStorage/SettingsStore.h"
#include "ToneStorage/StoragePaths.h"
#include "ToneUI/lion/LionCoordinator.h"
#include "ToneUI/lion/LionModel.h"
#include "ToneUI/lion/MainThread.h"
#include "ToneUI/settings/DiagnosticsReport.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace tone {

/// How each completed lion rewrite reaches the first-run window; replaced once at launch.
class RewriteCompletionHook {
public:
    std::function<void()> callback = [] {};
};

/// Updates come from the package manager: nothing here can check or install them.
class UpdaterController {
public:
    bool canCheckForUpdates() const { return false; }
    void checkForUpdates() {}
};

/// The settings file a process uses, and the language and seed inputs of the settings store.
struct EnvironmentOptions {
    std::filesystem::path settingsFile = storagepaths::settingsFile();
    std::filesystem::path historyDirectory = HistoryStore::defaultDirectory();
    /// Asked before accessibility is turned on by the first-run window's request.
    std::function<bool()> confirmAccessibility;
};

/// Bound to the main thread.
class AppEnvironment : public QObject {
    Q_OBJECT
public:
    explicit AppEnvironment(EnvironmentOptions options = {}, QObject* parent = nullptr);
    ~AppEnvironment() override;

    // Built in this order.
    std::shared_ptr<GlobalHotkey> hotkey;
    UpdaterController updater;
    std::shared_ptr<DesktopApplications> applications;
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<AccessibilityBus> accessBus;
    AccessibilityAuthorization authorization;
    std::shared_ptr<SystemAXTarget> axTarget;
    std::shared_ptr<SelectionOriginProbe> originProbe;
    std::shared_ptr<const LanguageDetecting> detector;
    CLIStatusCache cliStatus;
    std::unique_ptr<FileDefaults> defaults;
    std::unique_ptr<SettingsStore> settings;
    std::shared_ptr<APIKeyStoring> apiKeyStore;
    KeyStateCache* keyStates = nullptr;
    ReadinessWatch* readinessWatch = nullptr;
    RewriteCompletionHook onboardingHook;
    std::shared_ptr<HistoryStore> history;
    std::shared_ptr<SelectionMonitor> monitor;
    std::shared_ptr<CLIProbe> probe;
    std::shared_ptr<ContextSession> contextSession;
    std::shared_ptr<ToneAnalyzing> analyzer;
    std::vector<Tone> tones;
    std::optional<ToneCatalogError> toneCatalogError;
    std::vector<Role> builtInRoles;
    std::optional<RoleCatalogError> roleCatalogError;
    std::shared_ptr<WindowSnapshotting> snapshotter;
    std::shared_ptr<RewriteSession> session;
    std::shared_ptr<LionCoordinator> coordinator;
    std::unique_ptr<LionModel> lion;

    SelectionBoundsProbe selectionBounds() const { return SelectionBoundsProbe{axTarget}; }
    /// The chosen engine's readiness; starts a keyring read in the background when needed.
    ProviderReadiness providerReadiness() const;
    /// Probes the agents in use, one after the other, off the main thread.
    QCoro::Task<> refreshCLIStatus();
    QCoro::Task<DiagnosticsSnapshot> diagnosticsSnapshot();
    std::optional<FrontmostApp> frontmostApp() const;
    /// The first-run window's own rewrite session.
    std::shared_ptr<RewriteSession> makeOnboardingSession();
    static std::vector<Tone> builtInTones();
    /// The tone meter: language detection and the analyzer on a worker thread.
    QCoro::Task<ToneVerdict> measure(std::string text);
    /// Whether a conversation may be read now for the focused selection.
    ContextDecision contextDecision() const;
    /// The same for a selection whose origin was read already.
    ContextDecision contextDecision(const SelectionOrigin& origin) const;
    /// Puts the text on the clipboard as its only plain-text content.
    static void copyToPasteboard(const std::string& text);

Q_SIGNALS:
    /// A readiness fact changed: the engine, an agent's path, or one read in the background
    /// (a key's state, an agent's sign-in).
    void readinessChanged();

private:
    ProviderReadiness readiness(const SettingsStore& settings) const;
};

/// The picture reader's credentials: only ever the Anthropic key, and only when the Anthropic
/// API is the primary engine and a context model is set; otherwise empty (no key is read).
VisionCredentials pictureReaderCredentials(
    ModelSource primary, const SourceModels& contextModels,
    const std::function<std::optional<std::string>(CloudVendor)>& storedKey);

/// Runs `work` on the main thread and waits for its result (at once when already there):
/// how worker threads of the tone meter and the picture reader read the settings.
template <class F>
auto readOnMainThread(F work) -> decltype(work()) {
    if (isOnMainThread()) return work();
    decltype(work()) result{};
    // Once the event loop has ended nothing is read: the worker gets the default value
    // instead of waiting for a loop that no longer turns.
    runOnMainThreadAndWait([&] { result = work(); });
    return result;
}

}  // namespace tone
