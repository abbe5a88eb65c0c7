#pragma once
// Fakes for the settings window (tests, screenshots, benchmark): the application object, a keyring
// fake that counts calls, and a fixture with a settings store, a history store and the window's
// model.

#include "ToneStorage/HistoryStore.h"
#include "ToneStorage/SettingsStore.h"
#include "ToneStorageTesting/MemoryDefaults.h"
#include "ToneUI/settings/SettingsModel.h"
#include "ToneUI/settings/SettingsWindow.h"

#include <QApplication>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace tone::settingstest {

/// The one QApplication of the test binary (widgets need it; created on first use).
QApplication& app();

/// A keyring in memory that counts reads and writes, can fail every call with a status, can
/// fail reads only, and can answer slowly. Safe to call from the worker thread.
class CountingKeyring final : public APIKeyStoring {
public:
    APIKeyRead read(const CredentialSlot& slot) const override;
    Result<Ok, APIKeyStoreError> save(std::string_view key, const CredentialSlot& slot) override;
    Result<Ok, APIKeyStoreError> saveInteractive(std::string_view key,
                                                 const CredentialSlot& slot) override;
    Result<Ok, APIKeyStoreError> remove(const CredentialSlot& slot) override;

    void put(CloudVendor vendor, std::string key);
    std::optional<std::string> stored(CloudVendor vendor) const;
    int reads() const { return reads_; }
    int saves() const { return saves_; }
    /// Saves asked for by the user (which may prompt); counted in saves() too.
    int interactiveSaves() const { return interactiveSaves_; }

    std::atomic<bool> failReads{false};
    std::optional<std::int32_t> failSavesWith;
    std::chrono::milliseconds delay{0};

private:
    mutable std::mutex mutex_;
    std::map<CloudVendor, std::string> keys_;
    mutable std::atomic<int> reads_{0};
    std::atomic<int> saves_{0};
    std::atomic<int> interactiveSaves_{0};
};

/// A settings store over memory, a history store in a temporary folder and fakes of every
/// facility, with the model built on demand.
struct SettingsFixture {
    SettingsFixture();
    ~SettingsFixture();

    SettingsServices services();
    /// The model; keyring calls run inline unless `threads`.
    SettingsModel& model(bool threads = false);
    /// The window over the same fakes (keyring calls on the worker thread).
    SettingsWindow& window();

    QTemporaryDir dir;
    testdoubles::MemoryDefaults defaults;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<HistoryStore> history;
    CountingKeyring keyring;
    std::vector<Tone> tones;
    std::vector<Role> builtInRoles;
    bool accessibility = true;
    int accessibilityReads = 0;
    /// Whether the desktop has accessibility settings to open.
    bool accessibilitySettings = true;
    bool screenRecording = true;
    int screenRecordingReads = 0;
    bool canUpdate = false;
    int updateReads = 0;
    std::string copied;
    std::optional<Result<Ok, AccessibilityResetError>> resetAnswer;
    DiagnosticsSnapshot snapshot = DiagnosticsSnapshot::placeholder();
    std::optional<std::string> launchMessage;
    bool launchEnabled = false;
    std::function<CLISignInStatus(CLIVendor, const std::optional<std::string>&, std::stop_token)>
        probe;
    SettingsModel::Timing timing{std::chrono::milliseconds(30), std::chrono::milliseconds(60),
                                 std::chrono::milliseconds(40)};
    std::unique_ptr<SettingsModel> built;
    std::unique_ptr<SettingsWindow> builtWindow;
};

Tone tone(std::string id, std::string title = "", bool translate = false);
Role role(std::string id, std::string title = "", RoleOrigin origin = RoleOrigin::builtIn);

}  // namespace tone::settingstest
