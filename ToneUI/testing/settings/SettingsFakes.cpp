/*
 * Provides an in-memory keyring and a fixture that turns its own fields into the services of the
 * settings model and window. services() hands out pointers to the stores and keyring, plus
 * closures that mostly read or update fields when called, so the fixture must outlive whatever is
 * built from it. model() and window() each call services() once, on first use. Fields that
 * services() reads directly, such as `tones`, therefore have to be set before that.
 */
#include "ToneUITesting/SettingsFakes.h"

namespace tone::settingstest {

QApplication& app() {
    // QApplication keeps references to argc and argv, so both must live as long as the application
    // does; locals would dangle.
    static int argc = 1;
    static char name[] = "ToneUITests";
    static char* argv[] = {name, nullptr};
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

APIKeyRead CountingKeyring::read(const CredentialSlot& slot) const {
    // Sleeping before taking the mutex keeps a slow read from blocking put() or stored() on
    // another thread.
    std::this_thread::sleep_for(delay);
    // Counted before the failure check, so failed reads show up in reads() too.
    ++reads_;
    if (failReads) return Failure{APIKeyStoreError::keychainFailure(-25308)};
    std::lock_guard lock(mutex_);
    auto found = keys_.find(slot.vendor);
    // A missing key is a successful read with no value, not a Failure. An empty one reads the same
    // way: after put(vendor, "") this gives no key, while stored() gives an empty string.
    if (found == keys_.end() || found->second.empty()) return std::optional<std::string>{};
    return std::optional<std::string>(found->second);
}

Result<Ok, APIKeyStoreError> CountingKeyring::save(std::string_view key,
                                                   const CredentialSlot& slot) {
    std::this_thread::sleep_for(delay);
    ++saves_;
    if (failSavesWith) return Failure{APIKeyStoreError::keychainFailure(*failSavesWith)};
    std::lock_guard lock(mutex_);
    // An empty key erases the entry instead of storing an empty string; remove() depends on this.
    if (key.empty())
        keys_.erase(slot.vendor);
    else
        keys_[slot.vendor] = std::string(key);
    return Ok{};
}

Result<Ok, APIKeyStoreError> CountingKeyring::saveInteractive(std::string_view key,
                                                              const CredentialSlot& slot) {
    ++interactiveSaves_;
    return save(key, slot);
}

Result<Ok, APIKeyStoreError> CountingKeyring::remove(const CredentialSlot& slot) {
    // Going through save() means that a removal also raises saves(), waits for `delay` and fails
    // when `failSavesWith` is set.
    return save("", slot);
}

void CountingKeyring::put(CloudVendor vendor, std::string key) {
    std::lock_guard lock(mutex_);
    // Bypasses the counters, the delay and the scripted failures, so a test can prepare a key and
    // still see reads() and saves() at 0.
    keys_[vendor] = std::move(key);
}

std::optional<std::string> CountingKeyring::stored(CloudVendor vendor) const {
    std::lock_guard lock(mutex_);
    auto found = keys_.find(vendor);
    if (found == keys_.end()) return std::nullopt;
    return found->second;
}

Tone tone(std::string id, std::string title, bool translate) {
    if (title.empty()) title = id;
    return Tone{ToneID{id}, "🙂", title, "Rewrite.", ToneOrigin::builtIn, translate};
}

Role role(std::string id, std::string title, RoleOrigin origin) {
    if (title.empty()) title = id;
    // The instruction uses the title after the fallback: role("manager") gets the title "manager"
    // and the text "Addressed to manager."
    return Role{RoleID{id}, title, "Addressed to " + title + ".", origin};
}

SettingsFixture::SettingsFixture() {
    app();
    settings = std::make_unique<SettingsStore>(
        defaults, std::vector<LanguageCode>{LanguageCode("en")}, AppFilter::defaultFilter());
    // The history lives inside `dir`, which is declared earlier and so is destroyed later; the
    // folder outlasts the store.
    history = std::make_unique<HistoryStore>(std::filesystem::path(dir.path().toStdString()), 50);
    tones = {tone("softer"), tone("professional"), tone("shorter"), tone("fix-english"),
             tone("translate", "Translate", true)};
    builtInRoles = {role("colleague"), role("manager"), role("client"), role("friend")};
    probe = [](CLIVendor, const std::optional<std::string>&, std::stop_token) {
        return CLISignInStatus::signedIn("me@example.com", "Pro");
    };
}

SettingsFixture::~SettingsFixture() {
    // The window and the model hold pointers and closures into this fixture, so they are released
    // while all its fields still exist.
    builtWindow.reset();
    built.reset();
}

SettingsServices SettingsFixture::services() {
    SettingsServices s;
    s.settings = settings.get();
    s.keyStore = &keyring;
    // Forwards to the field instead of copying it, so a test can replace `probe` after the model
    // is built. It must not be left empty: calling an empty std::function throws
    // std::bad_function_call.
    s.probe = [this](CLIVendor v, const std::optional<std::string>& p, std::stop_token stop) {
        return probe(v, p, stop);
    };
    s.history = history.get();
    s.tones = tones;
    s.builtInRoles = builtInRoles;
    s.debugFacilities.accessibilityGranted = [this] {
        ++accessibilityReads;
        return accessibility;
    };
    s.debugFacilities.resetAccessibility = [this]() -> Result<Ok, AccessibilityResetError> {
        if (resetAnswer) return *resetAnswer;
        return Ok{};
    };
    // Decided when services() runs: clearing the flag later does not take the action away from a
    // model or window already built.
    if (accessibilitySettings) s.debugFacilities.openAccessibilitySettings = [] {};
    s.debugFacilities.revealAppData = [] {};
    s.debugFacilities.copy = [this](const std::string& text) { copied = text; };
    s.debugFacilities.snapshot = [this]() -> QCoro::Task<DiagnosticsSnapshot> {
        co_return snapshot;
    };
    s.aboutFacilities.version = "0.1.0";
    s.aboutFacilities.build = "42";
    s.aboutFacilities.canCheckForUpdates = [this] {
        ++updateReads;
        return canUpdate;
    };
    s.aboutFacilities.checkForUpdates = [] {};
    s.aboutFacilities.showIntroduction = [] {};
    s.launchAtLogin.isEnabled = [this] { return launchEnabled; };
    s.launchAtLogin.setEnabled = [this](bool on) {
        // With a `launchMessage` set the switch keeps its old value and the caller gets the text;
        // without one the change is applied and nullopt is returned.
        if (!launchMessage) launchEnabled = on;
        return launchMessage;
    };
    s.screenRecordingGranted = [this] {
        ++screenRecordingReads;
        return screenRecording;
    };
    s.openScreenRecordingSettings = [] {};
    s.appDirectory.installedApps = [] {
        return std::vector<AppCandidate>{{"org.mozilla.firefox", "Firefox"},
                                         {"thunderbird", "Thunderbird"},
                                         {"org.gnome.gedit", "gedit"}};
    };
    s.appDirectory.chooseApp = []() -> QCoro::Task<std::optional<AppCandidate>> {
        co_return AppCandidate{"org.kde.kate", "Kate"};
    };
    s.appDirectory.icon = [](const std::string&) { return QIcon(); };
    s.homeDirectory = "/home/tester";
    return s;
}

SettingsModel& SettingsFixture::model(bool threads) {
    // `threads` counts only on the call that builds the model: model(true) after model() returns
    // the same inline one.
    if (!built)
        built = std::make_unique<SettingsModel>(
            services(), timing,
            threads ? BackgroundRunner::Mode::threads : BackgroundRunner::Mode::inlineForTests);
    return *built;
}

}  // namespace tone::settingstest

namespace tone::settingstest {

SettingsWindow& SettingsFixture::window() {
    // The window is not given `built`; when a test uses both, their calls add to the same
    // counters, such as `updateReads`.
    if (!builtWindow) builtWindow = std::make_unique<SettingsWindow>(services(), timing);
    return *builtWindow;
}

}  // namespace tone::settingstest

// fontconfig keeps its caches for the life of the process; the leak checker of the sanitizer
// build would report them at exit of every test that draws text.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer looks this hook up by its unmangled name, hence extern "C". The pattern drops
    // leaks whose allocation stack passes through the named library, and other leaks are still
    // reported.
    return "leak:libfontconfig.so\n";
}
