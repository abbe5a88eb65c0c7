#pragma once
// The settings window's state and operations without widgets: the section shown, the key
// fields, the agents' states, the polls, the confirmations, the drafts and error lines of the
// panes. Nothing of it is persisted; every setting goes through the stores.

#include "ToneUI/lion/BubbleMotion.h"
#include "ToneUI/settings/AppListLogic.h"
#include "ToneUI/settings/ConfirmationBadge.h"
#include "ToneUI/settings/PaneLogic.h"
#include "ToneUI/settings/SectionPolls.h"
#include "ToneUI/settings/SettingsSection.h"
#include "ToneUI/settings/SettingsServices.h"

#include <QObject>

#include <QCoroTask>

#include <optional>
#include <string>

namespace tone {

/// Every delay of the settings window; tests shorten them.
struct SettingsTiming {
    std::chrono::milliseconds keySaveDelay = KeyEntryModel::defaultSaveDelay;
    std::chrono::milliseconds confirmationHold = ConfirmationBadge::defaultHold;
    std::chrono::milliseconds pollInterval = SectionPolls::defaultInterval;
    /// The animated changes: error lines and confirmations come and go with an ease-out this
    /// long, capped while Reduce Motion is on.
    std::chrono::milliseconds transition{
        static_cast<int>(PanelMotion::transitionDuration * 1000 + 0.5)};
};

class SettingsModel : public QObject {
    Q_OBJECT
public:
    using Timing = SettingsTiming;

    explicit SettingsModel(SettingsServices services, Timing timing = SettingsTiming(),
                           BackgroundRunner::Mode keyringMode = BackgroundRunner::Mode::threads,
                           QObject* parent = nullptr);
    ~SettingsModel() override;

    const SettingsServices& services() const { return services_; }
    SettingsStore& settings() const { return *services_.settings; }
    KeyEntryModel& keys() { return keys_; }
    AgentStatusModel& agents() { return agents_; }
    SectionPolls& polls() { return polls_; }
    AppListLogic& apps() { return apps_; }
    ConfirmationBadge& historyCleared() { return historyCleared_; }
    ConfirmationBadge& diagnosticsCopied() { return diagnosticsCopied_; }

    /// The window was shown: reads the keys in use and starts the section's poll and tasks.
    void windowOpened();
    /// The window is closing: saves pending keys at once and stops every poll and task.
    void windowClosing();
    bool isOpen() const { return open_; }
    /// The animation of the window's changes, with Reduce Motion read now.
    PanelMotion::Animation transition() const;

    SettingsSection section() const { return section_; }
    void setSection(SettingsSection section);

    // Provider
    ProviderReadiness readiness() const;
    void resolveReadiness();
    // Context
    bool hasKey(ModelSource source) const;
    ContextDecision contextDecision() const;
    std::optional<std::string> contextNote() const;
    void setContextModel(const std::string& id);
    // Models
    std::string modelSelection(ModelSource source) const;
    // General
    std::vector<Role> roles() const;
    bool launchAtLoginEnabled() const;
    void setLaunchAtLogin(bool enabled);
    const std::optional<std::string>& launchError() const { return launchError_; }
    void moveFavoriteTone(const ToneID& id, long offset);
    void toggleFavoriteTone(const ToneID& id);
    void moveFavoriteLanguage(const LanguageCode& code, long offset);
    void toggleFavoriteLanguage(const LanguageCode& code);
    void setFavoriteRole(const RoleID& id, bool isOn);
    bool isRoleSwitchEnabled(const Role& role) const;
    std::string newRoleTitle;
    std::string newRoleInstruction;
    /// Adds the typed addressee; false (fields kept) when either text is blank.
    bool addCustomRole();
    void removeCustomRole(const RoleID& id);
    // Privacy
    const std::string& historyLimitDraft() const { return historyLimitDraft_; }
    void setHistoryLimitDraft(std::string text) { historyLimitDraft_ = std::move(text); }
    void commitHistoryLimit();
    void clearHistory();
    const std::optional<std::string>& historyError() const { return historyError_; }
    // Debug
    void resetAccessibility();
    const std::optional<std::string>& resetError() const { return resetError_; }
    const std::optional<DiagnosticsSnapshot>& debugSnapshot() const { return debugSnapshot_; }
    QCoro::Task<> loadDebugSnapshot();
    QCoro::Task<> copyDiagnostics();
    // Storage
    static constexpr std::string_view saveErrorPrefix = "Quorvel couldn't save its settings: ";
    /// The last failed settings (else history) write, until a later write succeeds.
    std::optional<std::string> saveErrorLine() const;
    /// More rewrite rows than the lion's menu draws.
    bool isOverMenuLimit() const;

Q_SIGNALS:
    void sectionChanged(tone::SettingsSection section);
    /// A pane's window state changed (errors, drafts, snapshot, readiness inputs).
    void stateChanged();
    void focusKeyFieldRequested(tone::CloudVendor vendor);
    void saveErrorChanged();

private:
    void sourcesChanged(bool primaryChanged);
    void loadKeysInUse();
    void advancedChanged();

    SettingsServices services_;
    KeyEntryModel keys_;
    AgentStatusModel agents_;
    SectionPolls polls_;
    AppListLogic apps_;
    ConfirmationBadge historyCleared_;
    ConfirmationBadge diagnosticsCopied_;
    SettingsSection section_ = SettingsSection::general;
    bool open_ = false;
    std::chrono::milliseconds transition_;
    std::optional<std::string> launchError_;
    std::string historyLimitDraft_;
    std::optional<std::string> historyError_;
    std::optional<std::string> resetError_;
    std::optional<DiagnosticsSnapshot> debugSnapshot_;
};

}  // namespace tone
