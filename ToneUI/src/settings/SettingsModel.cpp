/*
 * Holds the state behind the settings window and turns user actions into changes to the settings
 * store, key entry, agent checks and permission polls. Store and helper signals are gathered into
 * a few of its own, chiefly stateChanged, on which views read the getters again. Background work
 * follows the window: windowOpened starts it for the current section, setSection moves it along,
 * and windowClosing stops it and saves typed keys. Debug snapshots arrive through coroutines,
 * which may outlive the model and check for that when they resume.
 */
#include "ToneUI/settings/SettingsModel.h"

#include "ToneUI/lion/ReduceMotion.h"
#include "ToneUI/settings/ListEditors.h"

#include <QPointer>

#include <set>

namespace tone {

// keyStore and settings are dereferenced here and must not be null, while history may be. The
// helpers are built from services_, so services_ must be declared before them in the class. The
// two agent callbacks look the settings up when called, so they see the vendors and paths in force
// at that moment.
SettingsModel::SettingsModel(SettingsServices services, Timing timing,
                             BackgroundRunner::Mode keyringMode, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      keys_(*services_.keyStore, services_.interactiveSave, keyringMode),
      agents_(
          services_.probe, [this] { return settings().cliVendorsInUse(); },
          [this](CLIVendor vendor) { return settings().cliPaths()[vendor]; }),
      polls_({services_.debugFacilities.accessibilityGranted, services_.screenRecordingGranted,
              services_.aboutFacilities.canCheckForUpdates}),
      apps_(*services_.settings),
      transition_(timing.transition) {
    keys_.setSaveDelay(timing.keySaveDelay);
    historyCleared_.setHold(timing.confirmationHold);
    diagnosticsCopied_.setHold(timing.confirmationHold);
    polls_.setInterval(timing.pollInterval);
    SettingsStore* store = services_.settings;
    connect(store, &SettingsStore::showsAdvancedSettingsChanged, this,
            &SettingsModel::advancedChanged);
    // Only a new primary source also moves the selected cloud vendor; a new fallback leaves it
    // alone.
    connect(store, &SettingsStore::primarySourceChanged, this, [this] { sourcesChanged(true); });
    connect(store, &SettingsStore::fallbackSourceChanged, this, [this] { sourcesChanged(false); });
    // Rewrites the draft when the limit changes in the store, so the field does not keep an
    // outdated number.
    connect(store, &SettingsStore::storedHistoryLimitChanged, this, [this] {
        historyLimitDraft_ = std::to_string(settings().historyLimit());
        Q_EMIT stateChanged();
    });
    connect(store, &SettingsStore::saveErrorChanged, this, &SettingsModel::saveErrorChanged);
    if (services_.history)
        connect(services_.history, &HistoryStore::saveErrorChanged, this,
                &SettingsModel::saveErrorChanged);
    connect(&keys_, &KeyEntryModel::changed, this, &SettingsModel::stateChanged);
    connect(&agents_, &AgentStatusModel::statusChanged, this, &SettingsModel::stateChanged);
    connect(&polls_, &SectionPolls::changed, this, &SettingsModel::stateChanged);
    historyLimitDraft_ = std::to_string(settings().historyLimit());
}

// Checks are cancelled first, since their callbacks reach into this object, and a key still
// waiting for its save delay is then written.
SettingsModel::~SettingsModel() {
    agents_.cancelAll();
    keys_.savePendingKeys();
}

// transition_ is converted to fractional seconds, so 250 ms goes in as 0.25. Reduce Motion is
// looked up on each call, so switching it takes effect at the next animation.
PanelMotion::Animation SettingsModel::transition() const {
    return PanelMotion::animation(std::chrono::duration<double>(transition_).count(),
                                  ReduceMotion::isOn());
}

// The section may have been chosen while the window was closed, when setSection starts no work, so
// its polls, agent checks or snapshot are started here.
void SettingsModel::windowOpened() {
    open_ = true;
    loadKeysInUse();
    polls_.showSection(section_);
    if (section_ == SettingsSection::provider) agents_.startPaneRefresh();
    if (section_ == SettingsSection::debug) loadDebugSnapshot();
}

// The open_ test makes a second call harmless: the window calls this on close and again from its
// destructor.
void SettingsModel::windowClosing() {
    if (!open_) return;
    open_ = false;
    // A key pasted just before closing would otherwise be lost with its pending pause.
    keys_.savePendingKeys();
    polls_.stop();
    agents_.cancelAll();
}

// section_ changes before any other work, so handlers called along the way already see the new
// section. sectionChanged comes last, after the outgoing section is wound up and the history draft
// reset, so a view that refreshes on it finds settled state.
void SettingsModel::setSection(SettingsSection section) {
    if (section == section_) return;
    const SettingsSection previous = section_;
    section_ = section;
    // Leaving the provider section saves a half-delayed key at once and ends the checks meant for
    // that pane.
    if (previous == SettingsSection::provider) {
        keys_.savePendingKeys();
        agents_.cancelPaneRefresh();
    }
    if (open_) {
        polls_.showSection(section);
        if (section == SettingsSection::provider) agents_.startPaneRefresh();
        if (section == SettingsSection::debug) loadDebugSnapshot();
    }
    // Drops text that was typed but not committed on an earlier visit.
    if (section == SettingsSection::privacy)
        historyLimitDraft_ = std::to_string(settings().historyLimit());
    Q_EMIT sectionChanged(section);
}

// Turning advanced settings off while Models or Debug is open would leave a section the sidebar no
// longer lists, so it falls back to General first.
void SettingsModel::advancedChanged() {
    if (!settings().showsAdvancedSettings() && isAdvanced(section_))
        setSection(SettingsSection::general);
    Q_EMIT stateChanged();
}

void SettingsModel::loadKeysInUse() {
    for (CloudVendor vendor : settings().cloudVendorsInUse()) keys_.loadKey(vendor);
}

// Keys are saved before loadKeysInUse, because the reload could overwrite what was typed. A
// primary source with a cloud vendor also becomes the selected vendor; other sources leave that
// choice as it was. Agent checks run only while the window is open.
void SettingsModel::sourcesChanged(bool primaryChanged) {
    // The field about to be reloaded may hold a key still waiting for its pause.
    keys_.savePendingKeys();
    if (primaryChanged)
        if (auto vendor = cloudVendor(settings().primarySource()))
            settings().setCloudVendor(*vendor);
    loadKeysInUse();
    if (open_) agents_.startRefresh();
    Q_EMIT stateChanged();
}

// Passes accessibilityChecked along with the grant, so "not read yet" can be told from "denied".
// Key and agent states are handed over as lookups, to be asked for the sources concerned.
ProviderReadiness SettingsModel::readiness() const {
    return ProviderPaneLogic::readiness(
        polls_.accessibilityChecked(), polls_.accessibilityGranted(), settings().primarySource(),
        [this](CloudVendor v) { return keys_.keyStateOrAbsent(v); },
        [this](CLIVendor v) { return agents_.status(v); });
}

// Works out the banner's action afresh from the current readiness, so a click acts on the state as
// it is now. The key actions must carry a cloud vendor and the agent action a CLI vendor, since
// both are dereferenced unchecked.
void SettingsModel::resolveReadiness() {
    auto action = ProviderPaneLogic::bannerAction(readiness());
    if (!action) return;
    using A = BannerAction::Kind;
    switch (action->kind) {
        case A::focusKeyField:
            Q_EMIT focusKeyFieldRequested(*action->cloudVendor);
            break;
        case A::reloadKey:
            keys_.loadKey(*action->cloudVendor);
            break;
        case A::recheckAgent:
            agents_.recheck(*action->cliVendor);
            break;
        case A::openAccessibilitySettings:
            if (services_.debugFacilities.openAccessibilitySettings)
                services_.debugFacilities.openAccessibilitySettings();
            break;
    }
}

// A malformed key still counts as a key, because something has been entered. Sources without a
// cloud vendor have none.
bool SettingsModel::hasKey(ModelSource source) const {
    // From the window's own read of the keyring, never a keyring call on the main thread.
    auto vendor = cloudVendor(source);
    if (!vendor) return false;
    auto state = keys_.keyState(*vendor);
    return state == ProviderReadiness::KeyState::present ||
           state == ProviderReadiness::KeyState::malformed;
}

ContextDecision SettingsModel::contextDecision() const {
    const ModelSource primary = settings().primarySource();
    return ContextPaneLogic::decision(settings().contextEnabled(), polls_.screenRecordingGranted(),
                                      primary, settings().contextModels()[ModelSource::anthropic],
                                      hasKey(primary));
}

std::optional<std::string> SettingsModel::contextNote() const {
    const ModelSource primary = settings().primarySource();
    return ContextPaneLogic::note(contextDecision(), primary, hasKey(primary));
}

void SettingsModel::setContextModel(const std::string& id) {
    const ModelSource primary = settings().primarySource();
    settings().updateContextModels([&](SourceModels& models) { models.set(primary, id); });
}

std::string SettingsModel::modelSelection(ModelSource source) const {
    return ModelsPaneLogic::selection(source, settings().cloudModel(source));
}

std::vector<Role> SettingsModel::roles() const {
    return settings().mergedRoles(services_.builtInRoles);
}

bool SettingsModel::launchAtLoginEnabled() const {
    return services_.launchAtLogin.isEnabled && services_.launchAtLogin.isEnabled();
}

// Without a setEnabled facility nothing happens. Otherwise its result replaces launchError_, so a
// later success clears an old error.
void SettingsModel::setLaunchAtLogin(bool enabled) {
    if (!services_.launchAtLogin.setEnabled) return;
    launchError_ = services_.launchAtLogin.setEnabled(enabled);
    Q_EMIT stateChanged();
}

void SettingsModel::moveFavoriteTone(const ToneID& id, long offset) {
    settings().setFavoriteToneIDs(
        FavoriteListEditor::move(id, offset, settings().favoriteToneIDs()));
}

void SettingsModel::toggleFavoriteTone(const ToneID& id) {
    settings().setFavoriteToneIDs(FavoriteListEditor::toggle(id, settings().favoriteToneIDs()));
}

void SettingsModel::moveFavoriteLanguage(const LanguageCode& code, long offset) {
    settings().setFavoriteLanguages(
        FavoriteListEditor::move(code, offset, settings().favoriteLanguages()));
}

void SettingsModel::toggleFavoriteLanguage(const LanguageCode& code) {
    settings().setFavoriteLanguages(
        FavoriteListEditor::toggle(code, settings().favoriteLanguages()));
}

// The list is changed inside the store's update callback, so the edit starts from the current
// favourites and not from a copy taken earlier.
void SettingsModel::setFavoriteRole(const RoleID& id, bool isOn) {
    settings().updateFavoriteRoleIDs([&](std::vector<RoleID>& favorites) {
        favorites = GeneralPaneLogic::settingFavoriteRole(favorites, id, isOn);
    });
}

// A role that is already a favourite stays switchable even at the limit; otherwise a full list
// could not be reduced. Other roles are blocked once the limit is reached.
bool SettingsModel::isRoleSwitchEnabled(const Role& role) const {
    const auto& favorites = settings().favoriteRoleIDs();
    if (std::find(favorites.begin(), favorites.end(), role.id) != favorites.end()) return true;
    return !GeneralPaneLogic::isRoleLimitReached(favorites, roles());
}

bool SettingsModel::addCustomRole() {
    // The built-in roles and the live own roles, so two adds of one name get two ids.
    std::set<std::string> existing;
    for (const Role& role : services_.builtInRoles) existing.insert(role.id.rawValue);
    for (const Role& role : settings().customRoles()) existing.insert(role.id.rawValue);
    auto role = CustomRoleEditor::makeRole(newRoleTitle, newRoleInstruction, existing);
    // The draft title and instruction are cleared only after success, so refused input stays in
    // the fields to be corrected.
    if (!role) return false;
    settings().updateCustomRoles([&](std::vector<Role>& custom) { custom.push_back(*role); });
    newRoleTitle.clear();
    newRoleInstruction.clear();
    Q_EMIT stateChanged();
    return true;
}

void SettingsModel::removeCustomRole(const RoleID& id) {
    settings().updateCustomRoles([&](std::vector<Role>& custom) {
        std::erase_if(custom, [&](const Role& r) { return r.id == id; });
    });
}

// A settings error takes precedence, and the history error shows only when there is none. Both
// sources raise saveErrorChanged, so the line is worked out again when either changes.
std::optional<std::string> SettingsModel::saveErrorLine() const {
    QString reason = settings().saveError();
    if (reason.isEmpty() && services_.history) reason = services_.history->saveError();
    if (reason.isEmpty()) return std::nullopt;
    return std::string(saveErrorPrefix) + reason.toStdString();
}

bool SettingsModel::isOverMenuLimit() const {
    return FavoriteListEditor::isOverMenuLimit(settings().favoriteToneIDs(), services_.tones);
}

// Replaces the draft with the stored limit after the commit, so text that did not become the limit
// gives way to the number in force.
void SettingsModel::commitHistoryLimit() {
    settings().setHistoryLimit(
        HistoryLimitField::value(historyLimitDraft_, settings().historyLimit()));
    historyLimitDraft_ = std::to_string(settings().historyLimit());
    Q_EMIT stateChanged();
}

void SettingsModel::clearHistory() {
    auto cleared = services_.history->clear();
    if (cleared) {
        historyError_.reset();
        historyCleared_.show();
    } else {
        historyError_ = "Couldn't delete the history file: " + cleared.error().code.message();
    }
    Q_EMIT stateChanged();
}

// Reads the permission again at once without waiting for the next poll. It then signals by itself,
// since the poll reports only a changed grant and resetError_ may have changed alone.
void SettingsModel::resetAccessibility() {
    const auto& facility = services_.debugFacilities.resetAccessibility;
    if (facility) {
        auto reset = facility();
        if (reset)
            resetError_.reset();
        else
            resetError_ = reset.error().message();
    }
    polls_.readAccessibilityNow();
    Q_EMIT stateChanged();
}

// windowOpened and setSection drop the returned task and do not wait for it. The QPointer turns
// null if the model is destroyed while the snapshot is being taken, so members are touched only
// after that check.
QCoro::Task<> SettingsModel::loadDebugSnapshot() {
    if (!services_.debugFacilities.snapshot) co_return;
    QPointer<SettingsModel> self(this);
    DiagnosticsSnapshot snapshot = co_await services_.debugFacilities.snapshot();
    if (!self) co_return;
    debugSnapshot_ = std::move(snapshot);
    Q_EMIT stateChanged();
}

QCoro::Task<> SettingsModel::copyDiagnostics() {
    // This reference points into services_, a member, so after the co_await it may be used only
    // once self is known to be alive.
    const DebugFacilities& facilities = services_.debugFacilities;
    if (!facilities.snapshot) co_return;
    QPointer<SettingsModel> self(this);
    DiagnosticsSnapshot snapshot = co_await facilities.snapshot();
    if (!self) co_return;
    // Overwrites the snapshot's value with a direct reading, so the copied report carries the
    // grant as it stands at copy time. The result is stored as well, which keeps the pane and the
    // report the same.
    snapshot.accessibilityGranted =
        facilities.accessibilityGranted && facilities.accessibilityGranted();
    debugSnapshot_ = snapshot;
    if (facilities.copy)
        facilities.copy(DiagnosticsReport::clipboardText(snapshot, services_.homeDirectory));
    diagnosticsCopied_.show();
    Q_EMIT stateChanged();
}

}  // namespace tone
